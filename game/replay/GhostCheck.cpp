/*
 * Runs a replay in a second process and turns its answer into a ghost path. CheckGhostReplay
 * decodes the replay and compares its mode and day first, so a mismatch costs no process. It then
 * sends the bytes through one pipe and reads the answer from another. RunGhostCheck is the other
 * end: it reads all its input before it answers, so the parent can finish writing before it starts
 * to read.
 */
#include "game/replay/GhostCheck.h"

#include "game/race/DayText.h"
#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "platform/ProcessArguments.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

extern char** environ;

namespace
{
// A two-hour path is some 7 MB; anything much longer is no ghost.
constexpr size_t kMaxAnswerBytes = 32u << 20;
} // namespace

// An unreadable link gives an empty string, not an exception.
std::string OwnExecutable()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

TGhostCheck CheckGhostReplay(const std::string& executable, const std::string& replayBytes, int32_t day)
{
    TGhostCheck result;
    // What the file says is checked here, cheaply; the re-run then proves it.
    TReplay replay;
    std::string error;
    if (!DecodeReplay(replayBytes, replay, error))
    {
        result.Reason = error;
        return result;
    }
    if (replay.PlayMode != TPlayMode::Daily)
    {
        result.Reason = "the replay is of a classic game, not of today's road";
        return result;
    }
    if (replay.Day != static_cast<uint32_t>(day))
    {
        result.Reason = "the replay is of the road of " + DayText(static_cast<int32_t>(replay.Day)) +
                        ", not of today's (" + DayText(day) + ")";
        return result;
    }
    TPipe in;
    TPipe out;
    if (!in.Ok() || !out.Ok())
    {
        result.Reason = "the replay cannot be checked now";
        return result;
    }
    // Named copies, because argv needs writable char pointers that outlive the spawn call.
    std::string program = executable;
    std::string option = "--check-ghost";
    std::vector<char*> argv = {program.data(), option.data(), nullptr};
    const pid_t pid = SpawnPipedChild(program.c_str(), argv.data(), environ, in.Fd[0], out.Fd[1]);
    // The parent drops the child's ends: a write end left open here would keep the answer from
    // reaching end of file.
    in.Close(0);
    out.Close(1);
    if (pid < 0)
    {
        result.Reason = "the replay cannot be checked now";
        return result;
    }
    // A write to a child that died early fails (EPIPE) rather than killing the game.
    struct sigaction ignore
    {
    };
    struct sigaction previous
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    WriteAllBytes(in.Fd[1], replayBytes);
    // RunGhostCheck reads until end of file, which comes only with this close.
    in.Close(1);
    sigaction(SIGPIPE, &previous, nullptr);

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(kGhostCheckSeconds);
    const TChildEnd end = AwaitChild(
        pid, out.Fd[0], kMaxAnswerBytes + 1,
        [&](size_t held) { return std::chrono::steady_clock::now() >= giveUpAt || held > kMaxAnswerBytes; });
    const std::string& answer = end.Output;
    const bool killed = end.Killed;
    const int status = end.Status;
    const size_t line = answer.find('\n');
    // Exit code 1 alone is not a failed run here: it comes with an ERROR line, whose reason is
    // passed on below.
    if (killed || WIFSIGNALED(status) || line == std::string::npos)
    {
        result.Reason = killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
                            ? "the replay's re-run took too long"
                            : "the replay's re-run failed";
        return result;
    }
    if (answer.starts_with("ERROR "))
    {
        // For "ERROR no game\n" the newline is at 13, so 7 characters from index 6 give "no game".
        result.Reason = answer.substr(6, line - 6);
        return result;
    }
    TGhostPath path;
    // Only the first newline splits the answer; the path's bytes after it may hold more.
    if (answer.substr(0, line) != "OK" || !DecodeGhostPath(answer.substr(line + 1), path, error) ||
        path.Day != day)
    {
        result.Reason = "the replay's re-run failed";
        return result;
    }
    result.Ghost = std::move(path);
    return result;
}

int RunGhostCheck(const std::string& gameRoot)
{
    // As the server's check: a replay that loops the game's logic costs this process only.
    const rlimit cpu{static_cast<rlim_t>(kGhostCheckSeconds), static_cast<rlim_t>(kGhostCheckSeconds + 5)};
    // After 120 processor seconds SIGXCPU ends the process, which the parent reports as taking too
    // long; 125 is the hard limit.
    setrlimit(RLIMIT_CPU, &cpu);
    std::string bytes;
    char buffer[65536];
    // Input over the limit stops the loop at most one buffer past it.
    while (bytes.size() <= kMaxReplayBytes)
    {
        const ssize_t got = read(0, buffer, sizeof buffer);
        // A read interrupted by a signal has lost nothing and is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    TReplay replay;
    std::string error;
    std::string answer;
    if (!DecodeReplay(bytes, replay, error))
        answer = "ERROR " + error + "\n";
    else
    {
        const TReplayCheck check = CheckReplay(replay, gameRoot, true);
        if (!check.Ok)
            answer = "ERROR " + check.Reason + "\n";
        else if (!check.Ghost)
            answer = "ERROR the replay's game rode no race\n";
        else
            answer = "OK\n" + EncodeGhostPath(*check.Ghost);
    }
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
    return answer.starts_with("OK") ? 0 : 1;
}
