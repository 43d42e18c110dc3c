// The high-score table and the other menu screens that write text, in a real form on the
// offscreen display: their layout, their "Watch" controls and what they cost standing idle.
#include "engine/TavixGUI.h"
#include "game/HighScores.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/replay/LocalReplays.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The table's dark blue ink.
bool Ink(uint32_t p)
{
    return Blue(p) > 90 && Red(p) < 90 && Green(p) < 90;
}
// The gold medal before the first place.
bool Gold(uint32_t p)
{
    return Red(p) > 200 && Green(p) > 150 && Green(p) < 210 && Blue(p) < 90;
}

struct TTableFixture : TFormFixture
{
    void SetUp() override
    {
        TFormFixture::SetUp();
        ResetHighScores();
        LatestHighScore(-1);
    }
    void LatestHighScore(int32_t place) { TFormProbe::ScoreTable(*Form).LatestHighScore = place; }
    // Gives a place of the table an entry with a replay of its own, so that its row shows "Watch".
    void EntryWithReplay(int32_t place, const std::string& name, int32_t score)
    {
        THighScoreEntry& entry = HighScores[static_cast<size_t>(place - 1)];
        entry.Name = name;
        entry.ScoreText = std::to_string(score);
        TReplay replay;
        replay.Name = name;
        replay.Score = score;
        replay.Steps = 10;
        std::string error;
        ASSERT_TRUE(KeepReplayAtPlace(place, &replay, error)) << error;
    }
    void Enter(ScreenId screen)
    {
        Form->LeaveScreen(Shell.CurrentScreen);
        Form->EnterScreen(screen);
    }
    // The whole picture of the next frame, as it is presented.
    std::vector<uint32_t> Picture()
    {
        std::vector<uint32_t> pixels;
        Form->TavixScreen1->SetPresentHook(
            [&](SDL_Renderer* renderer) {
                pixels = ReadPixels(renderer, SDL_Rect{0, 0, 800, 600});
            });
        Form->TavixScreen1->Invalidate();
        Frames(1);
        Form->TavixScreen1->SetPresentHook(nullptr);
        return pixels;
    }
    void Key(int key)
    {
        App.PostMessage({TMessageKind::KeyDown, key, 0, 0});
        App.PostMessage({TMessageKind::KeyUp, key, 0, 0});
        App.ProcessMessages();
        Frames(1);
    }
    // Frames handed to the display over a number of frames.
    uint64_t PresentedOver(int frames)
    {
        const uint64_t before = Form->TavixScreen1->PresentedFrames;
        Frames(frames);
        return Form->TavixScreen1->PresentedFrames - before;
    }
};

// The rows from top to bottom (inclusive) where a test holds between columns x0 and x1.
std::optional<std::pair<int, int>> RowsWhere(const std::vector<uint32_t>& picture, int x0, int x1, int y0,
                                             int y1, bool (*test)(uint32_t))
{
    std::optional<std::pair<int, int>> rows;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (test(picture[static_cast<size_t>(y * 800 + x)]))
            {
                rows = rows ? std::pair{rows->first, y} : std::pair{y, y};
                break;
            }
    return rows;
}

// The rightmost column between x0 and x1 that holds ink in the rows y0 to y1, or -1.
int RightmostInk(const std::vector<uint32_t>& picture, int x0, int x1, int y0, int y1)
{
    for (int x = x1; x >= x0; --x)
        for (int y = y0; y <= y1; ++y)
            if (Ink(picture[static_cast<size_t>(y * 800 + x)]))
                return x;
    return -1;
}

int InkIn(const std::vector<uint32_t>& picture, int x0, int x1, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            count += Ink(picture[static_cast<size_t>(y * 800 + x)]) ? 1 : 0;
    return count;
}

constexpr int kFirstRow = 224, kRowStep = 14;
} // namespace

TEST_F(TTableFixture, ScoresEndAtOneEdgeTheMedalsSitOnTheirLineAndTheBandCoversNoOtherRow)
{
    const char* const scores[] = {"1000000", "90000", "800", "70", "5"};
    for (size_t i = 0; i < std::size(scores); ++i)
        HighScores[i].ScoreText = scores[i];
    Enter(scrHighScores);
    Frames(2);
    const std::vector<uint32_t> plain = Picture();
    std::vector<int> rights;
    for (int row = 0; row < 5; ++row)
    {
        const int top = kFirstRow + kRowStep * row;
        rights.push_back(RightmostInk(plain, 440, 540, top, top + kRowStep - 1));
    }
    for (int right : rights)
        EXPECT_EQ(right, rights.front()) << "the scores end at one edge";
    EXPECT_GT(rights.front(), 500);

    // The gold medal's middle is the middle of the figure "1" beside it.
    const auto medal = RowsWhere(plain, 220, 234, kFirstRow - 4, kFirstRow + kRowStep + 2, Gold);
    const auto figure = RowsWhere(plain, 237, 249, kFirstRow, kFirstRow + kRowStep - 1, Ink);
    ASSERT_TRUE(medal && figure);
    EXPECT_LE(std::abs((medal->first + medal->second) - (figure->first + figure->second)), 2)
        << "medal rows " << medal->first << "-" << medal->second << ", figure rows " << figure->first << "-"
        << figure->second;

    // The ten lines of names keep blank lines of pixels between them: ten separate runs of ink.
    std::vector<std::pair<int, int>> runs;
    for (int y = kFirstRow - 6; y < kFirstRow + 10 * kRowStep + 6; ++y)
    {
        if (!RowsWhere(plain, 300, 460, y, y, Ink))
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    ASSERT_EQ(runs.size(), 10u);
    for (size_t row = 0; row < runs.size(); ++row)
    {
        const int top = kFirstRow + kRowStep * static_cast<int>(row);
        EXPECT_GE(runs[row].first, top) << "row " << row + 1;
        EXPECT_LT(runs[row].second, top + kRowStep) << "row " << row + 1;
    }

    // The newest entry's band leaves the rows above and below it whole.
    LatestHighScore(4);
    const std::vector<uint32_t> banded = Picture();
    for (int row : {3, 5})
    {
        const int top = kFirstRow + kRowStep * row;
        EXPECT_EQ(InkIn(banded, 212, 588, top, top + kRowStep - 1),
                  InkIn(plain, 212, 588, top, top + kRowStep - 1))
            << "row " << row + 1;
    }
}

TEST_F(TTableFixture, WatchIsInTheFocusOrderAndTakesAClickOfOneFrame)
{
    EntryWithReplay(2, "Ann", 900);
    EntryWithReplay(7, "Bob", 400);
    struct TCase
    {
        const char* Name;
        std::vector<int> Keys;
        bool Click;
        const char* Watched;
    };
    const TCase cases[] = {
        // From "Back", Up goes back through the controls above it: the day's "Race the leader"
        // under its table, then row 7's Watch.
        {"Up and Enter", {VK_UP, VK_UP, VK_RETURN}, false, "Bob"},
        {"Tab round to the first row and Space", {VK_TAB, VK_TAB, VK_TAB, VK_SPACE}, false, "Ann"},
        {"a click whose press and release come in one frame", {}, true, "Bob"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Form->StopWatching();
        Enter(scrHighScores);
        Frames(2);
        ASSERT_FALSE(TFormProbe::Replays(*Form).Playback);
        ASSERT_EQ(Form->TavixGUI1->FocusedComponent()->Label, "Back");
        ASSERT_NE(TFormProbe::ScoreTable(*Form).WatchButtons[6], nullptr);
        for (int key : c.Keys)
            Key(key);
        if (c.Click)
            ClickAt(566, kFirstRow + kRowStep * 6 + 7);
        ASSERT_TRUE(TFormProbe::Replays(*Form).Playback);
        EXPECT_TRUE(TFormProbe::Replays(*Form).Playback->Watching);
        EXPECT_EQ(TFormProbe::Replays(*Form).Playback->Replay.Name, c.Watched);
    }
}

TEST_F(TTableFixture, AReplayThatCannotBeReadLeavesItsRowWithoutWatchAndThePlayerIsTold)
{
    EntryWithReplay(2, "Ann", 900);
    EntryWithReplay(7, "Bob", 400);
    std::ofstream(LocalReplayPath(2), std::ios::trunc) << "damaged";
    const size_t before = MessageBoxLog().size();
    Enter(scrHighScores);
    EXPECT_EQ(TFormProbe::ScoreTable(*Form).WatchButtons[1], nullptr);
    EXPECT_NE(TFormProbe::ScoreTable(*Form).WatchButtons[6], nullptr);
    ASSERT_EQ(MessageBoxLog().size(), before + 1);
    EXPECT_EQ(MessageBoxLog().back().rfind("The replay of place 2 is not shown: ", 0), 0u)
        << MessageBoxLog().back();
}

TEST_F(TTableFixture, ScreensThatWriteTextIdleLikeTheMainMenu)
{
    // Standing still, the main menu's picture is not handed to the display again.
    Frames(30);
    const uint64_t menu = PresentedOver(60);
    EntryWithReplay(3, "Ann", 800);
    for (const ScreenId screen : {scrHighScores, scrControls})
    {
        SCOPED_TRACE(ScreenIdName(screen));
        Enter(screen);
        Frames(30);
        EXPECT_LE(PresentedOver(60), menu);
    }
}
