// The day's own small table beside the classic one on the high-score screen: today's best runs
// on today's road of this machine's players, each with its "Watch", and "Race the leader", the
// day's best run online as a ghost.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "game/GoToLink.h"
#include "game/ScoreClient.h"
#include "game/TodaysRuns.h"
#include "game/form/Form.h"
#include "game/race/DailyRoad.h"
#include "game/replay/GhostCheck.h"
#include "game/replay/LocalReplays.h"
#include "platform/MessageBox.h"

namespace
{
// Right of the classic table's dialog, on the rows of its table.
constexpr int32_t kLeft = 642, kWidth = 152, kTop = 206, kRowHeight = 14;
constexpr int32_t kRankX = kLeft + 10, kNameX = kLeft + 50, kScoreRight = kLeft + 108;
constexpr int32_t kWatchLeft = kLeft + 112, kWatchWidth = 36;
// "Race the leader" under the rows.
constexpr int32_t kLeaderTop = kTop + kRowHeight * (kTodaysRunCount + 2) + 8, kLeaderHeight = 16;
constexpr uint32_t kInk = 0xFFF2F4FA, kTitleInk = 0xFFFFC24A, kShade = 0xB0101828, kLit = 0xFFFF6A4A;

int32_t RowY(int32_t i)
{
    return kTop + kRowHeight * (i + 2) + 4;
}
} // namespace

void TForm1::ReadTodaysTable()
{
    ScoreTable.TodaysTable = ReadTodaysRuns(LocalReplaysFolder(), TodaysDay());
}

void TForm1::MakeTodaysButtons()
{
    ScoreTable.TodaysWatchButtons.fill(nullptr);
    // Text buttons like the classic rows' "Watch": the keys reach them, a click presses them.
    auto textButton = [this](int32_t x, int32_t y, int32_t width, int32_t height, const char* label)
    {
        auto* button = new TTavixButton(ScreenGuiList);
        button->Caption.clear();
        button->Label = label;
        button->SetX(x);
        button->SetY(y);
        button->SetWidth(width);
        button->SetHeight(height);
        return button;
    };
    for (size_t i = 0; i < ScoreTable.TodaysTable.size() && i < ScoreTable.TodaysWatchButtons.size(); ++i)
    {
        TTavixButton* watch =
            textButton(kWatchLeft, RowY(static_cast<int32_t>(i)) - 1, kWatchWidth, kRowHeight, "Watch");
        watch->OnClick = [this, i](TTavixGUIComponent*)
        {
            PlaySound("check");
            const TReplay chosen = ScoreTable.TodaysTable[i].Replay;
            PlayReplay(chosen, true);
        };
        ScoreTable.TodaysWatchButtons[i] = watch;
    }
    TTavixButton* leader = textButton(kLeft, kLeaderTop, kWidth, kLeaderHeight, "Race the leader");
    leader->OnClick = [this](TTavixGUIComponent*) { RaceTheLeader(); };
    ScoreTable.RaceLeaderButton = leader;
}

std::string TForm1::UseGhostReplay(const std::string& replayBytes)
{
    Ghosts.NextGhost.reset();
    TGhostCheck check = CheckGhostReplay(GhostCheckProgram, replayBytes, TodaysDay());
    if (!check.Ghost)
        return check.Reason;
    Ghosts.NextGhost = std::move(check.Ghost);
    return {};
}

void TForm1::RaceTheLeader()
{
    PlaySound("check");
    const int32_t day = TodaysDay();
    std::string why;
    if (ScoreServer.empty())
        why = "No score server is set, so there is no leader to race.";
    else
    {
        // The player waits for the download and its re-run (a second or two for a long game),
        // as for any check of a score.
        std::string reply;
        long status = 0;
        if (!ScoreClient::HttpGetFile(ScoreServer + "/cgi/version.pl?prg=Dravelo&leader=" + DayText(day),
                                      reply, status))
            why = ScoreClient::kCannotConnect;
        else if (status == 404)
            why = "No run on today's road has reached the server yet.";
        else if (status != 200)
            why = "The server did not hand out the leader's run (" + std::to_string(status) + ").";
        else if (std::string reason = UseGhostReplay(reply); !reason.empty())
            why = "The leader's run was refused: " + reason + ".";
    }
    if (!why.empty())
    {
        Ghosts.NextGhost.reset();
        // The race starts all the same, without a ghost.
        TellPlayer(why + " The race starts without the leader's ghost.", Application.Title);
    }
    LeaveScreen(Shell.CurrentScreen);
    if (!Menus.MenuLights[0])
        CreateMenuLights();
    EnterScreen(scrMainMenu);
    StartGame(day);
}

void TForm1::DrawTodaysTable()
{
    const auto rows = static_cast<int32_t>(kTodaysRunCount);
    if (TImageListItem* band = TavixImageList1->Find("chooseline"))
        band->DrawStretched(TRect{0, 0, kWidth, kLeaderTop + kLeaderHeight + 4 - (kTop - 4)}, kLeft, kTop - 4,
                            0, 0, 0, 1, 1, kShade >> 16 & 0xFF, kShade >> 8 & 0xFF, kShade & 0xFF,
                            kShade >> 24, false, false, 0, bmAlpha);
    // The screen set the fonts when it was entered: the title in the table's type, the rest in
    // the smaller one.
    TTavixFont& small = *TavixFont2;
    TavixFont1->SetColor(kTitleInk);
    DrawCentered(kLeft + kWidth / 2, kTop, "Today's road");
    small.SetColor(kTitleInk);
    DrawCentered(small, kLeft + kWidth / 2, kTop + kRowHeight, DayText(TodaysDay()));
    const TTavixGUIComponent* focus = TavixGUI1->FocusShown ? TavixGUI1->FocusedComponent() : nullptr;
    // A button lights under the pointer or the keys' focus, as the classic rows' "Watch".
    auto lit = [&](const TTavixButton* button)
    { return button == focus || (!TavixGUI1->FocusShown && TavixGUI1->HoverId == button->Id); };
    for (int32_t i = 0; i < rows; ++i)
    {
        const int32_t y = RowY(i);
        small.SetColor(kInk);
        DrawCentered(small, kRankX, y, std::to_string(i + 1));
        if (i >= static_cast<int32_t>(ScoreTable.TodaysTable.size()))
        {
            DrawCentered(small, kNameX, y, "-");
            continue;
        }
        const TReplay& run = ScoreTable.TodaysTable[static_cast<size_t>(i)].Replay;
        DrawCentered(small, kNameX, y, run.Name);
        const std::string score = std::to_string(run.Score);
        small.TextOut(kScoreRight - small.TextWidth(score), y, score);
        if (const TTavixButton* watch = ScoreTable.TodaysWatchButtons[static_cast<size_t>(i)])
        {
            small.SetColor(lit(watch) ? kLit : kInk);
            DrawCentered(small, kWatchLeft + kWatchWidth / 2, y, "Watch");
        }
    }
    if (ScoreTable.RaceLeaderButton)
    {
        TavixFont1->SetColor(lit(ScoreTable.RaceLeaderButton) ? kLit : kTitleInk);
        DrawCentered(kLeft + kWidth / 2, kLeaderTop + 2, "Race the leader");
    }
}
