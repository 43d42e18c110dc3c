#include "game/replay/LocalReplays.h"

#include "platform/GameFolders.h"
#include "platform/SafeFiles.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string LocalReplaysFolder()
{
    return UserFilePath(kReplaysFolder);
}

std::string LocalReplayPath(int32_t place)
{
    return UserFilePath(std::string(kReplaysFolder) + "/" + std::to_string(place) + ".dvr");
}

bool KeepReplayAtPlace(int32_t place, const TReplay* replay, std::string& error)
{
    if (place < 1 || place > kHighScoreCount)
        return true;
    const std::string folder = LocalReplaysFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
    {
        error = "The replay of this game could not be kept: " + folder + " " +
                (fs::exists(folder) ? std::string("is a file, not a folder")
                                    : "cannot be made: " + ec.message()) +
                ".";
        return false;
    }
    fs::remove(LocalReplayPath(kHighScoreCount), ec);
    for (int32_t from = kHighScoreCount - 1; from >= place; --from)
        if (fs::exists(LocalReplayPath(from), ec))
            fs::rename(LocalReplayPath(from), LocalReplayPath(from + 1), ec);
    if (replay == nullptr)
        return true;
    // Written aside and renamed: a full disk leaves no empty or half replay behind.
    std::string reason;
    if (!ReplaceFile(LocalReplayPath(place), EncodeReplay(*replay), reason))
    {
        error = "The replay of this game could not be kept: " + LocalReplayPath(place) + ": " + reason + ".";
        return false;
    }
    return true;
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
