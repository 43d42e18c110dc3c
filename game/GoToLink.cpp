/*
 * Finds the web addresses the game can open and hands them to the browser. The play link is read
 * from its shortcut file each time it is checked or opened, while LoadScoreServer keeps the
 * server's address in ScoreServer for OpenScoreTable. Both readers limit how much they read and
 * return only what IsWebAddress accepts.
 */
#include "game/GoToLink.h"

#include "game/race/DayText.h"

#include "platform/GameFolders.h"
#include "platform/ShellOpen.h"

#include <cctype>
#include <fstream>

std::string ScoreServer;

namespace
{
// A shortcut is a few lines; a bigger file is not one, and is not read whole.
constexpr std::streamsize kMaxShortcutSize = 64 * 1024;

std::string TrimLine(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
        ++first;
    return line.substr(first);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

std::optional<std::string> ReadInternetShortcut(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content(static_cast<size_t>(kMaxShortcutSize), '\0');
    in.read(content.data(), kMaxShortcutSize);
    content.resize(static_cast<size_t>(in.gcount()));
    // A full buffer means the file has at least 65536 bytes, so one of exactly that size is
    // refused too.
    if (in.gcount() == kMaxShortcutSize)
        return std::nullopt;

    bool inSection = false;
    size_t start = 0;
    // The last line needs no newline: end then falls on the content's size, and start moves past
    // it, which ends the loop.
    while (start <= content.size())
    {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string line = TrimLine(content.substr(start, end - start));
        start = end + 1;
        // Any other section's header switches inSection off again, so its "URL=" lines are
        // ignored.
        if (!line.empty() && line.front() == '[')
            inSection = EqualsNoCase(line, "[InternetShortcut]");
        else if (inSection && line.size() > 4 && EqualsNoCase(line.substr(0, 4), "URL="))
        {
            // The first such line decides; when it holds no web address, later ones are not tried.
            const std::string url = line.substr(4);
            if (IsWebAddress(url))
                return url;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string ReadScoreServer(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // An address is one short line; a longer first line is not one and is not read whole.
    constexpr size_t kMaxAddressLength = 2048;
    std::string line;
    // The length is tested before each get, so at most 2049 characters are taken: 2048 pass, and
    // the extra one marks the line as too long.
    for (char c = 0; line.size() <= kMaxAddressLength && in.get(c) && c != '\n';)
        line.push_back(c);
    if (line.size() > kMaxAddressLength)
        return {};
    std::string address = TrimLine(line);
    // OpenScoreTable appends a path that starts with "/", so the address must not end in one. The
    // check below sees the address as it will be used.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    if (!IsWebAddress(address))
        return {};
    return address;
}

void LoadScoreServer()
{
    ScoreServer = ReadScoreServer(SettingFilePath(kScoreServerFileName));
}

bool PlayLinkNamed()
{
    return ReadInternetShortcut(SettingFilePath(kPlayLinkFileName)).has_value();
}

bool OpenPlayLink(std::string* error)
{
    if (const auto url = ReadInternetShortcut(SettingFilePath(kPlayLinkFileName)))
        return OpenWebAddress(*url, error);
    if (error)
        *error = kNoPlayLinkText;
    return false;
}

bool OpenScoreTable(int32_t day, std::string* error)
{
    if (!ScoreServer.empty())
        return OpenWebAddress(ScoreServer + "/cgi/version.pl?prg=Dravelo&show&type=0&day=" + DayText(day),
                              error);
    if (error)
        *error = kNoScoreServerText;
    return false;
}
