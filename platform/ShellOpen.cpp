/*
 * Checks a web address and passes it to the desktop's browser. OpenWebAddress refuses bad
 * addresses, records good ones, stops there in headless mode, and otherwise looks for xdg-open
 * before it calls SDL. The log is a static shared by the functions here.
 */
#include "platform/ShellOpen.h"

#include "platform/MessageBox.h"

#include <SDL.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace
{
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Only the text is lowered, so the prefix must be given in lower case.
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
    // The environment is asked as well, so a run on a screenless driver starts no browser even if
    // the message boxes were not set headless.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
}
} // namespace

// Tries the PATH entries in order: "/usr/bin::/bin" gives /usr/bin, the current folder and /bin.
// An unset PATH counts as one empty entry. The last entry has no colon after it and is tried
// before the loop ends.
bool WebBrowserAvailable()
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true)
    {
        const size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty entry is the current folder, as for the shell.
        const std::string program = (dir.empty() ? std::string(".") : dir) + "/xdg-open";
        if (access(program.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

bool IsWebAddress(const std::string& address)
{
    const bool http = StartsWithNoCase(address, "http://");
    const bool https = StartsWithNoCase(address, "https://");
    if (!http && !https)
        return false;
    if (address.size() == (http ? 7u : 8u))
        return false;
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, are not taken for control characters.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

bool OpenWebAddress(const std::string& address, std::string* error)
{
    auto fail = [error](const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    };
    if (!IsWebAddress(address))
        return fail("\"" + address + "\" is not a web address.");
    // Recorded before the browser is looked for, so the log also holds addresses that then failed
    // to open.
    Log().push_back(address);
    if (Headless())
        return true;
    // SDL starts xdg-open behind a process of its own and cannot tell that the program is
    // missing; look for it first, so the player hears why nothing opens.
    if (!WebBrowserAvailable())
        return fail("No web browser can be started: the program xdg-open was not found.");
    if (SDL_OpenURL(address.c_str()) != 0)
        return fail(std::string("No web browser can be started: ") + SDL_GetError());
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
