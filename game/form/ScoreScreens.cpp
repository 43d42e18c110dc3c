// The high-score table screen.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/form/DialogTable.h"
#include "game/form/Form.h"
#include "game/replay/LocalReplays.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

namespace
{
// The table's rows inside the picture's field, one line of the table's type each with room
// around it, and the band behind the newest entry.
constexpr TDialogTable kTable{210, 224, 380, 14};
constexpr uint32_t kLatestScoreColor = 0xFF7A1408;
constexpr uint32_t kInk = 0xFF151089;
constexpr uint32_t kLit = 0xFFC81E1E;
// The columns: the place and the name centred, the score ending at one edge so that its
// figures stand under each other, and the row's "Watch" clear of the longest score.
constexpr int32_t kRankX = 243;
constexpr int32_t kNameX = 378;
constexpr int32_t kScoreRight = 528;
constexpr int32_t kWatchLeft = 544;
constexpr int32_t kWatchWidth = 44;
// The text of a row stands one pixel below the row's top, so that the band and the stripes of
// the picture hold the line in their middle.
constexpr int32_t kTextDrop = 1;

// The top of the row of a place (1..10).
int32_t RowY(int32_t place)
{
    return kTable.RowY(place - 1);
}
} // namespace

void TForm1::EnterHighScores()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrHighScores);
    // The table's type, and the smaller one of the day's table beside it, set once: opening a
    // font every frame costs far more than the table.
    TavixFont1->SetFont("Verdana", 8, fsBold);
    TavixFont2->SetFont("Verdana", 7, fsBold);
    BeginButtons();
    MakeButton("b_clrhiscr", 371, 391, [this] { ChangeScreen(scrHighScores, scrClearHighScores, "check"); });
    MakeButton("b_viewwhiscr", 371, 374,
               [this]
               {
                   PlaySound("check");
                   // Today's road's table first: the one a player of the day looks for.
                   std::string error;
                   if (!OpenScoreTable(TodaysDay(), &error))
                       TellPlayer(error, Application.Title);
               });
    TTavixButton* back =
        MakeButton("b_back", 260, 374, [this] { ChangeScreen(scrHighScores, scrMainMenu, "check"); });
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_hiscr", "scrHiscr", 255, true);
    SettleNewPictures();
    ScoreTable.WatchButtons.fill(nullptr);
    // A replay file that cannot be read leaves its row without "Watch"; the player is told the first.
    std::string unreadable;
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
    {
        auto& replay = ScoreTable.TableReplays[static_cast<size_t>(place - 1)];
        replay.emplace();
        std::string error;
        if (!ReadLocalReplay(place, HighScores[static_cast<size_t>(place - 1)], *replay, error))
        {
            if (unreadable.empty())
                unreadable = error;
            replay.reset();
            continue;
        }
        // A row's "Watch" is a button like any other: the keys reach it, a click of any length
        // presses it. It has no picture; the table writes its word.
        auto* watch = new TTavixButton(ScreenGuiList);
        watch->Caption.clear();
        watch->Label = "Watch";
        watch->SetX(kWatchLeft);
        watch->SetY(RowY(place));
        watch->SetWidth(kWatchWidth);
        watch->SetHeight(kTable.RowHeight);
        watch->OnClick = [this, place](TTavixGUIComponent*)
        {
            PlaySound("check");
            const TReplay chosen = *ScoreTable.TableReplays[static_cast<size_t>(place - 1)];
            PlayReplay(chosen, true);
        };
        ScoreTable.WatchButtons[static_cast<size_t>(place - 1)] = watch;
    }
    ReadTodaysTable();
    MakeTodaysButtons();
    // The way out comes first, unless the player comes back from where a button led.
    if (!EndButtons())
        TavixGUI1->SetFocus(back);
    TellPlayer(unreadable);
}

void TForm1::RunHighScores()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrHighScores, scrMainMenu, "check2");
        return;
    }
    BeginDialogFrame();
    DrawHighScores();
    EndMenuFrame();
}

void TForm1::DrawHighScores()
{
    TTavixFont& font = *TavixFont1;
    const TTavixGUIComponent* focus = TavixGUI1->FocusShown ? TavixGUI1->FocusedComponent() : nullptr;
    for (int i = 0; i < kHighScoreCount; ++i)
    {
        const THighScoreEntry& entry = HighScores[static_cast<size_t>(i)];
        const int32_t y = RowY(i + 1);
        const bool latest = i == ScoreTable.LatestHighScore;
        if (latest)
            if (TImageListItem* band = TavixImageList1->Find("chooseline"))
                band->DrawStretched(TRect{0, 0, kTable.Width, kTable.RowHeight}, kTable.Left, y, 0, 0, 0, 1,
                                    1, 255, 255, 255, 255, false, false, 0, bmAlpha);
        const int32_t textY = y + kTextDrop;
        font.SetColor(latest ? kLatestScoreColor : kInk);
        DrawCentered(font, kRankX, textY, entry.Rank);
        DrawCentered(font, kNameX, textY, entry.Name);
        font.TextOut(kScoreRight - font.TextWidth(entry.ScoreText), textY, entry.ScoreText);
        // "Watch" lights under the pointer or the keys' focus, as the buttons do.
        if (const TTavixButton* watch = ScoreTable.WatchButtons[static_cast<size_t>(i)])
        {
            const bool lit = watch == focus || (!TavixGUI1->FocusShown && TavixGUI1->HoverId == watch->Id);
            font.SetColor(lit ? kLit : kInk);
            DrawCentered(font, kWatchLeft + kWatchWidth / 2, textY, "Watch");
        }
    }
    DrawTodaysTable();
}

void TForm1::LeaveHighScores()
{
    ScoreTable.WatchButtons.fill(nullptr);
    ScoreTable.TodaysWatchButtons.fill(nullptr);
    ScoreTable.RaceLeaderButton = nullptr;
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}
