// The logo, the main menu, help, options and the two confirmation dialogs of the menus, and
// what every menu screen shares: its buttons, sounds, key handling and frame drawing.
#include "engine/TavixBitmapFont.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/Profiles.h"
#include "game/form/Form.h"
#include "game/race/MenuSprites.h"
#include "game/race/RaceState.h"
#include "game/replay/LocalReplays.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// The volume sliders' steps: the six cells of the bar's groove, 0 to 100 % in fifths.
constexpr int32_t kSliderSteps = 5;
// The music's slider stands between the music switch and the effects' slider.
constexpr int32_t kMusicSliderY = 266;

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

// Where the main menu's buttons stand on the arc of the background, top to bottom: six with the
// game's page to visit, five without it, each set mirrored about the arc's middle.
struct TArcPlace
{
    int32_t X;
    int32_t Y;
};
constexpr TArcPlace kArcWithPage[6] = {{163, 152}, {54, 199}, {16, 253}, {16, 311}, {54, 367}, {163, 415}};
constexpr TArcPlace kArcWithoutPage[5] = {{163, 152}, {40, 218}, {16, 284}, {40, 349}, {163, 415}};

// The first help page leaves room left of each row's words for the caps of the keys the player
// can change: the game writes the key each action has now. Where a row stands, in the page.
struct THelpKeys
{
    // The action whose keys the row shows, or two actions shown by their first keys (steering).
    int32_t Action;
    int32_t SecondAction;
    int32_t X;
    int32_t Y;
};
constexpr THelpKeys kHelpKeys[] = {
    {raAccelerate, -1, 24, 42}, {raBrake, -1, 24, 69}, {raSteerLeft, raSteerRight, 24, 96},
    {raHandbrake, -1, 24, 123}, {raFire, -1, 246, 42}, {raHorn, -1, 246, 69},
    {raPause, -1, 246, 96},
};
constexpr int32_t kHelpPageX = 166, kHelpPageY = 164;
// A cap: the picture's rounded ends kept, its middle stretched to the name.
constexpr int32_t kCapEnd = 6, kCapGap = 4, kCapMinWidth = 24, kCapPadding = 7;
constexpr uint32_t kCapInk = 0xFF15234A;
// The cap's name, a line of 8-point type, centred in the cap's 22 pixels.
constexpr int32_t kCapTextDrop = 4;
// The line of the race's keys along the bottom of the main menu.
constexpr int32_t kKeysHintX = 20, kKeysHintY = 577;
constexpr uint32_t kKeysHintColor = 0xFFA8B8D8;

std::string WithoutTrailingPercent(std::string text)
{
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Shared by the menu screens

void TForm1::PlaySound(const std::string& name, bool once)
{
    // Steps a watched replay runs only to reach another step are not heard.
    if (Playback && Playback->Viewer.Quiet)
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
    MenuLights[0] = new TLight(TavixSprite1.get(), TavixImageList1.get(), 376, 353, 0);
    MenuLights[1] = new TLight(TavixSprite1.get(), TavixImageList1.get(), 403, 370, 1);
}

void TForm1::ShowMenuLights(bool visible)
{
    for (TLight* light : MenuLights)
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
    button->SetStateImage(0, image);
    button->SetStateTile(0, 0);
    button->SetStateImage(1, image);
    button->SetStateTile(1, 1);
    button->OnClick = [onClick = std::move(onClick)](TTavixGUIComponent*) { onClick(); };
    return button;
}

bool TForm1::EndButtons()
{
    // Back from a screen this one led to, the focus stands where the player left by.
    const TFocusMemory& memory = FocusMemory[static_cast<size_t>(Shell.CurrentScreen)];
    const bool back = memory.LeftFor >= 0 && memory.LeftFor == EnteredFrom && FocusLabelled(memory.Label);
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

void TForm1::BeginDialogFrame(int32_t tile)
{
    BeginMenuFrame("undermenu", tile);
    // Moved before they are drawn, as on the main menu: the pointer's picture then changes in one
    // frame only, and a page standing still is not presented again in the frames between.
    TavixSprite1->ClearDead();
    TavixSprite1->Move(0);
    TavixSprite1->Draw();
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
    edit->SetStateImage(0, image);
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
    MenuEdit->CursorPos = MenuEdit->TextLength() + 1;
    if (CaretTicks % 31 == 0)
        MenuEdit->CaretText.clear();
    else if (CaretTicks % 63 == 0)
    {
        MenuEdit->CaretText = kEditCaret;
        CaretTicks = 0;
    }
    CaretTicks += 1;
}

void TForm1::EraseOnReleasedBackspace()
{
    // A focused edit has already erased a character on the key's own character message: the
    // release erases only for an edit without the focus, so one press is one character.
    if (TakeReleasedKey(VK_BACK) && !MenuEdit->HasFocus() && !MenuEdit->Text.empty())
        MenuEdit->Text.pop_back();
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

// ---------------------------------------------------------------------------------------------
// scrLogo

void TForm1::EnterLogo()
{
    SetCurrentScreen(scrLogo);
    MenuPicture = new TMenuScreen(TavixSprite1.get(), 200, 190, 20, "logo", "logo", 0, true);
    SettleNewPictures();
}

void TForm1::RunLogo()
{
    if (Shell.FrameCounter > 30 && Shell.FrameCounter < 285 && MenuPicture)
        MenuPicture->SetAlpha(MenuPicture->Alpha + 1);
    BeginMenuFrame(nullptr, 0);
    TavixSprite1->Move(0);
    TavixSprite1->Draw();
    EndMenuFrame();
    Shell.FrameCounter += 1;
    if (Shell.FrameCounter == 450)
    {
        TavixScreen1->SetRed(255);
        TavixScreen1->SetGreen(255);
        TavixScreen1->SetBlue(255);
        LeaveScreen(scrLogo);
        EnterScreen(PlayerProfiles.PlayerCount > 0 ? scrMainMenu : scrNewPlayer);
    }
}

void TForm1::LeaveLogo()
{
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
    CreateMenuLights();
}

// ---------------------------------------------------------------------------------------------
// scrMainMenu

void TForm1::EnterMainMenu()
{
    SetCurrentScreen(scrMainMenu);
    // M mutes a game; the menus, where M is a letter to type, never stay silent behind it.
    if (Shell.Muted)
    {
        Shell.Muted = false;
        ApplyVolumes();
    }
    TavixSprite1->Move(0);
    ClearReleasedKeys();
    BeginButtons();
    // The buttons stand on the arc down the left. "Visit website" and the badge lead to the
    // game's page: an installation that names none shows neither, and the five buttons left
    // share the arc evenly.
    const bool page = PlayLinkNamed();
    const TArcPlace* arc = page ? kArcWithPage : kArcWithoutPage;
    size_t slot = 0;
    const auto onArc = [&](const char* image, std::function<void()> onClick)
    {
        const TArcPlace place = arc[slot++];
        MakeButton(image, place.X, place.Y, std::move(onClick));
    };
    onArc("b_stgame", [this] { ChooseStart(); });
    MakeButton("b_today", 381, 152, [this] { StartGame(TodaysDay()); });
    onArc("b_opt", [this] { ChangeScreen(scrMainMenu, scrOptions, "check"); });
    onArc("b_help", [this] { ChangeScreen(scrMainMenu, scrHelp, "check"); });
    onArc("b_hiscr", [this] { ChangeScreen(scrMainMenu, scrHighScores, "check"); });
    const auto visit = [this]
    {
        PlaySound("check");
        ShowWhyNotOpened(OpenPlayLink);
    };
    if (page)
        onArc("b_visit", visit);
    onArc("b_exit", [this] { ChangeScreen(scrMainMenu, scrExitGame, "check"); });
    if (page)
        MakeButton("b_logo", 300, 490, visit);
    MakeButton("b_presshere", 605, 540, [this] { ChangeScreen(scrMainMenu, scrChangePlayer, "check"); });
    EndButtons();
    Progress.Level = 1;
    TavixFont1->SetFont("Verdana", 11, fsBold);
    TavixFont1->SetColor(OpaqueBlack());
    TavixFont2->SetFont("Verdana", 7, 0);
    TavixFont2->SetColor(kKeysHintColor);
    TavixFont3->SetFont("Verdana", 23, fsBold);
    TavixFont3->SetColor(ARGB(167, 9, 24, 255));
    ShowMenuLights(false);
    Shell.FrameCounter = 0;
}

void TForm1::RunMainMenu()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        PlaySound("check2");
        ChangeScreen(scrMainMenu, scrExitGame, "check");
    }
    BeginMenuFrame("mainback", 1);
    TavixSprite1->Move(0);
    TavixSprite1->Draw();
    TavixGUI1->Draw();
    DrawCentered(675, 520, "Hello, " + Shell.CurrentPlayerName + "!");
    TavixFont2->TextOut(kKeysHintX, kKeysHintY, MenuKeysHint(Shell.KeyBindings));
    EndMenuFrame();
}

void TForm1::LeaveMainMenu()
{
    ShowMenuLights(false);
    ScreenGuiList->Clear();
}

// ---------------------------------------------------------------------------------------------
// scrHelp

void TForm1::EnterHelp()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrHelp);
    HelpPage = 1;
    BeginButtons();
    MakeButton("b_back", 348, 361, [this] { ChangeScreen(scrHelp, scrMainMenu, "check"); });
    HelpNextButton = MakeButton("b_next", 455, 361, [this] { NextHelpPage(); });
    HelpPreviousButton = MakeButton("b_prev", 238, 361, [this] { PreviousHelpPage(); });
    EndButtons();
    MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 500, "scr_help", "scr_Help", 255, true);
    SettleNewPictures();
    Shell.FrameCounter = 0;
    TavixFont2->SetFont("Verdana", 8, fsBold);
    TavixFont2->SetColor(kCapInk);
}

void TForm1::DrawKeycap(int32_t x, int32_t y, const std::string& name, int32_t& width)
{
    width = std::max(kCapMinWidth, TavixFont2->TextWidth(name) + 2 * kCapPadding);
    if (TImageListItem* cap = TavixImageList1->Find("keycap"))
    {
        const int32_t w = cap->TileWidth, h = cap->TileHeight;
        const float middle = static_cast<float>(width - 2 * kCapEnd) / static_cast<float>(w - 2 * kCapEnd);
        cap->DrawPart(TRect{0, 0, kCapEnd, h}, x, y, 0, 0, 0, 1, 1, 255, 255, 255, 255, false, false, 0, 0);
        cap->DrawPart(TRect{kCapEnd, 0, w - kCapEnd, h}, x + kCapEnd, y, 0, 0, 0, middle, 1, 255, 255, 255,
                      255, false, false, 0, 0);
        cap->DrawPart(TRect{w - kCapEnd, 0, w, h}, x + width - kCapEnd, y, 0, 0, 0, 1, 1, 255, 255, 255, 255,
                      false, false, 0, 0);
        DrawCentered(*TavixFont2, x + width / 2, y + kCapTextDrop, name);
    }
}

void TForm1::DrawHelpKeys()
{
    for (const THelpKeys& row : kHelpKeys)
    {
        std::vector<int32_t> keys;
        if (row.SecondAction >= 0)
            keys = {Shell.KeyBindings.Keys[static_cast<size_t>(row.Action)][0],
                    Shell.KeyBindings.Keys[static_cast<size_t>(row.SecondAction)][0]};
        else
            for (const int32_t key : Shell.KeyBindings.Keys[static_cast<size_t>(row.Action)])
                if (key != 0)
                    keys.push_back(key);
        int32_t x = kHelpPageX + row.X;
        for (const int32_t key : keys)
        {
            int32_t width = 0;
            DrawKeycap(x, kHelpPageY + row.Y, KeyName(key), width);
            x += width + kCapGap;
        }
    }
}

void TForm1::NextHelpPage()
{
    static const char* const kNextPicture[] = {"scr_help2", "scr_help3", "scr_help4"};
    PlaySound("check");
    if (HelpPage == 4)
        return;
    if (MenuPicture)
        MenuPicture->ShowPicture(TavixImageList1.get(), kNextPicture[HelpPage - 1]);
    HelpPage += 1;
}

void TForm1::PreviousHelpPage()
{
    static const char* const kPreviousPicture[] = {"scr_help", "scr_help2", "scr_help3"};
    if (HelpPage != 1)
    {
        if (MenuPicture)
            MenuPicture->ShowPicture(TavixImageList1.get(), kPreviousPicture[HelpPage - 2]);
        HelpPage -= 1;
    }
    PlaySound("check");
}

void TForm1::RunHelp()
{
    if (TakeReleasedKey(VK_ESCAPE))
        ChangeScreen(scrHelp, scrMainMenu, "check2");
    // A way that leads nowhere is shown greyed and takes no clicks. (After Escape the help's
    // buttons are gone and this frame draws the main menu's.)
    const bool onHelp = HelpNextButton && HelpPreviousButton;
    if (onHelp)
    {
        SetButtonAllowed(HelpPreviousButton, HelpPage > 1);
        SetButtonAllowed(HelpNextButton, HelpPage < 4);
    }
    BeginMenuFrame("undermenu", 1);
    TavixSprite1->Draw();
    TavixGUI1->Draw();
    if (onHelp)
    {
        DrawGreyedButton(HelpPreviousButton, "b_prev");
        DrawGreyedButton(HelpNextButton, "b_next");
        if (HelpPage == 1)
            DrawHelpKeys();
    }
    TavixSprite1->Move(0);
    EndMenuFrame();
}

void TForm1::LeaveHelp()
{
    HelpNextButton = nullptr;
    HelpPreviousButton = nullptr;
    ScreenGuiList->Clear();
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrOptions

void TForm1::ToggleSwitch(TTavixButton* button, bool on)
{
    TImageListItem* image = TavixImageList1->Find(on ? "b_on" : "b_off");
    button->SetStateImage(0, image);
    button->SetStateTile(0, 1);
    if (image)
    {
        button->SetWidth(image->TileWidth);
        button->SetHeight(image->TileHeight);
    }
}

void TForm1::EnterOptions()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrOptions);
    BeginButtons();
    MakeButton("b_apply", 294, 364, [this] { ApplyOptions(); });
    MakeButton("b_cancel", 407, 364, [this] { CancelOptions(); });
    MakeButton("b_controls", 517, 364,
               [this]
               {
                   // The options not yet applied wait, as they are, for the way back.
                   Shell.AddText = MenuEdit->Text;
                   ControlsPage.ReturningFromControls = true;
                   ChangeScreen(scrOptions, scrControls, "check");
               });

    // The switches show tile 1 of "b_on" or "b_off" and have no mouse-over picture.
    FullScreenSwitch = MakeButton("b_off", 552, 200,
                                  [this]
                                  {
                                      PlaySound("check");
                                      Shell.FullScreenOption = !Shell.FullScreenOption;
                                      ToggleSwitch(FullScreenSwitch, Shell.FullScreenOption);
                                  });
    FullScreenSwitch->SetStateImage(1, nullptr);
    FullScreenSwitch->Label = "Full screen";
    ToggleSwitch(FullScreenSwitch, Shell.FullScreenOption);
    MusicSwitch = MakeButton("b_off", 552, 236,
                             [this]
                             {
                                 SetMusicOn(!Shell.MusicOn);
                                 PlaySound("check");
                             });
    MusicSwitch->SetStateImage(1, nullptr);
    MusicSwitch->Label = "Music";
    ToggleSwitch(MusicSwitch, Shell.MusicOn);

    // Two sliders, music above effects, each between its arrows; the music's 0 is the music off.
    auto slider = [this](const std::string& name, int32_t y, int32_t position)
    {
        auto* bar = new TTavixScrollBar(ScreenGuiList);
        // For the keys the slider is one control: Left and Right step it (as its arrows do for
        // the mouse), Up and Down go on to the next control.
        bar->Focusable = true;
        bar->Label = name + " volume";
        bar->OnKey = [this](TTavixGUIComponent*, uint16_t& key, TShiftState)
        {
            if (key == VK_LEFT || key == VK_RIGHT)
                PlaySound("check");
        };
        TTavixButton* down = MakeButton("b_menuleft", 433, y, [this, bar] { StepSlider(bar, -1); });
        TTavixButton* up = MakeButton("b_menuright", 571, y, [this, bar] { StepSlider(bar, +1); });
        down->Label = name + " down";
        up->Label = name + " up";
        down->Focusable = up->Focusable = false;
        bar->SetX(451);
        bar->SetY(y);
        bar->SetWidth(120);
        bar->SetHeight(20);
        bar->Vertical = false;
        bar->Min = 0;
        bar->Max = kSliderSteps;
        bar->Position = position;
        bar->SetStateImage(0, TavixImageList1->Find("opt_bar"));
        bar->SetStateTile(0, 1);
        bar->SetStateImage(3, TavixImageList1->Find("opt_bar"));
        return bar;
    };
    MusicBar = slider("Music", kMusicSliderY, Shell.MusicOn ? SliderPosition(Shell.MusicVolume) : 0);
    VolumeBar = slider("Effects", 295, SliderPosition(Shell.EffectsVolume));

    MenuEdit = MakeEdit("Edit", 394, 330, 14);
    MenuEdit->Text = WithoutTrailingPercent(Shell.AddText);
    MenuEdit->OnClick = [this](TTavixGUIComponent*) { EditClicked = true; };
    // The coach's hints are the current profile's, on or off beside the buttons.
    if (!ControlsPage.ReturningFromControls)
        HintsOption = !CurrentProfile() || CurrentProfile()->Hints;
    HintsSwitch = MakeButton("b_off", 222, 367,
                             [this]
                             {
                                 PlaySound("check");
                                 HintsOption = !HintsOption;
                                 ToggleSwitch(HintsSwitch, HintsOption);
                             });
    HintsSwitch->SetStateImage(1, nullptr);
    HintsSwitch->Label = "Hints";
    ToggleSwitch(HintsSwitch, HintsOption);
    EndButtons();

    MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_opt", "scrOptions", 255, true);
    if (!ControlsPage.ReturningFromControls)
        SavedOptions = {Shell.FullScreenOption, Shell.MusicOn,     Shell.SoundVolumeLevel,
                        Shell.AddText,          Shell.MusicVolume, Shell.EffectsVolume};
    ControlsPage.ReturningFromControls = false;
    EditClicked = false;
}

void TForm1::RunOptions()
{
    // 1. The player hears the volumes while choosing them. A slider only sets its volume when it
    // moved: a volume between two steps stays as it was.
    if (VolumeBar->Position != SliderPosition(Shell.EffectsVolume))
        Shell.EffectsVolume = SliderVolume(VolumeBar->Position);
    if (MusicBar->Position != (Shell.MusicOn ? SliderPosition(Shell.MusicVolume) : 0))
    {
        if (MusicBar->Position > 0)
            Shell.MusicVolume = SliderVolume(MusicBar->Position);
        SetMusicOn(MusicBar->Position > 0);
    }
    ApplyVolumes();
    // 2. The caret blinks once the edit is clicked.
    if (EditClicked)
        BlinkCaret();
    // 3. A released Backspace erases the name's last letter.
    EraseOnReleasedBackspace();
    // 4. Escape goes back and undoes the changes.
    if (TakeReleasedKey(VK_ESCAPE))
    {
        PlaySound("check2");
        LeaveScreen(scrOptions);
        RestoreOptions();
        EnterScreen(scrMainMenu);
        return;
    }
    BeginDialogFrame();
    EndMenuFrame();
}

int32_t TForm1::SliderVolume(int32_t position)
{
    return std::clamp(position, 0, kSliderSteps) * 100 / kSliderSteps;
}

int32_t TForm1::SliderPosition(int32_t volume)
{
    return static_cast<int32_t>(std::lround(std::clamp(volume, 0, 100) * kSliderSteps / 100.0));
}

void TForm1::StepSlider(TTavixScrollBar* slider, int32_t step)
{
    PlaySound("check");
    slider->Position = std::clamp(slider->Position + step, 0, kSliderSteps);
}

void TForm1::SetMusicOn(bool on)
{
    if (on != Shell.MusicOn)
    {
        Shell.MusicOn = on;
        if (TModListItem* music = Sound3D->FindModule("menumusic"))
        {
            if (on)
                music->Play();
            else
                music->Stop();
        }
    }
    if (MusicSwitch)
        ToggleSwitch(MusicSwitch, on);
    if (MusicBar)
        MusicBar->Position = on ? SliderPosition(Shell.MusicVolume) : 0;
    ApplyVolumes();
}

void TForm1::ApplyVolumes()
{
    // A version that knows only the six-step effects level reads it from the same six positions.
    Shell.SoundVolumeLevel = SliderPosition(Shell.EffectsVolume);
    Sound3D->SetEffectsVolume(Shell.Muted ? 0 : Shell.EffectsVolume);
    Sound3D->SetMusicVolume(Shell.Muted || !Shell.MusicOn ? 0 : Shell.MusicVolume);
}

void TForm1::ApplyOptions()
{
    PlaySound("check");
    Shell.AddText = MenuEdit->Text;
    LeaveScreen(scrOptions);
    if (Shell.FullScreenActive != Shell.FullScreenOption)
        TavixScreen1->ToggleFullScreen();
    EnterScreen(scrMainMenu);
    Shell.FullScreenActive = Shell.FullScreenOption;
    SavedOptions = {Shell.FullScreenOption, Shell.MusicOn,     Shell.SoundVolumeLevel,
                    Shell.AddText,          Shell.MusicVolume, Shell.EffectsVolume};
    if (TGamePlayer* profile = CurrentProfile())
        profile->Hints = HintsOption;
    // Only what is applied reaches the file: Cancel and Escape leave it as it was.
    SaveConfig();
}

void TForm1::CancelOptions()
{
    LeaveScreen(scrOptions);
    PlaySound("check");
    EnterScreen(scrMainMenu);
    RestoreOptions();
}

void TForm1::RestoreOptions()
{
    // What is in force, what the switches showed and what the file holds agree again: the music
    // is switched back too, and the sounds get their volume back.
    Shell.FullScreenOption = Shell.FullScreenActive;
    Shell.SoundVolumeLevel = SavedOptions.SoundVolumeLevel;
    const bool musicWas = Shell.MusicOn;
    Shell.MusicOn = SavedOptions.MusicOn;
    Shell.AddText = SavedOptions.AddText;
    Shell.MusicVolume = SavedOptions.MusicVolume;
    Shell.EffectsVolume = SavedOptions.EffectsVolume;
    Shell.FullScreenActive = SavedOptions.FullScreenOption;
    if (SavedOptions.MusicOn != musicWas)
        if (TModListItem* music = Sound3D->FindModule("menumusic"))
        {
            if (SavedOptions.MusicOn)
                music->Play();
            else
                music->Stop();
        }
    ApplyVolumes();
}

void TForm1::LeaveOptions()
{
    MenuEdit->Unfocus();
    ScreenGuiList->Clear();
    MenuEdit = nullptr;
    FullScreenSwitch = MusicSwitch = HintsSwitch = nullptr;
    VolumeBar = MusicBar = nullptr;
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrExitGame

void TForm1::EnterExitGame()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrExitGame);
    BeginButtons();
    MakeButton("b_yes", 252, 339, [this] { QuitGame(); });
    TTavixButton* no =
        MakeButton("b_no", 404, 339, [this] { ChangeScreen(scrExitGame, scrMainMenu, "check"); });
    EndButtons();
    // Enter straight after Escape must not end the game: the answer that keeps it comes first.
    TavixGUI1->SetFocus(no);
    MenuPicture =
        new TMenuScreen(TavixSprite1.get(), 166, 164, 500, "scr_ExitTheGame", "exitthegame", 255, true);
    Shell.FrameCounter = 0;
}

void TForm1::QuitGame()
{
    PlaySound("check");
    SaveConfig();
    // Closing the form ends the message loop; the form's destroy handler does the rest.
    Application.Terminate();
}

void TForm1::RunExitGame()
{
    if (TakeReleasedKey(VK_ESCAPE))
        ChangeScreen(scrExitGame, scrMainMenu, "check2");
    else if (TakeReleasedKey(VK_RETURN))
        QuitGame();
    BeginMenuFrame("undermenu", 1);
    TavixSprite1->Draw();
    if (MenuPicture)
        MenuPicture->DoDraw();
    TavixGUI1->Draw();
    TavixSprite1->Move(0);
    EndMenuFrame();
}

void TForm1::LeaveExitGame()
{
    ScreenGuiList->Clear();
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrClearHighScores

void TForm1::EnterClearHighScores()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrClearHighScores);
    BeginButtons();
    MakeButton("b_yes", 252, 339,
               [this]
               {
                   ResetHighScores();
                   LatestHighScore = -1;
                   // The cleared table is what the player chose: it must outlive the window.
                   SaveConfig();
                   std::string error;
                   if (!DropLocalReplays(error))
                       TellPlayer(error);
                   ChangeScreen(scrClearHighScores, scrHighScores, "check");
               });
    TTavixButton* no =
        MakeButton("b_no", 404, 339, [this] { ChangeScreen(scrClearHighScores, scrHighScores, "check"); });
    EndButtons();
    TavixGUI1->SetFocus(no);
    DialogPicture =
        new TMenuScreen(TavixSprite1.get(), 166, 164, 22, "scr_clearhiscr", "clearhiscr", 255, true);
}

void TForm1::RunClearHighScores()
{
    if (TakeReleasedKey(VK_ESCAPE))
        ChangeScreen(scrClearHighScores, scrHighScores, "check2");
    BeginDialogFrame();
    EndMenuFrame();
}

void TForm1::LeaveClearHighScores()
{
    KillPicture(DialogPicture);
    TavixSprite1->ClearDead();
    ScreenGuiList->Clear();
}
