// The high-score table screen.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/form/DialogTable.h"
#include "game/form/Form.h"
#include "game/replay/LocalReplays.h"
#include "platform/VirtualKeys.h"

namespace
{
// The table's rows inside the picture's field, and the band behind the newest entry.
constexpr TDialogTable kTable{210, 229, 380, 12};
constexpr uint32_t kLatestScoreColor = 0xFF7A1408;
// The "Watch" control of a row: right of the score, inside the table's field, in a smaller type
// than the row so that it keeps clear of a long score and of the field's edge.
constexpr int32_t kWatchX = 569;
constexpr int32_t kWatchHalfWidth = 16;
constexpr int32_t kWatchFontSize = 7;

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
    BeginButtons();
    MakeButton("b_clrhiscr", 371, 379, [this] { ChangeScreen(scrHighScores, scrClearHighScores, "check"); });
    MakeButton("b_viewwhiscr", 371, 362,
               [this]
               {
                   PlaySound("check");
                   ShowWhyNotOpened(OpenScoreTable);
               });
    MakeButton("b_back", 260, 362, [this] { ChangeScreen(scrHighScores, scrMainMenu, "check"); });
    EndButtons();
    MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_hiscr", "scrHiscr", 255, true);
    TavixSprite1->Move(0.00001f);
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
    {
        auto& replay = TableReplays[static_cast<size_t>(place - 1)];
        replay.emplace();
        if (!ReadLocalReplay(place, HighScores[static_cast<size_t>(place - 1)], *replay))
            replay.reset();
    }
    WatchPressed = false;
    ReadTodaysTable();
}

int32_t TForm1::WatchControlAt(int32_t x, int32_t y) const
{
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
        if (TableReplays[static_cast<size_t>(place - 1)] && x >= kWatchX - kWatchHalfWidth &&
            x <= kWatchX + kWatchHalfWidth && y >= RowY(place) - 1 && y < RowY(place) + kTable.RowHeight - 1)
            return place;
    return 0;
}

bool TForm1::RunWatchControls()
{
    // A click is a press and a release on the same control.
    const int32_t under = WatchControlAt(TavixGUI1->MouseX, TavixGUI1->MouseY);
    if (TavixGUI1->LeftDown)
    {
        if (!WatchPressed)
            WatchPlace = under;
        WatchPressed = true;
        return false;
    }
    const bool clicked = WatchPressed && under != 0 && under == WatchPlace;
    WatchPressed = false;
    if (!clicked)
        return false;
    PlaySound("check");
    const TReplay replay = *TableReplays[static_cast<size_t>(under - 1)];
    PlayReplay(replay, true);
    return true;
}

void TForm1::RunHighScores()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrHighScores, scrMainMenu, "check2");
        return;
    }
    if (RunWatchControls())
        return;
    BeginDialogFrame();
    DrawHighScores();
    EndMenuFrame();
}

void TForm1::DrawHighScores()
{
    TavixFont1->SetFont("Verdana", 8, fsBold);
    for (int i = 0; i < kHighScoreCount; ++i)
    {
        const THighScoreEntry& entry = HighScores[static_cast<size_t>(i)];
        const int32_t y = RowY(i + 1);
        const bool latest = i == LatestHighScore;
        if (latest)
            if (TImageListItem* band = TavixImageList1->Find("chooseline"))
                band->DrawStretched(TRect{0, 0, kTable.Width, kTable.RowHeight}, kTable.Left, y - 1, 0, 0, 0,
                                    1, 1, 255, 255, 255, 255, false, false, 0, 0);
        TavixFont1->SetColor(latest ? kLatestScoreColor : ARGB(21, 16, 137, 255));
        DrawCentered(243, y, entry.Rank);
        DrawCentered(378, y, entry.Name);
        DrawCentered(540, y, entry.ScoreText);
    }
    DrawTodaysTable();
    // Rows with a replay get their "Watch" control, lit while the pointer is on it.
    const int32_t hover = WatchControlAt(TavixGUI1->MouseX, TavixGUI1->MouseY);
    TavixFont1->SetFont("Verdana", kWatchFontSize, fsBold);
    for (int i = 1; i <= kHighScoreCount; ++i)
    {
        if (!TableReplays[static_cast<size_t>(i - 1)])
            continue;
        TavixFont1->SetColor(i == hover ? ARGB(200, 30, 30, 255) : ARGB(21, 16, 137, 255));
        DrawCentered(kWatchX, RowY(i), "Watch");
    }
}

void TForm1::LeaveHighScores()
{
    ScreenGuiList->Clear();
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
}
