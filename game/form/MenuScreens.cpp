// The logo, the main menu, help and the two confirmation dialogs of the menus (the options are in
// OptionsScreen.cpp, what every menu screen shares in MenuShared.cpp).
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
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <vector>

namespace
{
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
} // namespace

// ---------------------------------------------------------------------------------------------
// scrLogo

void TForm1::EnterLogo()
{
    SetCurrentScreen(scrLogo);
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 200, 190, 20, "logo", "logo", 0, true);
    SettleNewPictures();
}

void TForm1::RunLogo()
{
    if (Shell.FrameCounter > 30 && Shell.FrameCounter < 285 && Menus.MenuPicture)
        Menus.MenuPicture->SetAlpha(Menus.MenuPicture->Alpha + 1);
    BeginScreenFrame(nullptr, 0);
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
    KillPicture(Menus.MenuPicture);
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
    BeginScreenFrame("mainback", 1);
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
    Help.HelpPage = 1;
    BeginButtons();
    MakeButton("b_back", 348, 361, [this] { ChangeScreen(scrHelp, scrMainMenu, "check"); });
    Help.HelpNextButton = MakeButton("b_next", 455, 361, [this] { NextHelpPage(); });
    Help.HelpPreviousButton = MakeButton("b_prev", 238, 361, [this] { PreviousHelpPage(); });
    EndButtons();
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 500, "scr_help", "scr_Help", 255, true);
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
        cap->DrawPart(TRect{0, 0, kCapEnd, h}, x, y, 0, 0, 0, 1, 1, 255, 255, 255, 255, false, false, 0,
                      bmAlpha);
        cap->DrawPart(TRect{kCapEnd, 0, w - kCapEnd, h}, x + kCapEnd, y, 0, 0, 0, middle, 1, 255, 255, 255,
                      255, false, false, 0, bmAlpha);
        cap->DrawPart(TRect{w - kCapEnd, 0, w, h}, x + width - kCapEnd, y, 0, 0, 0, 1, 1, 255, 255, 255, 255,
                      false, false, 0, bmAlpha);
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
    if (Help.HelpPage == 4)
        return;
    if (Menus.MenuPicture)
        Menus.MenuPicture->ShowPicture(TavixImageList1.get(), kNextPicture[Help.HelpPage - 1]);
    Help.HelpPage += 1;
}

void TForm1::PreviousHelpPage()
{
    static const char* const kPreviousPicture[] = {"scr_help", "scr_help2", "scr_help3"};
    if (Help.HelpPage != 1)
    {
        if (Menus.MenuPicture)
            Menus.MenuPicture->ShowPicture(TavixImageList1.get(), kPreviousPicture[Help.HelpPage - 2]);
        Help.HelpPage -= 1;
    }
    PlaySound("check");
}

void TForm1::RunHelp()
{
    if (TakeReleasedKey(VK_ESCAPE))
        ChangeScreen(scrHelp, scrMainMenu, "check2");
    // A way that leads nowhere is shown greyed and takes no clicks. (After Escape the help's
    // buttons are gone and this frame draws the main menu's.)
    const bool onHelp = Help.HelpNextButton && Help.HelpPreviousButton;
    if (onHelp)
    {
        SetButtonAllowed(Help.HelpPreviousButton, Help.HelpPage > 1);
        SetButtonAllowed(Help.HelpNextButton, Help.HelpPage < 4);
    }
    BeginDialogFrame(1);
    if (onHelp)
    {
        DrawGreyedButton(Help.HelpPreviousButton, "b_prev");
        DrawGreyedButton(Help.HelpNextButton, "b_next");
        if (Help.HelpPage == 1)
            DrawHelpKeys();
    }
    EndMenuFrame();
}

void TForm1::LeaveHelp()
{
    Help.HelpNextButton = nullptr;
    Help.HelpPreviousButton = nullptr;
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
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
    Menus.MenuPicture =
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
    BeginScreenFrame("undermenu", 1);
    // The dialog's picture once more over the sprites, under its buttons.
    if (Menus.MenuPicture)
        Menus.MenuPicture->DoDraw();
    TavixGUI1->Draw();
    EndMenuFrame();
}

void TForm1::LeaveExitGame()
{
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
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
                   ScoreTable.LatestHighScore = -1;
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
    Menus.DialogPicture =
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
    KillPicture(Menus.DialogPicture);
    TavixSprite1->ClearDead();
    ScreenGuiList->Clear();
}
