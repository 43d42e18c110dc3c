/*
 * Keeps a day's best runs as numbered pairs of files, a replay and its ghost. Reading rebuilds the
 * table from whichever files belong to the day and sorts it by score. Keeping a run starts from
 * that table, inserts the run and writes every place anew, while the ghost lookup only reads.
 */
#include "game/TodaysRuns.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
fs::path RunFile(const std::string& folder, int32_t place, const char* extension)
{
    return fs::path(folder) / ("today-" + std::to_string(place) + extension);
}

bool IsOfDay(const TReplay& replay, int32_t day)
{
    return replay.PlayMode == TPlayMode::Daily && replay.Day == static_cast<uint32_t>(day);
}
} // namespace

std::vector<TTodaysRun> ReadTodaysRuns(const std::string& folder, int32_t day)
{
    std::vector<TTodaysRun> runs;
    for (int32_t place = 1; place <= kTodaysRunCount; ++place)
    {
        TTodaysRun run;
        std::string error;
        if (!ReadReplayFile(RunFile(folder, place, ".dvr").string(), run.Replay, error) ||
            !IsOfDay(run.Replay, day))
            continue;
        TGhostPath ghost;
        // A ghost that fails to load or is of another day is left out, but its run still counts.
        if (ReadGhostFile(RunFile(folder, place, ".dvg").string(), ghost, error) && ghost.Day == day)
            run.Ghost = std::move(ghost);
        runs.push_back(std::move(run));
    }
    // An equal score keeps the earlier run above.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const TTodaysRun& a, const TTodaysRun& b)
                     { return a.Replay.Score > b.Replay.Score; });
    return runs;
}

int32_t KeepTodaysRun(const std::string& folder, int32_t day, const TReplay& replay, const TGhostPath& ghost)
{
    std::vector<TTodaysRun> runs = ReadTodaysRuns(folder, day);
    // Only a strictly lower score gives way: 700 against 900, 700 and 500 takes place 3. With five
    // runs and none lower, place is 6 and the files stay untouched.
    const auto at = std::find_if(runs.begin(), runs.end(),
                                 [&](const TTodaysRun& run) { return run.Replay.Score < replay.Score; });
    const auto place = static_cast<int32_t>(at - runs.begin()) + 1;
    if (place > kTodaysRunCount)
        return 0;
    runs.insert(at, {replay, ghost});
    runs.resize(std::min<size_t>(runs.size(), kTodaysRunCount));
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string error;
    for (int32_t i = 1; i <= kTodaysRunCount; ++i)
    {
        // Both files go first, so a run without a ghost can't inherit the old one at its place,
        // and places past the table's end are emptied. The runs kept are already in memory.
        fs::remove(RunFile(folder, i, ".dvr"), ec);
        fs::remove(RunFile(folder, i, ".dvg"), ec);
        if (i > static_cast<int32_t>(runs.size()))
            continue;
        const TTodaysRun& run = runs[static_cast<size_t>(i - 1)];
        WriteReplayFile(RunFile(folder, i, ".dvr").string(), run.Replay, error);
        if (run.Ghost)
            WriteGhostFile(RunFile(folder, i, ".dvg").string(), *run.Ghost, error);
    }
    return place;
}

std::optional<TGhostPath> BestGhostOf(const std::string& folder, int32_t day, const std::string& name)
{
    // Runs come best first, so the first match is the player's highest-scoring run that has a
    // ghost.
    for (TTodaysRun& run : ReadTodaysRuns(folder, day))
        if (run.Replay.Name == name && run.Ghost)
            return std::move(run.Ghost);
    return std::nullopt;
}
