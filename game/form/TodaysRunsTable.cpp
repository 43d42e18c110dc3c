// The day's own small table beside the classic one on the high-score screen: today's best runs
// on today's road of this machine's players.
#include "engine/TavixFont.h"
#include "engine/TavixImageList.h"
#include "game/TodaysRuns.h"
#include "game/form/Form.h"
#include "game/race/DailyRoad.h"
#include "game/replay/LocalReplays.h"

namespace
{
// Right of the classic table's dialog, on the rows of its table.
constexpr int32_t kLeft = 642, kWidth = 152, kTop = 206, kRowHeight = 14;
constexpr int32_t kNameX = kLeft + 58, kScoreX = kLeft + 124;
constexpr uint32_t kInk = 0xFFF2F4FA, kTitleInk = 0xFFFFC24A, kShade = 0xB0101828;
} // namespace

void TForm1::ReadTodaysTable()
{
    TodaysTable = ReadTodaysRuns(LocalReplaysFolder(), TodaysDay());
}

void TForm1::DrawTodaysTable()
{
    const auto rows = static_cast<int32_t>(kTodaysRunCount);
    if (TImageListItem* band = TavixImageList1->Find("chooseline"))
        band->DrawStretched(TRect{0, 0, kWidth, kRowHeight * (rows + 2) + 6}, kLeft, kTop - 4, 0, 0, 0, 1, 1,
                            kShade >> 16 & 0xFF, kShade >> 8 & 0xFF, kShade & 0xFF, kShade >> 24, false,
                            false, 0, 0);
    // The screen set the fonts when it was entered: the title in the table's type, the rest in
    // the smaller one.
    TTavixFont& small = *TavixFont2;
    TavixFont1->SetColor(kTitleInk);
    DrawCentered(kLeft + kWidth / 2, kTop, "Today's road");
    small.SetColor(kTitleInk);
    DrawCentered(small, kLeft + kWidth / 2, kTop + kRowHeight, DayText(TodaysDay()));
    small.SetColor(kInk);
    for (int32_t i = 0; i < rows; ++i)
    {
        const int32_t y = kTop + kRowHeight * (i + 2) + 4;
        DrawCentered(small, kLeft + 12, y, std::to_string(i + 1));
        if (i >= static_cast<int32_t>(TodaysTable.size()))
        {
            DrawCentered(small, kNameX, y, "-");
            continue;
        }
        const TReplay& run = TodaysTable[static_cast<size_t>(i)].Replay;
        DrawCentered(small, kNameX, y, run.Name);
        DrawCentered(small, kScoreX, y, std::to_string(run.Score));
    }
}
