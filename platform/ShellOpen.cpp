#include "platform/ShellOpen.h"

#include "platform/MessageBox.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool Headless()
{
    if (MessageBoxesHeadless())
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}
} // namespace

bool SpawnDetached(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty())
    {
        error = "no program";
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (result != 0)
    {
        error = std::strerror(result);
        return false;
    }
    // Reaped on the side so that no zombie stays behind while the game runs on.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool IsWebAddress(const std::string& address)
{
    const bool http = StartsWithNoCase(address, "http://");
    const bool https = StartsWithNoCase(address, "https://");
    if (!http && !https)
        return false;
    if (address.size() == (http ? 7u : 8u))
        return false;
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

bool OpenWebAddress(const std::string& address)
{
    if (!IsWebAddress(address))
        return false;
    Log().push_back(address);
    if (Headless())
        return true;
    std::string error;
    // A desktop without xdg-open simply opens nothing, as a missing browser would.
    SpawnDetached({"xdg-open", address}, error);
    return true;
}

const std::vector<std::string>& ShellOpenLog()
{
    return Log();
}

void ClearShellOpenLog()
{
    Log().clear();
}
