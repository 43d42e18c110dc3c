#include "server/ReplayCheckMain.h"

#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "server/ReplayVerifier.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

namespace
{
// A re-run of two hours of play takes far less; a replay that needs more is refused, and a
// process that reaches it is ended by the system.
constexpr rlim_t kCpuSeconds = 120;

bool ParseClaim(const char* text, int64_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = number;
    return true;
}

} // namespace

std::string DefaultGameRoot()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    // A build keeps the data beside the programs; an installed server finds the game's data where
    // the game's package puts it.
    const auto beside = exe.parent_path();
    if (std::filesystem::exists(beside / "Data", ec))
        return beside.string();
    return (beside / DRAVELO_INSTALLED_DATA_RELATIVE).lexically_normal().string();
}

int RunReplayCheck(int argc, char** argv)
{
    std::string path;
    std::string root = DefaultGameRoot();
    bool hasClaim = false;
    int64_t claim = 0;
    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--claim" && hasValue && ParseClaim(argv[i + 1], claim))
        {
            hasClaim = true;
            ++i;
        }
        else if (arg == "--root" && hasValue)
            root = argv[++i];
        else if (path.empty() && (arg == "-" || !arg.starts_with("--")))
            path = arg;
        else
            path.clear(), i = argc;
    }
    if (path.empty())
    {
        std::fprintf(stderr, "usage: dravelo-scored --check FILE|- [--claim SCORE] [--root DIR]\n");
        return 2;
    }
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    // The re-run needs no screen and no sound.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    TReplay replay;
    TReplayCheck check;
    std::string error;
    if (path == "-")
    {
        // The server hands replays over this way; one byte past the limit is enough to refuse.
        std::string bytes;
        std::istreambuf_iterator<char> in(std::cin), end;
        while (in != end && bytes.size() <= kMaxReplayBytes)
            bytes += *in++;
        if (!DecodeReplay(bytes, replay, error))
            check.Reason = error;
        else
            check = CheckReplay(replay, root);
    }
    else if (!ReadReplayFile(path, replay, error))
        check.Reason = error;
    else
        check = CheckReplay(replay, root);
    if (check.Ok && hasClaim && claim != check.Score)
    {
        check.Ok = false;
        check.Reason = "the replay reaches " + std::to_string(check.Score) + ", not the claimed " +
                       std::to_string(claim);
    }
    std::printf("%s\n", ReplayCheckJson(check).c_str());
    return check.Ok ? 0 : 1;
}
