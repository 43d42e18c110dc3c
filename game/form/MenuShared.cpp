// What every menu screen shares: its sounds, buttons, edits, key handling and frame drawing.
#include "engine/TavixBitmapFont.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "game/form/Form.h"
#include "game/race/MenuSprites.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <string>

namespace
{
// The 95 printable ASCII characters, space to tilde: all a name or the free text can hold.
std::string PrintableAscii()
{
    std::string characters;
    for (char c = ' '; c <= '~'; ++c)
        characters += c;
    return characters;
}

// A thin bar: an underscore or a full stop after a name reads as part of it. A string, not a
// literal: GCC 12 warns of an overlap that cannot happen when a one-letter literal is assigned.
const std::string kEditCaret = "|";

// What each button says in its picture: the name the harness gives the focus.
std::string ButtonLabel(const std::string& imageName)
{
    static const std::pair<const char*, const char*> kLabels[] = {
        {"b_stgame", "Start game"},
        {"b_today", "Today's road"},
        {"b_opt", "Options"},
        {"b_help", "Help"},
        {"b_hiscr", "High scores"},
        {"b_visit", "Visit website"},
        {"b_exit", "Exit"},
        {"b_logo", "Logo"},
        {"b_presshere", "Change player"},
        {"b_back", "Back"},
        {"b_back2", "Back"},
        {"b_next", "Next"},
        {"bro_next", "Next"},
        {"b_prev", "Previous"},
        {"b_apply", "Apply"},
        {"b_cancel", "Cancel"},
        {"b_controls", "Controls"},
        {"b_defaults", "Defaults"},
        {"b_menuleft", "Volume down"},
        {"b_menuright", "Volume up"},
        {"b_yes", "Yes"},
        {"b_yes1", "Yes"},
        {"b_no", "No"},
        {"b_no1", "No"},
        {"b_clrhiscr", "Clear high scores"},
        {"b_viewwhiscr", "View online scores"},
        {"b_add", "Add"},
        {"b_delete", "Delete"},
        {"b_select", "Select"},
        {"b_up", "Up"},
        {"b_down", "Down"},
    };
    for (const auto& [image, label] : kLabels)
        if (imageName == image)
            return label;
    return imageName;
}
} // namespace

void TForm1::PlaySound(const std::string& name, bool once)
{
    // Steps a watched replay runs only to reach another step are not heard.
    if (Replays.Playback && Replays.Playback->Viewer.Quiet)
        return;
    // A sound that fails is reported and the game goes on: the rest of the frame still runs, so
    // the sound device never decides how a game goes.
    Application.Guarded(
        [&]
        {
            TSoundListItem* sound = Sound3D->FindSound(name);
            if (sound != nullptr && !(once && sound->IsPlaying()))
                sound->Play();
        });
}

void TForm1::CreateMenuLights()
{
    Menus.MenuLights[0] = new TLight(TavixSprite1.get(), TavixImageList1.get(), 376, 353, 0);
    Menus.MenuLights[1] = new TLight(TavixSprite1.get(), TavixImageList1.get(), 403, 370, 1);
}

void TForm1::ShowMenuLights(bool visible)
{
    for (TLight* light : Menus.MenuLights)
        if (light && !light->IsDead)
            light->Visible = visible;
}

void TForm1::ClearReleasedKeys()
{
    Shell.KeyReleased.fill(0);
}

bool TForm1::TakeReleasedKey(int key)
{
    if (!Shell.KeyReleased[static_cast<size_t>(key)])
        return false;
    Shell.KeyReleased[static_cast<size_t>(key)] = 0;
    return true;
}

void TForm1::ChangeScreen(ScreenId from, ScreenId to, const char* sound)
{
    LeaveScreen(from);
    PlaySound(sound);
    EnterScreen(to);
}

void TForm1::BeginButtons()
{
    TavixGUI1->HoverId = 0;
    ScreenGuiList->BringToFront();
}

TTavixButton* TForm1::MakeButton(const std::string& imageName, int32_t x, int32_t y,
                                 std::function<void()> onClick, TTavixImageList* images)
{
    auto* button = new TTavixButton(ScreenGuiList);
    button->Caption.clear();
    button->Label = ButtonLabel(imageName);
    button->TextColor = OpaqueBlack();
    TImageListItem* image = (images ? images : TavixImageList1.get())->Find(imageName);
    if (image)
    {
        button->SetWidth(image->TileWidth);
        button->SetHeight(image->TileHeight);
    }
    button->SetX(x);
    button->SetY(y);
    button->SetStateImage(gsNormal, image);
    button->SetStateTile(gsNormal, 0);
    button->SetStateImage(gsMouseOver, image);
    button->SetStateTile(gsMouseOver, 1);
    button->OnClick = [onClick = std::move(onClick)](TTavixGUIComponent*) { onClick(); };
    return button;
}

bool TForm1::EndButtons()
{
    // Back from a screen this one led to, the focus stands where the player left by.
    const TFocusMemory& memory = Menus.FocusMemory[static_cast<size_t>(Shell.CurrentScreen)];
    const bool back =
        memory.LeftFor >= 0 && memory.LeftFor == Menus.EnteredFrom && FocusLabelled(memory.Label);
    TavixGUI1->HitTest();
    return back;
}

bool TForm1::FocusLabelled(const std::string& label)
{
    for (TTavixGUIComponent* widget : ScreenGuiList->Components)
        if (widget->Label == label && widget->Focusable)
        {
            TavixGUI1->SetFocus(widget);
            return true;
        }
    return false;
}

void TForm1::BeginMenuFrame(const char* background, int32_t tile)
{
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    if (background)
        if (TImageListItem* image = TavixImageList1->Find(background))
            image->Draw(0, 0, tile);
}

void TForm1::BeginScreenFrame(const char* background, int32_t tile)
{
    BeginMenuFrame(background, tile);
    // Moved before they are drawn: the pointer stands where the mouse is in this frame and the lights
    // show this frame's step, the pointer's picture changes in one frame only, and a page standing
    // still is not presented again in the frames between.
    TavixSprite1->ClearDead();
    TavixSprite1->Move(0);
    TavixSprite1->Draw();
}

void TForm1::BeginDialogFrame(int32_t tile)
{
    BeginScreenFrame("undermenu", tile);
    TavixGUI1->Draw();
}

void TForm1::EndMenuFrame()
{
    if (Shell.Cursor)
        Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::KillPicture(TMenuScreen*& picture)
{
    if (picture)
        picture->Dead();
    picture = nullptr;
}

void TForm1::RebuildEditFont(int32_t size)
{
    TavixBitmapFont1->CreateFromSystemFont("Verdana", PrintableAscii(), size, 0);
    TavixBitmapFont1->SetRed(21);
    TavixBitmapFont1->SetGreen(16);
    TavixBitmapFont1->SetBlue(137);
}

TTavixEdit* TForm1::MakeEdit(const std::string& imageName, int32_t x, int32_t y, int32_t fontSize)
{
    // The edit takes its text colour from the font when it is made.
    RebuildEditFont(fontSize);
    auto* edit = new TTavixEdit(ScreenGuiList);
    edit->Label = imageName == "e_name" ? "Name" : "Text";
    TImageListItem* image = TavixImageList1->Find(imageName);
    edit->SetStateImage(gsNormal, image);
    if (image)
    {
        edit->SetWidth(image->TileWidth);
        edit->SetHeight(image->TileHeight);
    }
    edit->SetX(x);
    edit->SetY(y);
    edit->MaxLength = 12;
    edit->Margin = 3;
    edit->CaretText = kEditCaret;
    edit->Text.clear();
    FitEditFont(*edit, fontSize);
    return edit;
}

void TForm1::FitEditFont(TTavixEdit& edit, int32_t size)
{
    // The longest text, MaxLength of the widest character, and the caret after it stay inside
    // the box: the font gets smaller until they do.
    constexpr int32_t kSmallest = 6;
    const auto longest = [this, &edit]
    {
        int32_t widest = 0;
        for (const char c : PrintableAscii())
            widest = std::max(widest, TavixBitmapFont1->TextWidth(std::string(1, c)));
        return widest * edit.MaxLength + TavixBitmapFont1->TextWidth(kEditCaret);
    };
    const int32_t room = edit.Width - 2 * edit.Margin;
    if (room <= 0)
        return;
    if (const int32_t width = longest(); width > room && size > kSmallest)
    {
        size = std::max(kSmallest, size * room / width);
        RebuildEditFont(size);
    }
    while (size > kSmallest && longest() > room)
        RebuildEditFont(--size);
    edit.TextScaleX = TavixBitmapFont1->ScaleX;
    edit.TextScaleY = TavixBitmapFont1->ScaleY;
}

void TForm1::BlinkCaret()
{
    // The caret always stands after the last character, so typing appends.
    Menus.MenuEdit->CursorPos = Menus.MenuEdit->TextLength() + 1;
    if (Menus.CaretTicks % 31 == 0)
        Menus.MenuEdit->CaretText.clear();
    else if (Menus.CaretTicks % 63 == 0)
    {
        Menus.MenuEdit->CaretText = kEditCaret;
        Menus.CaretTicks = 0;
    }
    Menus.CaretTicks += 1;
}

void TForm1::EraseOnReleasedBackspace()
{
    // A focused edit has already erased a character on the key's own character message: the
    // release erases only for an edit without the focus, so one press is one character.
    if (TakeReleasedKey(VK_BACK) && !Menus.MenuEdit->HasFocus() && !Menus.MenuEdit->Text.empty())
        Menus.MenuEdit->Text.pop_back();
}

void TForm1::SetButtonAllowed(TTavixButton* button, bool allowed)
{
    button->Visible = allowed;
    button->Enabled = allowed;
}

void TForm1::DrawGreyedButton(TTavixButton* button, const std::string& imageName)
{
    if (button->Visible)
        return;
    if (TImageListItem* image = TavixImageList1->Find(imageName))
        image->Draw(button->X, button->Y, 2);
}

void TForm1::ShowWhyNotOpened(bool (*open)(std::string* error))
{
    std::string error;
    if (!open(&error))
        TellPlayer(error, Application.Title);
}

void TForm1::DrawCentered(int32_t x, int32_t y, const std::string& text)
{
    DrawCentered(*TavixFont1, x, y, text);
}

void TForm1::DrawCentered(TTavixFont& font, int32_t x, int32_t y, const std::string& text)
{
    font.TextOut(x - font.TextWidth(text) / 2, y, text);
}
