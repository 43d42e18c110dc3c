/*
 * Starts a program for a test, waits for it within a time limit and returns its exit code and
 * output. The output goes to files in a temporary folder, so a program that writes a lot cannot
 * block on a full pipe while the test only waits.
 */
#include "tests/support/GameProcess.h"

#include "platform/ProcessArguments.h"
#include "tests/support/ReplayProcess.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

TProgramRun RunProgram(std::vector<std::string> argv, const std::string& folder,
                       const TEnvironmentChanges& changes, std::chrono::seconds limit, TErrorOutput error)
{
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        // Split at the first '=', as a value may hold more of them.
        const size_t eq = entry.find('=');
        if (eq != std::string::npos)
            variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes)
    {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables)
        entries.push_back(name + "=" + value);
    // These arrays point into entries and argv, which must stay unchanged until the program is
    // started.
    const std::vector<char*> envp = ArgumentVector(entries);
    const std::vector<char*> args = ArgumentVector(argv);

    const std::filesystem::path work = MakeTempDir("program");
    const std::string outPath = (work / "out.txt").string();
    const std::string errPath = (work / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child carries out the actions in the order added: descriptor 1 must already be the file
    // when 2 is made a copy of it.
    if (error == TErrorOutput::WithOutput)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TProgramRun run;
    pid_t pid = 0;
    // When the start fails, ExitCode keeps its -1.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                run.TimedOut = true;
                kill(pid, SIGKILL);
                // Waits for the killed child so that no zombie stays, and fills status.
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // An end by signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadWholeFile(outPath);
    run.Err = ReadWholeFile(errPath);
    std::filesystem::remove_all(work);
    return run;
}

TGameRun RunGameProcess(const std::string& root, const TEnvironmentChanges& changes,
                        std::chrono::seconds limit)
{
    // The path holds a slash, so PATH is not searched.
    return RunProgram({std::string(DRAVELO_GAME_ROOT) + "/dravelo"}, root, changes, limit);
}
