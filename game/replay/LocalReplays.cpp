#include "game/replay/LocalReplays.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string LocalReplayPath(int32_t place)
{
    return std::string(kReplaysFolder) + "/" + std::to_string(place) + ".dvr";
}

void KeepReplayAtPlace(int32_t place, const TReplay* replay)
{
    if (place < 1 || place > kHighScoreCount)
        return;
    std::error_code ec;
    fs::create_directories(kReplaysFolder, ec);
    fs::remove(LocalReplayPath(kHighScoreCount), ec);
    for (int32_t from = kHighScoreCount - 1; from >= place; --from)
        if (fs::exists(LocalReplayPath(from), ec))
            fs::rename(LocalReplayPath(from), LocalReplayPath(from + 1), ec);
    std::string error;
    if (replay != nullptr)
        WriteReplayFile(LocalReplayPath(place), *replay, error);
}

void DropLocalReplays()
{
    std::error_code ec;
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
        fs::remove(LocalReplayPath(place), ec);
}

bool ReadLocalReplay(int32_t place, const THighScoreEntry& entry, TReplay& replay)
{
    std::string error;
    // A table read from another Config.cfg (or edited) may not match the files: a replay shows
    // only beside its own entry.
    return ReadReplayFile(LocalReplayPath(place), replay, error) && replay.Name == entry.Name &&
           std::to_string(replay.Score) == entry.ScoreText;
}
