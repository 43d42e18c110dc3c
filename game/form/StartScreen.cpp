// "Start game": a new game from level 1, or a practice game from the highest level the current
// profile has reached.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "game/form/Form.h"
#include "game/race/RaceState.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

namespace
{
// The two choices stand in rows of the dialog picture's field, the selection bar's width.
constexpr int32_t kRowLeft = 259;
constexpr int32_t kRowWidth = 266;
constexpr int32_t kRowHeight = 13;
constexpr int32_t kFirstRowY = 250;
constexpr int32_t kSecondRowY = 280;
constexpr uint32_t kInk = 0xFF15108D; // the dialogs' blue ink
constexpr uint32_t kNote = 0xFF5A6478;

std::string PracticeText(int32_t level)
{
    return "Practice from level " + std::to_string(level);
}
} // namespace

TGamePlayer* TForm1::CurrentProfile()
{
    const int32_t current = PlayerProfiles.CurrentPlayer;
    if (PlayerProfiles.PlayerCount < 1 || current < 0 || current >= PlayerProfiles.PlayerCount)
        return nullptr;
    return &PlayerProfiles.Players[static_cast<size_t>(current)];
}

int32_t TForm1::PracticeLevel()
{
    // A replay holds a start level up to kMaxStartLevel: a game started higher could not be kept.
    const TGamePlayer* profile = CurrentProfile();
    return profile ? std::clamp(profile->HighestLevel, 1, kMaxStartLevel) : 1;
}

void TForm1::NoteLevelReached()
{
    TGamePlayer* profile = CurrentProfile();
    if (Replays.Playback || AttractMode.Attract || !profile || Progress.Level <= profile->HighestLevel)
        return;
    profile->HighestLevel = Progress.Level;
    // Kept at once: a game closed in its next race must not lose the level it reached.
    SaveConfig();
}

void TForm1::ChooseStart()
{
    if (PracticeLevel() > 1)
        ChangeScreen(scrMainMenu, scrStartGame, "check");
    else
        StartGame();
}

void TForm1::EnterStartGame()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrStartGame);
    TavixFont1->SetFont("Verdana", 9, fsBold);
    TavixFont2->SetFont("Verdana", 7, 0);
    BeginButtons();
    TImageListItem* bar = TavixImageList1->Find("chooseline");
    const int32_t level = PracticeLevel();
    const struct
    {
        int32_t Y;
        std::string Label;
        int32_t StartLevel;
    } rows[] = {{kFirstRowY, "Level 1", 1}, {kSecondRowY, PracticeText(level), level}};
    for (const auto& row : rows)
    {
        // A choice is a row with no picture of its own: under the pointer or the keys it shows the
        // selection bar, as the Controls page's rows do.
        TTavixButton* button = MakeButton("chooseline", kRowLeft, row.Y,
                                          [this, start = row.StartLevel]
                                          {
                                              PlaySound("check");
                                              StartGame(std::nullopt, start);
                                          });
        button->SetStateImage(gsNormal, nullptr);
        button->SetStateImage(gsMouseOver, bar);
        button->SetStateTile(gsMouseOver, 0);
        button->SetWidth(kRowWidth);
        button->SetHeight(kRowHeight);
        button->Label = row.Label;
    }
    MakeButton("b_back", 350, 380, [this] { ChangeScreen(scrStartGame, scrMainMenu, "check"); });
    // Level 1 is the default: Enter starts it.
    EndButtons();
    FocusLabelled("Level 1");
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_start", "scrStart", 255, true);
    SettleNewPictures();
}

void TForm1::RunStartGame()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrStartGame, scrMainMenu, "check2");
        return;
    }
    BeginDialogFrame();
    const int32_t level = PracticeLevel();
    TavixFont1->SetColor(kInk);
    DrawCentered(*TavixFont1, kRowLeft + kRowWidth / 2, kFirstRowY, "Level 1");
    DrawCentered(*TavixFont1, kRowLeft + kRowWidth / 2, kSecondRowY, PracticeText(level));
    TavixFont2->SetColor(kNote);
    DrawCentered(*TavixFont2, kRowLeft + kRowWidth / 2, kFirstRowY + 14, "a new game, for the high scores");
    DrawCentered(*TavixFont2, kRowLeft + kRowWidth / 2, kSecondRowY + 14,
                 "the highest level you have reached");
    EndMenuFrame();
}

void TForm1::LeaveStartGame()
{
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}
