// The Controls page: the race's actions and the keys that drive them, rebound by choosing an
// action and pressing a key.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "game/KeyBindings.h"
#include "game/form/DialogTable.h"
#include "game/form/Form.h"
#include "platform/VirtualKeys.h"

namespace
{
// The table inside the dialog picture: a header, then one row per action.
constexpr TDialogTable kTable{196, 224, 408, 16};
constexpr int32_t kHeaderY = 206;
constexpr int32_t kLabelX = 206;
constexpr int32_t kKeyX = 400;
constexpr int32_t kPadX = 530;
constexpr int32_t kMessageY = kTable.RowY(kRaceActionCount) + 4;
constexpr uint32_t kInk = 0xFF15108D;     // the dialogs' blue ink: red 21, green 16, blue 141
constexpr uint32_t kWaiting = 0xFFA70918; // the menus' red
} // namespace

std::string TForm1::ControlsPadText(int32_t action) const
{
    // The pad's buttons are fixed: it sends the action's key, whichever key that is.
    static const char* const kPadButtons[kRaceActionCount] = {
        "A or RT", "B or LT", "D-pad left", "D-pad right", "X", "LB or RB", "Y", "Start"};
    return action >= 0 && action < kRaceActionCount ? kPadButtons[action] : "";
}

void TForm1::EnterControls()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrControls);
    ControlsPage.BindingAction = -1;
    ControlsPage.ControlsMessage.clear();
    // The page's two types, set once: opening a font every frame costs far more than the page.
    TavixFont2->SetFont("Verdana", 8, fsBold);
    TavixFont1->SetFont("Verdana", 9, fsBold);
    BeginButtons();
    TImageListItem* bar = TavixImageList1->Find("chooseline");
    for (int32_t action = 0; action < kRaceActionCount; ++action)
    {
        // A row is a button with no picture of its own: under the mouse or the keys it shows
        // the selection bar.
        TTavixButton* row = MakeButton("chooseline", kTable.Left, kTable.RowY(action),
                                       [this, action] { StartBinding(action); });
        row->SetStateImage(gsNormal, nullptr);
        row->SetStateImage(gsMouseOver, bar);
        row->SetStateTile(gsMouseOver, 0);
        row->SetWidth(kTable.Width);
        row->SetHeight(kTable.RowHeight);
        row->Label = RaceActionInfo(action).Label;
    }
    MakeButton("b_defaults", 250, 380,
               [this]
               {
                   PlaySound("check");
                   Shell.KeyBindings = DefaultKeyBindings();
                   ControlsPage.ControlsMessage = "The default keys are back.";
                   SaveBindings();
               });
    MakeButton("b_back", 450, 380, [this] { ChangeScreen(scrControls, scrOptions, "check"); });
    EndButtons();
    Menus.MenuPicture =
        new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_controls", "scrControls", 255, true);
    SettleNewPictures();
}

void TForm1::StartBinding(int32_t action)
{
    PlaySound("check");
    ControlsPage.BindingAction = action;
    ControlsPage.ControlsMessage =
        std::string("Press a key for ") + RaceActionInfo(action).Label + " (Escape cancels)";
    // The next key is the one to bind: the keys must not move the focus or press a button.
    ScreenGuiList->Enabled = false;
    ClearReleasedKeys();
}

void TForm1::FinishBinding(const std::string& message)
{
    ControlsPage.BindingAction = -1;
    ControlsPage.ControlsMessage = message;
    ScreenGuiList->Enabled = true;
}

void TForm1::RunControls()
{
    if (ControlsPage.BindingAction >= 0)
    {
        if (TakeReleasedKey(VK_ESCAPE))
        {
            PlaySound("check2");
            FinishBinding("");
        }
        for (int key = 1; key < 256 && ControlsPage.BindingAction >= 0; ++key)
        {
            if (!TakeReleasedKey(key))
                continue;
            const int32_t action = ControlsPage.BindingAction;
            const std::string holder = KeyHolder(Shell.KeyBindings, action, key);
            if (!holder.empty())
            {
                PlaySound("check2");
                FinishBinding(KeyName(key).empty() ? "That key cannot be used."
                                                   : KeyName(key) + " is taken by " + holder + ".");
                break;
            }
            BindKey(Shell.KeyBindings, action, key);
            PlaySound("check");
            FinishBinding("");
            SaveBindings();
        }
    }
    else if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrControls, scrOptions, "check2");
        return;
    }
    BeginDialogFrame();
    DrawControlsTable();
    EndMenuFrame();
}

void TForm1::DrawControlsTable()
{
    TavixFont2->SetColor(ARGB(90, 100, 120, 255));
    TavixFont2->TextOut(kLabelX, kHeaderY, "Action");
    TavixFont2->TextOut(kKeyX, kHeaderY, "Key");
    TavixFont2->TextOut(kPadX, kHeaderY, "Pad");
    for (int32_t action = 0; action < kRaceActionCount; ++action)
    {
        const int32_t y = kTable.RowY(action) + 1;
        const bool waiting = action == ControlsPage.BindingAction;
        TavixFont1->SetColor(waiting ? kWaiting : kInk);
        TavixFont1->TextOut(kLabelX, y, RaceActionInfo(action).Label);
        TavixFont1->TextOut(kKeyX, y, waiting ? "..." : ActionKeysText(Shell.KeyBindings, action));
        TavixFont1->TextOut(kPadX, y, ControlsPadText(action));
    }
    if (!ControlsPage.ControlsMessage.empty())
    {
        TavixFont2->SetColor(kWaiting);
        DrawCentered(*TavixFont2, 400, kMessageY, ControlsPage.ControlsMessage);
    }
}

void TForm1::LeaveControls()
{
    ControlsPage.BindingAction = -1;
    ScreenGuiList->Enabled = true;
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}
