// The replay viewer, watched through the harness as `dravelo --replay FILE` watches: a seek shows
// exactly what a straight watch shows at that step, its keys and the pad move through the run, and
// a recorded pause is gone through without being shown.
#include "engine/PngCodec.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string Reference(const std::string& name)
{
    return std::string(DRAVELO_TEST_DATA) + "/replays/" + name + ".dvr";
}

struct TWatch
{
    TReplayRun Run;
    std::map<int, std::string> States;
    fs::path Shots;
};

TWatch Watch(const std::string& replay, const std::string& script, const std::string& tag)
{
    TWatch watch;
    TFreshRoot root("viewer-" + tag);
    watch.Shots = fs::path(root.Dir).parent_path() / ("viewer-shots-" + tag);
    fs::remove_all(watch.Shots);
    watch.Run = RunReplayProcess(
        {"--root", root.Dir, "--watch", Reference(replay), "--shots", watch.Shots.string()}, script);
    EXPECT_EQ(watch.Run.ExitCode, 0) << watch.Run.Err;
    watch.States = StatesByFrame(watch.Run);
    return watch;
}

nlohmann::json ReplayField(const std::string& line)
{
    return nlohmann::json::parse(JsonField(line, "replay"));
}

// A state line as the game shows it: without the harness's frame number and the sounds started,
// which a seek does not play on its way.
nlohmann::json Shown(const std::string& line)
{
    nlohmann::json state = nlohmann::json::parse(line);
    state.erase("frame");
    state.erase("sounds");
    return state;
}

TRgbaImage Picture(const fs::path& file)
{
    const std::string bytes = ReadWholeFile(file);
    TRgbaImage image;
    EXPECT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) << file;
    return image;
}
} // namespace

TEST(ReplayViewer, ASeekShowsTheStateAndThePictureOfAStraightWatchAtThatStep)
{
    // The short game over: the countdown, the race, the bike's falls, the game-over screen. Each
    // step is watched straight at 1x up to the step before, paused, and stepped once with '.'; the
    // other watch pauses at once and seeks there, once forward from the start and once back from
    // near the end.
    struct TCase
    {
        int Step;
        bool Backwards;
    } cases[] = {{2, false}, {350, false}, {1210, true}, {1990, false}, {2200, true}, {2508, true}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "step " << c.Step << (c.Backwards ? ", seeking back" : ""));
        const int f = c.Step;
        const TWatch straight =
            Watch("game-over",
                  std::to_string(f) + " pause\n" + std::to_string(f + 1) + " press 190\n" +
                      std::to_string(f + 1) + " state\n" + std::to_string(f + 1) + " shot s\n",
                  "straight");
        std::string seeks = "5 pause\n";
        if (c.Backwards)
            seeks += "10 seek 2450\n20 state\n";
        seeks += "30 seek " + std::to_string(c.Step) + "\n30 state\n30 shot s\n";
        const TWatch sought = Watch("game-over", seeks, "sought");
        ASSERT_EQ(straight.States.count(f + 1), 1u);
        ASSERT_EQ(sought.States.count(30), 1u);
        const std::string& watched = straight.States.at(f + 1);
        const std::string& reached = sought.States.at(30);
        EXPECT_EQ(ReplayField(watched)["step"], c.Step) << watched;
        if (c.Backwards)
        {
            EXPECT_EQ(ReplayField(sought.States.at(20))["step"], 2450);
        }
        EXPECT_EQ(Shown(reached), Shown(watched));
        const TRgbaImage a = Picture(straight.Shots / "s.png");
        const TRgbaImage b = Picture(sought.Shots / "s.png");
        ASSERT_FALSE(a.Empty());
        EXPECT_EQ(a.Width, b.Width);
        EXPECT_EQ(a.Height, b.Height);
        size_t differing = 0;
        for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i)
            differing += a.Pixels[i] != b.Pixels[i];
        EXPECT_EQ(differing, 0u) << "pixels differ between the watched and the sought frame";
    }
}

TEST(ReplayViewer, TheKeysAndThePadPauseSeekStepAndChangeTheSpeed)
{
    // Paused after step 99, then one control a line; the state a frame later. The game over is
    // 2508 steps long.
    struct TRow
    {
        int Frame;
        const char* Input;
        int Step;
        double Speed;
        bool Paused;
    } rows[] = {
        {100, "press 32", 99, 1, true},           // Space: paused where it stands
        {110, "press 39", 549, 1, true},          // Right: 5 s on
        {120, "press 37", 99, 1, true},           // Left: 5 s back
        {130, "press 34", 2508, 1, true},         // Page Down: 30 s on, no further than the end
        {140, "press 33", 1, 1, true},            // Page Up: 30 s back, no further than the start
        {150, "press 35", 2508, 1, true},         // End
        {160, "press 36", 1, 1, true},            // Home
        {170, "press 190", 2, 1, true},           // '.': a step on
        {180, "press 188", 1, 1, true},           // ',': a step back
        {190, "press 221", 1, 2, true},           // ']': twice as fast
        {200, "press 219", 1, 1, true},           // '[': half as fast
        {210, "press 219", 1, 0.5, true},         //
        {220, "press 219", 1, 0.25, true},        //
        {230, "press 219", 1, 0.25, true},        // no slower than 1/4x
        {240, "click 400 564", 1254, 0.25, true}, // the middle of the timeline
        {250, "pad down dpright", 1704, 0.25, true},
        {260, "pad down dpleft", 1254, 0.25, true},
        {270, "pad down dpup", 1254, 0.5, true},
        {280, "pad down leftshoulder", 1255, 0.5, false}, // a step every other frame
        {300, "press 80", 1264, 0.5, true},               // P, the pad's Start, pauses as well
        {310, "speed 8", 1264, 8, true},
        {320, "pause", 1280, 8, false}, // eight steps a frame, two frames
    };
    std::string script = "5 pad attach\n";
    for (const TRow& row : rows)
    {
        script += std::to_string(row.Frame) + " " + row.Input + "\n";
        const std::string input = row.Input;
        if (input.rfind("pad down ", 0) == 0)
            script += std::to_string(row.Frame + 1) + " pad up " + input.substr(9) + "\n";
        script += std::to_string(row.Frame + 1) + " state\n";
    }
    script += "400 press 27\n420 state\n";
    const TWatch watch = Watch("game-over", script, "keys");
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "frame " << row.Frame << ": " << row.Input);
        ASSERT_EQ(watch.States.count(row.Frame + 1), 1u);
        const nlohmann::json replay = ReplayField(watch.States.at(row.Frame + 1));
        EXPECT_EQ(replay["step"], row.Step);
        EXPECT_EQ(replay["steps"], 2508);
        EXPECT_EQ(replay["speed"], row.Speed);
        EXPECT_EQ(replay["paused"], row.Paused);
    }
    // Escape leaves for the table, and nothing is watched any more.
    ASSERT_EQ(watch.States.count(420), 1u);
    EXPECT_EQ(JsonField(watch.States.at(420), "screen"), "\"scrHighScores\"");
    EXPECT_EQ(JsonField(watch.States.at(420), "replay"), "null");
}

TEST(ReplayViewer, ARecordedPauseIsGoneThroughWithoutBeingShown)
{
    // Three pauses by the key and one by a lost focus, each held for a while in the recorded game.
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(Reference("pauses-and-focus"), replay, error)) << error;
    std::string script;
    for (int frame = 1; frame <= 2600; frame += 1)
        script += std::to_string(frame) + " state\n";
    const TWatch watch = Watch("pauses-and-focus", script, "pauses");
    int skipped = 0;
    int last = 0;
    int endFrame = 0;
    for (const auto& [frame, line] : watch.States)
    {
        SCOPED_TRACE(frame);
        EXPECT_NE(JsonField(line, "screen"), "\"scrPause\"");
        if (JsonField(line, "replay") == "null")
            break;
        const int step = ReplayField(line)["step"];
        if (step - last > 1)
            skipped += step - last - 1;
        last = step;
        if (endFrame == 0 && step >= static_cast<int>(replay.Steps))
            endFrame = frame;
    }
    // The paused steps went by within single frames, so the game reached its end that much sooner.
    EXPECT_GT(skipped, 50);
    ASSERT_GT(endFrame, 0) << "the watch did not reach the game's end";
    EXPECT_EQ(endFrame + skipped, static_cast<int>(replay.Steps));
}
