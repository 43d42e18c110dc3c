/*
 * Runs dravelo-export as a child process, so that a replay becomes a video while the game goes on.
 * Start writes the replay to a temporary file and spawns the exporter with its standard error on a
 * pipe. Poll, meant to be called again and again, drains that pipe into Percent and Failure, and
 * reaps the child once the pipe closes. Child, Pipe and ReplayCopy carry the job between calls,
 * with -1 for no child or no pipe. Stop, run by the destructor, ends whatever is still going.
 */
#include "game/ExportJob.h"

#include "platform/Cp1252.h"
#include "platform/ProcessArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// Standard output of a short command, its last newline taken off; empty when it cannot run.
std::string CommandOutput(std::vector<std::string> args)
{
    int pipeFds[2];
    // Both ends close on exec, so the child keeps only the copy that adddup2 puts on its standard
    // output.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::vector<char*> argv = ArgumentVector(args);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the read below would never see the
    // end of the output.
    close(pipeFds[1]);
    std::string out;
    if (spawned == 0)
    {
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(child, &status, 0);
        // A command that fails or is killed counts as having said nothing, whatever it printed.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            out.clear();
    }
    close(pipeFds[0]);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
} // namespace

TExportJob::~TExportJob()
{
    Stop();
}

std::string TExportJob::VideosFolder()
{
    const std::string named = CommandOutput({"xdg-user-dir", "VIDEOS"});
    const char* home = std::getenv("HOME");
    // xdg-user-dir names the home folder itself when no videos folder is set up.
    if (!named.empty() && fs::path(named).is_absolute() && (!home || fs::path(named) != fs::path(home)))
        return named;
    // An unset or empty HOME leaves /tmp/Videos.
    return (fs::path(home && *home ? home : "/tmp") / "Videos").string();
}

std::string TExportJob::ExporterPath(const std::string& folder)
{
    std::error_code ec;
    // /proc/self/exe links to the running program, so the exporter is found whatever the current
    // folder is.
    const fs::path home =
        folder.empty() ? fs::read_symlink("/proc/self/exe", ec).parent_path() : fs::path(folder);
    const fs::path exporter = home / "dravelo-export";
    if (ec || access(exporter.c_str(), X_OK) != 0)
        return {};
    return exporter.string();
}

std::string TExportJob::VideoName(const std::string& playerName, long long secondsSinceEpoch)
{
    // Letters, digits and dashes only: the name must be a plain file name anywhere.
    std::string name;
    // Other characters are dropped, not replaced: "Ann B." at second 0 gives
    // "dravelo-AnnB-1970-01-01-000000.webm". A name with nothing left becomes "run".
    for (const char c : Cp1252::ToUtf8(playerName))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            name += c;
    const std::time_t when = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &utc);
    return "dravelo-" + (name.empty() ? std::string("run") : name) + "-" + stamp + ".webm";
}

bool TExportJob::Start(const TReplay& replay, const std::string& folder, std::string& error,
                       const std::string& exporterFolder)
{
    // The exporter is looked for first, so nothing is created on disk when it is not installed.
    const std::string exporter = ExporterPath(exporterFolder);
    if (exporter.empty())
    {
        error = "Writing a video needs dravelo-export (the package dravelo-export).";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
    {
        error = "The folder " + folder + " cannot be made: " + ec.message() + ".";
        return false;
    }
    char copy[] = "/tmp/dravelo-export-replay-XXXXXX";
    // mkstemp creates the file and writes its unique name into the array, which must therefore be
    // writable.
    const int copyFd = mkstemp(copy);
    if (copyFd < 0)
    {
        error = std::string("The replay cannot be handed over: ") + std::strerror(errno) + ".";
        return false;
    }
    close(copyFd);
    // Set before the replay is written, so that Stop can remove the file even when a later step
    // fails.
    ReplayCopy = copy;
    if (!WriteReplayFile(ReplayCopy, replay, error))
        return false;
    Output = (fs::path(folder) / VideoName(replay.Name, static_cast<long long>(std::time(nullptr)))).string();

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        error = std::string("The exporter cannot be started: ") + std::strerror(errno) + ".";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<std::string> args{exporter, "--", ReplayCopy, Output};
    const std::vector<char*> argv = ArgumentVector(args);
    const int spawned = posix_spawn(&Child, exporter.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        // A failed spawn leaves the process number unspecified, and Stop would signal it.
        Child = -1;
        error = std::string("The exporter cannot be started: ") + std::strerror(spawned) + ".";
        return false;
    }
    Pipe = pipeFds[0];
    // Poll must not hold up the game when the exporter is silent. The flag touches the reading end
    // only.
    fcntl(Pipe, F_SETFL, fcntl(Pipe, F_GETFL) | O_NONBLOCK);
    return true;
}

void TExportJob::Poll()
{
    if (Finished || Pipe < 0)
        return;
    char buffer[1024];
    ssize_t n = 0;
    bool ended = false;
    // Ends with 0 once the exporter's end is closed, or with -1 when nothing is waiting for now.
    while ((n = read(Pipe, buffer, sizeof buffer)) > 0)
        Pending.append(buffer, static_cast<size_t>(n));
    if (n == 0)
        ended = true;
    // "Exporting NAME: 42 % (0:13 of 0:32)" for each per cent; "dravelo-export: reason" on failure.
    size_t end = 0;
    // Only whole lines are taken; a half-received one waits in Pending for the next Poll.
    while ((end = Pending.find('\n')) != std::string::npos)
    {
        const std::string line = Pending.substr(0, end);
        Pending.erase(0, end + 1);
        // Searched from the back, since the name before it may hold the same characters. In "NAME:
        // 42 % (" the last space before the match stands ahead of 42, and atoi reads from there.
        const size_t percent = line.rfind(" % (");
        if (line.starts_with("Exporting ") && percent != std::string::npos)
        {
            const size_t start = line.rfind(' ', percent - 1);
            Percent = std::atoi(line.c_str() + (start == std::string::npos ? 0 : start + 1));
        }
        else if (line.starts_with("dravelo-export: "))
            Failure = line.substr(16);
    }
    if (!ended)
        return;
    close(Pipe);
    Pipe = -1;
    int status = 0;
    waitpid(Child, &status, 0);
    Child = -1;
    Finished = true;
    // An exporter killed by a signal has not exited normally and counts as failed.
    Succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (Succeeded)
        Percent = 100;
    else if (Failure.empty())
        Failure = "the exporter stopped";
    std::error_code ec;
    fs::remove(ReplayCopy, ec);
}

void TExportJob::Stop()
{
    // The test matters: kill with -1 would signal every process the user may signal.
    if (Child > 0)
    {
        kill(Child, SIGTERM);
        int status = 0;
        // Waiting reaps the child, which would otherwise stay behind as a zombie.
        waitpid(Child, &status, 0);
        Child = -1;
    }
    if (Pipe >= 0)
        close(Pipe);
    Pipe = -1;
    if (!ReplayCopy.empty())
    {
        // Poll may have removed the copy already; with an error code, a missing file does not
        // throw out of the destructor.
        std::error_code ec;
        fs::remove(ReplayCopy, ec);
    }
}
