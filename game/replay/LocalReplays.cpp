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

namespace
{
// The first thing that went wrong, in the player's words; later ones add nothing the player can act on.
void KeepFirst(std::string& error, const std::string& what, const std::string& path,
               const std::error_code& ec)
{
    if (error.empty())
        error = what + ": " + path + ": " + ec.message() + ".";
}
} // namespace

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
    // A replay that cannot move with its entry would show beside no entry, which reading it checks;
    // the player is told all the same.
    std::string moves;
    if (!fs::remove(LocalReplayPath(kHighScoreCount), ec) && ec)
        KeepFirst(moves, "A replay of the table could not be dropped", LocalReplayPath(kHighScoreCount), ec);
    for (int32_t from = kHighScoreCount - 1; from >= place; --from)
        if (fs::exists(LocalReplayPath(from), ec))
        {
            fs::rename(LocalReplayPath(from), LocalReplayPath(from + 1), ec);
            if (ec)
                KeepFirst(moves, "A replay of the table could not move with its entry", LocalReplayPath(from),
                          ec);
        }
    // A replay without a step holds no game to watch (and would not be read back).
    if (replay != nullptr && replay->Steps > 0)
    {
        // Written aside and renamed: a full disk leaves no empty or half replay behind.
        std::string reason;
        if (!ReplaceFile(LocalReplayPath(place), EncodeReplay(*replay), reason))
        {
            error =
                "The replay of this game could not be kept: " + LocalReplayPath(place) + ": " + reason + ".";
            return false;
        }
    }
    error = moves;
    return moves.empty();
}

bool DropLocalReplays(std::string& error)
{
    std::error_code ec;
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
        if (!fs::remove(LocalReplayPath(place), ec) && ec)
            KeepFirst(error, "A replay of the cleared table could not be removed", LocalReplayPath(place),
                      ec);
    return error.empty();
}

bool ReadLocalReplay(int32_t place, const THighScoreEntry& entry, TReplay& replay, std::string& error)
{
    const std::string path = LocalReplayPath(place);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return false;
    std::string reason;
    if (!ReadReplayFile(path, replay, reason))
    {
        error =
            "The replay of place " + std::to_string(place) + " is not shown: " + path + ": " + reason + ".";
        return false;
    }
    // A table read from another Config.cfg (or edited) may not match the files: a replay shows
    // only beside its own entry.
    return replay.Name == entry.Name && std::to_string(replay.Score) == entry.ScoreText;
}
