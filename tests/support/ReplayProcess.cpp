/*
 * Runs the replay harness as a child process and turns what it printed into values that tests can
 * compare. RunReplayProcess keeps the script and both output streams in a temporary folder, waits
 * for the child, loads the streams into a TReplayRun and deletes the folder. StatesByFrame then
 * uses StateLines to pick out the JSON lines and JsonField to cut the frame number from each. The
 * remaining functions build scripts, make folders and game roots, or read files and pipes.
 */
#include "tests/support/ReplayProcess.h"

#include "platform/ProcessArguments.h"
#include "platform/SafeFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

std::string ReadWholeFile(const std::filesystem::path& file)
{
    std::string bytes;
    std::string error;
    ReadRegularFile(file.string(), std::string().max_size() - 1, bytes, error);
    return bytes;
}

std::string MakeTempDir(const std::string& tag)
{
    // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards holds
    // the folder's path.
    std::string pattern = (fs::temp_directory_path() / ("dravelo-" + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "cannot make a temporary folder " << pattern << ": " << std::strerror(errno);
        return {};
    }
    return pattern;
}

std::vector<std::string> TReplayRun::StateLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(Out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.front() == '{')
        {
            // ADD_FAILURE marks the test as failed but does not return, so a malformed line is
            // still handed on.
            if (!nlohmann::json::accept(line))
                ADD_FAILURE() << "malformed state line: " << line;
            lines.push_back(line);
        }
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
    // A --root from the caller replaces the default one, while the program itself still comes from
    // DRAVELO_GAME_ROOT.
    if (std::find(args.begin(), args.end(), "--root") == args.end())
    {
        argvStrings.push_back("--root");
        argvStrings.push_back(DRAVELO_GAME_ROOT);
    }
    const std::vector<char*> argv = ArgumentVector(argvStrings);

    // The output goes to files, not pipes, so the child cannot block on a full pipe while the
    // parent does nothing but wait.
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
        rusage usage{};
        // wait4 gives the usage of this one child; getrusage would give the largest of all
        // children waited for so far.
        wait4(pid, &status, 0, &usage);
        run.PeakRssKb = usage.ru_maxrss;
        // A death by signal is reported the way shells do it: SIGSEGV, 11, gives 139. When the
        // spawn fails, ExitCode keeps its initial -1.
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadWholeFile(outPath);
    run.Err = ReadWholeFile(errPath);
    fs::remove_all(work);
    return run;
}

namespace
{
// Where the value that starts at from ends: at the comma or closing bracket of its container.
size_t ValueEnd(const std::string& line, size_t from)
{
    // Brackets and commas inside strings do not count, and a backslash skips the character after
    // it. From the 1 of 10,"b":2} the scan stops at the comma. For [1,2]} the first bracket raises
    // depth to 1, so the inner comma is passed, and the last } is met at depth 0 and ends the
    // value.
    int depth = 0;
    bool inString = false;
    size_t i = from;
    for (; i < line.size(); ++i)
    {
        const char c = line[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && depth-- == 0)
            break;
        else if (c == ',' && depth == 0)
            break;
    }
    while (i > from && std::isspace(static_cast<unsigned char>(line[i - 1])))
        --i;
    return i;
}
} // namespace

std::string JsonField(const std::string& line, const std::string& name)
{
    if (!nlohmann::json::accept(line))
    {
        ADD_FAILURE() << "malformed state line: " << line;
        return {};
    }
    // A valid line: walk the members of the top-level object only and give the value's own text.
    int depth = 0;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        else if (c == '"')
        {
            size_t end = i + 1;
            // This needs no bound, because the line was accepted as JSON and its strings are
            // closed. An escape counts as two characters, so an escaped quote does not end the
            // string.
            while (line[end] != '"')
                end += line[end] == '\\' ? 2 : 1;
            const std::string token = line.substr(i, end + 1 - i);
            size_t next = end + 1;
            while (next < line.size() && std::isspace(static_cast<unsigned char>(line[next])))
                ++next;
            // Goes on behind the closing quote, so brackets inside a string never change depth.
            i = end;
            // Only a string at depth 1 with a colon after it is a key of the outer object; string
            // values and nested keys are passed over.
            if (depth != 1 || next >= line.size() || line[next] != ':')
                continue;
            // Parsing the token resolves its escapes, so a key written with them still matches
            // name.
            if (nlohmann::json::parse(token).get<std::string>() != name)
                continue;
            size_t value = next + 1;
            while (value < line.size() && std::isspace(static_cast<unsigned char>(line[value])))
                ++value;
            return line.substr(value, ValueEnd(line, value) - value);
        }
    }
    return {};
}

bool ReadLineWithin(int fd, std::chrono::milliseconds limit, std::string& line)
{
    line.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // Worked out anew in each round, so neither slow bytes nor interrupted calls extend the
        // limit as a whole.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char c = 0;
        // One byte at a time, so that nothing behind the newline is taken and a later call can go
        // on from there.
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // Input that ends without a newline counts as a failure, though line keeps what came.
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

// Root is declared before Dir and so is built first; Dir's initialiser relies on that.
TFreshRoot::TFreshRoot(const std::string& tag)
    : Root(DRAVELO_GAME_ROOT, "dravelo-" + tag, {"Data", "Sounds", "play.url"}), Dir(Root.Dir().string())
{
    EXPECT_TRUE(Root.Made()) << Root.Error();
}

std::map<int, std::string> StatesByFrame(const TReplayRun& run)
{
    std::map<int, std::string> states;
    // Of two lines for one frame the later one stays. A line without a frame field makes std::stoi
    // throw.
    for (const std::string& line : run.StateLines())
        states[std::stoi(JsonField(line, "frame"))] = line;
    return states;
}

std::string StatesScript(int from, int to, int every)
{
    std::string script;
    // From 10 to 30 every 10 asks at 10, 20 and 30. A step of 0 would never end.
    for (int frame = from; frame <= to; frame += every)
        script += std::to_string(frame) + " state\n";
    return script;
}

std::string InFrameOrder(const std::string& script)
{
    std::vector<std::pair<long, std::string>> lines;
    std::istringstream in(script);
    // std::stol takes the leading number and ignores the rest, so "455 text Ann" sorts under 455.
    // A line without one, even an empty line, throws.
    for (std::string line; std::getline(in, line);)
        lines.emplace_back(std::stol(line), line);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string ordered;
    for (const auto& [frame, line] : lines)
        ordered += line + "\n";
    return ordered;
}
