#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

std::string MakeTempDir(const std::string& tag)
{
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

namespace
{
// Writes the value of one key of the top-level object back as compact JSON text while the
// parser reads the whole line, so numbers keep the digits the harness printed ("6.10").
class TFieldWriter final : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit TFieldWriter(const std::string& name) : Name(name) {}

    bool null() override { return Scalar("null"); }
    bool boolean(bool value) override { return Scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return Scalar(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Scalar(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& text) override { return Scalar(text); }
    bool string(string_t& value) override { return Scalar(Quoted(value)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open('{'); }
    bool end_object() override { return Close('}'); }
    bool start_array(std::size_t) override { return Open('['); }
    bool end_array() override { return Close(']'); }
    bool key(string_t& key) override
    {
        if (Depth == 1 && !Found && !Capturing && key == Name)
            Capturing = true;
        else if (Capturing)
        {
            Separate();
            Text += Quoted(key) + ":";
            AfterKey = true;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        Error = error.what();
        return false;
    }

    std::string Text;
    std::string Error;
    bool Found = false;

private:
    static std::string Quoted(const std::string& text)
    {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    // A comma before every element of a captured container but its first.
    void Separate()
    {
        if (AfterKey)
            AfterKey = false;
        else if (!First.empty())
        {
            if (!First.back())
                Text += ',';
            First.back() = false;
        }
    }
    bool Scalar(const std::string& text)
    {
        if (Capturing)
        {
            Separate();
            Text += text;
            Finish();
        }
        return true;
    }
    bool Open(char bracket)
    {
        ++Depth;
        if (Capturing)
        {
            Separate();
            Text += bracket;
            First.push_back(true);
        }
        return true;
    }
    bool Close(char bracket)
    {
        --Depth;
        if (Capturing)
        {
            Text += bracket;
            First.pop_back();
            Finish();
        }
        return true;
    }
    void Finish()
    {
        if (First.empty())
        {
            Capturing = false;
            Found = true;
        }
    }

    std::string Name;
    int Depth = 0;
    bool Capturing = false;
    bool AfterKey = false;
    std::vector<bool> First;
};
} // namespace

std::string JsonField(const std::string& line, const std::string& name)
{
    TFieldWriter writer(name);
    if (!nlohmann::json::sax_parse(line, &writer))
    {
        ADD_FAILURE() << "malformed state line (" << writer.Error << "): " << line;
        return {};
    }
    return writer.Found ? writer.Text : std::string();
}

bool ReadLineWithin(int fd, std::chrono::milliseconds limit, std::string& line)
{
    line.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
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
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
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
