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
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string Reference(const std::string& name)
{
    return std::string(DRAVELO_TEST_DATA) + "/replays/" + name + ".dvr";
}

// A watch through the harness: its state lines by frame and the folder of its pictures (removed
// with it).
struct TWatch
{
    TReplayRun Run;
    std::map<int, std::string> States;
    fs::path Shots;

    TWatch() = default;
    TWatch(const TWatch&) = delete;
    TWatch& operator=(const TWatch&) = delete;
    ~TWatch()
    {
        std::error_code ec;
        if (!Shots.empty())
            fs::remove_all(Shots, ec);
    }
};

std::unique_ptr<TWatch> Watch(const std::string& replay, const std::string& script, const std::string& tag)
{
    auto watch = std::make_unique<TWatch>();
    TFreshRoot root("viewer-" + tag);
    watch->Shots = MakeTempDir("viewer-shots-" + tag);
    watch->Run = RunReplayProcess(
        {"--root", root.Dir, "--watch", Reference(replay), "--shots", watch->Shots.string()}, script);
    EXPECT_EQ(watch->Run.ExitCode, 0) << watch->Run.Err;
    watch->States = StatesByFrame(watch->Run);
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

int ReplaySteps(const std::string& name)
{
    TReplay replay;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(Reference(name), replay, error)) << error;
    return static_cast<int>(replay.Steps);
}

// Watches the replay straight at 1x up to the step before, pauses and steps once with '.'; in
// another watch pauses at once and seeks to the step (first near the end, when backwards): both
// show the same state and the same picture. Gives the state line shown.
std::string ExpectSeekShowsTheWatchedStep(const std::string& name, int step, bool backwards)
{
    SCOPED_TRACE(testing::Message() << name << " at step " << step << (backwards ? ", seeking back" : ""));
    const int steps = ReplaySteps(name);
    const auto straightWatch =
        Watch(name,
              std::to_string(step) + " pause\n" + std::to_string(step + 1) + " press 190\n" +
                  std::to_string(step + 1) + " state\n" + std::to_string(step + 1) + " shot s\n",
              "straight");
    std::string seeks = "5 pause\n";
    if (backwards)
        seeks += "10 seek " + std::to_string(steps - 50) + "\n20 state\n";
    seeks += "30 seek " + std::to_string(step) + "\n30 state\n30 shot s\n";
    const auto soughtWatch = Watch(name, seeks, "sought");
    const TWatch& straight = *straightWatch;
    const TWatch& sought = *soughtWatch;
    if (straight.States.count(step + 1) != 1 || sought.States.count(30) != 1)
    {
        ADD_FAILURE() << "a state line is missing";
        return {};
    }
    const std::string& watched = straight.States.at(step + 1);
    const std::string& reached = sought.States.at(30);
    EXPECT_EQ(ReplayField(watched)["step"], step) << watched;
    if (backwards)
    {
        EXPECT_EQ(ReplayField(sought.States.at(20))["step"], steps - 50);
    }
    EXPECT_EQ(Shown(reached), Shown(watched));
    const TRgbaImage a = Picture(straight.Shots / "s.png");
    const TRgbaImage b = Picture(sought.Shots / "s.png");
    EXPECT_FALSE(a.Empty());
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    size_t differing = 0;
    for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i)
        differing += a.Pixels[i] != b.Pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels differ between the watched and the sought frame";
    return watched;
}
} // namespace

TEST(ReplayViewer, ASeekShowsTheStateAndThePictureOfAStraightWatchAtThatStep)
{
    // The short game over: the countdown, the race, the bike's falls, the game-over screen; seeks
    // forward from the start and back from near the end.
    const int steps = ReplaySteps("game-over");
    const struct
    {
        int Step;
        bool Backwards;
    } cases[] = {{2, false}, {350, false}, {1210, true}, {1990, false}, {2200, true}, {steps, true}};
    for (const auto& c : cases)
        ExpectSeekShowsTheWatchedStep("game-over", c.Step, c.Backwards);
}

TEST(ReplayViewer, ASeekIntoALaterLevelShowsWhatAStraightWatchShows)
{
    // The autopilot's ride through four levels: a seek there begins again at its level's start.
    const int steps = ReplaySteps("levels");
    const struct
    {
        double Share;
        bool Backwards;
    } cases[] = {{0.3, true}, {0.6, false}, {0.97, true}};
    int laterLevels = 0;
    for (const auto& c : cases)
    {
        const std::string shown =
            ExpectSeekShowsTheWatchedStep("levels", static_cast<int>(c.Share * steps), c.Backwards);
        laterLevels += !shown.empty() && JsonField(shown, "level") != "1";
    }
    EXPECT_EQ(laterLevels, 3) << "the steps are not in later levels";
}

TEST(ReplayViewer, TheKeysAndThePadPauseSeekStepAndChangeTheSpeed)
{
    TReplay replay;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(Reference("game-over"), replay, error)) << error;
    const int steps = static_cast<int>(replay.Steps);
    // The middle of the timeline, where the click below lands.
    const int middle = (steps + 1) / 2;
    // Paused after step 99, then one control a line; the state a frame later.
    struct TRow
    {
        int Frame;
        const char* Input;
        int Step;
        double Speed;
        bool Paused;
    };
    const std::vector<TRow> rows = {
        {100, "press 32", 99, 1, true},          // Space: paused where it stands
        {110, "press 39", 549, 1, true},         // Right: 5 s on
        {120, "press 34", steps, 1, true},       // Page Down: 30 s on, no further than the end
        {130, "press 37", steps - 450, 1, true}, // Left: 5 s back
        {140, "press 33", 1, 1, true},           // Page Up: 30 s back, no further than the start
        {150, "press 35", steps, 1, true},       // End
        {160, "press 36", 1, 1, true},           // Home
        {170, "press 190", 2, 1, true},          // '.': a step on
        {180, "press 188", 1, 1, true},          // ',': a step back
        {190, "press 221", 1, 2, true},          // ']': twice as fast
        {200, "press 219", 1, 1, true},          // '[': half as fast
        {210, "press 219", 1, 0.5, true},        //
        {220, "press 219", 1, 0.25, true},       //
        {230, "press 219", 1, 0.25, true},       // no slower than 1/4x
        {240, "click 400 564", middle, 0.25, true},
        {250, "pad down dpright", middle + 450, 0.25, true},
        {260, "pad down dpleft", middle, 0.25, true},
        {270, "pad down dpup", middle, 0.5, true},
        {280, "pad down leftshoulder", middle + 1, 0.5, false}, // a step every other frame
        {300, "press 80", middle + 10, 0.5, true},              // P, the pad's Start, pauses as well
        {310, "speed 8", middle + 10, 8, true},
        {320, "pause", middle + 26, 8, false}, // eight steps a frame, two frames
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
    const auto keys = Watch("game-over", script, "keys");
    const TWatch& watch = *keys;
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "frame " << row.Frame << ": " << row.Input);
        ASSERT_EQ(watch.States.count(row.Frame + 1), 1u);
        const nlohmann::json shown = ReplayField(watch.States.at(row.Frame + 1));
        EXPECT_EQ(shown["step"], row.Step);
        EXPECT_EQ(shown["steps"], steps);
        EXPECT_EQ(shown["speed"], row.Speed);
        EXPECT_EQ(shown["paused"], row.Paused);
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
    for (int frame = 1; frame <= static_cast<int>(replay.Steps) + 100; frame += 1)
        script += std::to_string(frame) + " state\n";
    const auto pauses = Watch("pauses-and-focus", script, "pauses");
    const TWatch& watch = *pauses;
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
