#include "server/ReplayVerifier.h"

#include "platform/ProcessArguments.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct TPipe
{
    int Fd[2] = {-1, -1};
    TPipe() { [[maybe_unused]] const int ignored = pipe2(Fd, O_CLOEXEC); }
    ~TPipe()
    {
        Close(0);
        Close(1);
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void Close(int end)
    {
        if (Fd[end] >= 0)
            close(Fd[end]);
        Fd[end] = -1;
    }
    bool Ok() const { return Fd[0] >= 0 && Fd[1] >= 0; }
};

TReplayVerdict Verify(const std::string& executable, const std::string& gameRoot, int wallSeconds,
                      const std::string& replay, int64_t claimedScore, const std::atomic<bool>& stopping)
{
    TPipe in;
    TPipe out;
    if (!in.Ok() || !out.Ok())
        return {false, "the server cannot re-run replays now"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.Fd[1], 1);
    // Nothing of the server (its sockets, its database) reaches the re-run.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> args = {executable, "--check", "-", "--claim", std::to_string(claimedScore),
                                     "--root",   gameRoot};
    const std::vector<char*> argv = ArgumentVector(args);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    in.Close(0);
    out.Close(1);
    if (spawned != 0)
        return {false, "the server cannot re-run replays now"};

    // The re-run reads the whole replay before it starts, so this write never waits on its output.
    // A process that died early makes it fail (EPIPE; the server ignores SIGPIPE).
    for (size_t sent = 0; sent < replay.size();)
    {
        const ssize_t put = write(in.Fd[1], replay.data() + sent, replay.size() - sent);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        sent += static_cast<size_t>(put);
    }
    in.Close(1);

    std::string output;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    bool killed = false;
    while (true)
    {
        if (!killed && (stopping || std::chrono::steady_clock::now() >= giveUpAt))
        {
            kill(pid, SIGKILL);
            killed = true;
        }
        pollfd readable{out.Fd[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(out.Fd[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (output.size() < 65536)
            output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (killed)
        return {false, stopping ? "the server is stopping" : "the re-run took too long"};
    if (WIFSIGNALED(status))
        return {false, WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL ? "the re-run took too long"
                                                                                  : "the re-run failed"};
    const nlohmann::json verdict = nlohmann::json::parse(output, nullptr, false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && verdict.is_object() && verdict.value("ok", false))
        return {true, {}};
    if (verdict.is_object() && verdict.contains("reason") && verdict["reason"].is_string())
        return {false, verdict["reason"].get<std::string>()};
    return {false, "the re-run failed"};
}
} // namespace

TReplayVerifier ChildProcessVerifier(std::string executable, std::string gameRoot, int wallSeconds)
{
    return {[executable = std::move(executable), gameRoot = std::move(gameRoot),
             wallSeconds](const std::string& replay, int64_t claimedScore, const std::atomic<bool>& stopping)
            { return Verify(executable, gameRoot, wallSeconds, replay, claimedScore, stopping); },
            true};
}

TReplayVerifier RecordedResultVerifier()
{
    // The service has already decoded the replay and matched its recorded score to the claim.
    return {[](const std::string&, int64_t, const std::atomic<bool>&) {
                return TReplayVerdict{true, {}};
            },
            false};
}
