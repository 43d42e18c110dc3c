#include "server/ReplayVerifier.h"

#include "game/replay/ReplayCheck.h"
#include "game/replay/ReplayFile.h"
#include "platform/Cp1252.h"
#include "platform/ProcessArguments.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace
{
// The working folder a re-run makes lives in one the server makes for it and removes when the
// re-run has ended, however it ended; its name carries the server's process, so a server that
// starts can tell the folders of servers that died (StaleRerunFolders).
struct TRerunFolder
{
    std::string Path;
    TRerunFolder()
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) /
                               (std::string(kRerunFolderPrefix) + std::to_string(getpid()) + "-XXXXXX"))
                                  .string();
        if (mkdtemp(pattern.data()))
            Path = pattern;
    }
    ~TRerunFolder()
    {
        std::error_code ec;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ec);
    }
    TRerunFolder(const TRerunFolder&) = delete;
    TRerunFolder& operator=(const TRerunFolder&) = delete;
};

// The processor time a re-run may spend: a start-up allowance, then so much per step the replay
// names, at most the re-run's own limit. A replay of a few steps cannot keep a worker long.
double CpuAllowanceSeconds(const std::string& replay)
{
    TReplay decoded;
    std::string error;
    const double steps = DecodeReplay(replay, decoded, error) ? decoded.Steps : 0.0;
    return std::min(kRerunStartCpuSeconds + steps * kRerunCpuSecondsPerStep, kRerunMaxCpuSeconds);
}

double CpuSecondsOf(clockid_t clock)
{
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return 0;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

TReplayVerdict Verify(const std::string& executable, const std::string& gameRoot, int wallSeconds,
                      const std::string& replay, int64_t claimedScore, const std::atomic<bool>& cancelled)
{
    TPipe in;
    TPipe out;
    TRerunFolder folder;
    if (!in.Ok() || !out.Ok() || folder.Path.empty())
        return {false, "the server cannot re-run replays now"};
    std::vector<std::string> args = {executable, "--check", "-", "--claim", std::to_string(claimedScore),
                                     "--root",   gameRoot};
    const std::vector<char*> argv = ArgumentVector(args);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("TMPDIR="))
            environment.emplace_back(*variable);
    environment.push_back("TMPDIR=" + folder.Path);
    const std::vector<char*> envp = ArgumentVector(environment);
    // The re-run dies with the server, even when the server is killed; nothing of the server (its
    // sockets, its database) reaches it.
    const pid_t pid = SpawnPipedChild(executable.c_str(), argv.data(), envp.data(), in.Fd[0], out.Fd[1]);
    in.Close(0);
    out.Close(1);
    if (pid < 0)
        return {false, "the server cannot re-run replays now"};
    clockid_t cpuClock{};
    const bool cpuKnown = clock_getcpuclockid(pid, &cpuClock) == 0;
    const double cpuAllowance = CpuAllowanceSeconds(replay);

    // The re-run reads the whole replay before it starts, so this write never waits on its output.
    // A process that died early makes it fail (EPIPE; the server ignores SIGPIPE).
    WriteAllBytes(in.Fd[1], replay);
    in.Close(1);

    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    bool tooLong = false;
    const TChildEnd end =
        AwaitChild(pid, out.Fd[0], 65536,
                   [&](size_t)
                   {
                       const bool inTime = std::chrono::steady_clock::now() < giveUpAt;
                       if (!cancelled && inTime && cpuKnown && CpuSecondsOf(cpuClock) > cpuAllowance)
                           tooLong = true;
                       return cancelled || tooLong || !inTime;
                   });
    const std::string& output = end.Output;
    const bool killed = end.Killed;
    const int status = end.Status;
    if (killed)
        return {false, cancelled && !tooLong ? "the re-run was called off" : "the re-run took too long"};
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

std::vector<std::string> StaleRerunFolders(const std::string& tempDir)
{
    std::vector<std::string> stale;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tempDir, ec))
    {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kRerunFolderPrefix))
            continue;
        // "dravelo-check-PID-XXXXXX": the folders a re-run makes for itself have no process in
        // their name and are left to it.
        const std::string rest = name.substr(std::strlen(kRerunFolderPrefix));
        const size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash)
            continue;
        const long owner = std::strtol(rest.c_str(), nullptr, 10);
        if (owner <= 0 || (kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH))
            stale.push_back(entry.path().string());
    }
    return stale;
}

void RemoveStaleRerunFolders()
{
    std::error_code ec;
    for (const std::string& folder : StaleRerunFolders(std::filesystem::temp_directory_path(ec).string()))
        std::filesystem::remove_all(folder, ec);
}

TReplayVerifier ChildProcessVerifier(std::string executable, std::string gameRoot, int wallSeconds)
{
    return {[executable = std::move(executable), gameRoot = std::move(gameRoot),
             wallSeconds](const std::string& replay, int64_t claimedScore, const std::atomic<bool>& cancelled)
            { return Verify(executable, gameRoot, wallSeconds, replay, claimedScore, cancelled); },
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

std::string ReplayCheckJson(const TReplayCheck& check)
{
    // Strings through the JSON library, which writes UTF-8 as it is; a reason may quote a path the
    // system gave in bytes of its own, and is said with a replacement character, never refused.
    const auto text = [](const std::string& utf8)
    { return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
    // Spaced as the stored reference ends are, which are compared line for line.
    if (!check.Ok)
        return "{\"ok\": false, \"reason\": " + text(check.Reason) + "}";
    return "{\"ok\": true, \"score\": " + std::to_string(check.Score) +
           ", \"level\": " + std::to_string(check.Level) + ", \"kills\": " + std::to_string(check.Kills) +
           ", \"frames\": " + std::to_string(check.Frames) + ", \"digest\": " + std::to_string(check.Digest) +
           ", \"name\": " + text(Cp1252::ToUtf8(check.Name)) + "}";
}
