#include "tests/support/ReplayProcess.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

std::string MakeTempDir(const std::string& tag)
{
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() /
                   ("dravelo-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir);
    return dir.string();
}

std::vector<std::string> TReplayRun::StateLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(Out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.front() == '{')
            lines.push_back(line);
    return lines;
}

TReplayRun RunReplayProcess(std::vector<std::string> args, const std::string& script)
{
    const fs::path work = MakeTempDir("replay");
    if (!script.empty())
    {
        std::ofstream(work / "script.txt") << script;
        args.push_back("--script");
        args.push_back((work / "script.txt").string());
    }
    const std::string exe = std::string(DRAVELO_GAME_ROOT) + "/dravelo-replay";
    std::vector<std::string> argvStrings{exe};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    if (std::find(args.begin(), args.end(), "--root") == args.end())
    {
        argvStrings.push_back("--root");
        argvStrings.push_back(DRAVELO_GAME_ROOT);
    }
    std::vector<char*> argv;
    for (auto& s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string outPath = (work / "out.txt").string();
    const std::string errPath = (work / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    TReplayRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    run.Out = slurp(outPath);
    run.Err = slurp(errPath);
    fs::remove_all(work);
    return run;
}

std::string JsonField(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    size_t i = at + key.size();
    const size_t start = i;
    int depth = 0;
    bool inString = false;
    for (; i < line.size(); ++i)
    {
        const char c = line[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
        {
            if (depth == 0)
                break;
            --depth;
        }
        else if (c == ',' && depth == 0)
            break;
    }
    return line.substr(start, i - start);
}

TFreshRoot::TFreshRoot(const std::string& tag) : Dir(MakeTempDir(tag))
{
    for (const char* name : {"Data", "Sounds", "play.url"})
        fs::create_symlink(fs::path(DRAVELO_GAME_ROOT) / name, fs::path(Dir) / name);
}

TFreshRoot::~TFreshRoot()
{
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
}

std::map<int, std::string> StatesByFrame(const TReplayRun& run)
{
    std::map<int, std::string> states;
    for (const std::string& line : run.StateLines())
        states[std::stoi(JsonField(line, "frame"))] = line;
    return states;
}
