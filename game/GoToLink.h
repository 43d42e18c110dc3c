#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline constexpr const char* kPlayLinkFileName = "play.url";
// One line naming the score server's address; no file, or an empty line, means no server.
inline constexpr const char* kScoreServerFileName = "Server.cfg";

// The score server's address ("http://host" or "https://host"); empty while no server is set.
extern std::string ScoreServer;

// The address the first line of a server setting file names, without a trailing "/". Empty
// when the file is missing or its line is empty or no http or https address.
std::string ReadScoreServer(const std::string& path);

// ScoreServer := the address of "Server.cfg", the user's own or else the data folder's.
void LoadScoreServer();

// The web address an Internet shortcut names: the "URL=" line of its "[InternetShortcut]"
// section. Nothing when the file is missing, unreadable or names no http or https address.
std::optional<std::string> ReadInternetShortcut(const std::string& path);

inline constexpr const char* kNoPlayLinkText = "This copy of the game names no web page to visit.";
inline constexpr const char* kNoScoreServerText =
    "No score server is set, so there are no online scores to view.";

// Whether "play.url" (the user's own or else the data folder's) names a web page to open.
bool PlayLinkNamed();

// Opens the game's page named by "play.url" (the user's own or else the data folder's). False
// when the file is missing or names no web address, or no browser can be started, with the reason for the
// player in Error when one is given.
bool OpenPlayLink(std::string* error = nullptr);

// Opens the score server's table page at the table of the day given (today's road as the game
// takes it; the page shows the day before's and the classic table under it). False while no
// server is set, or when no browser can be started, with the reason as for OpenPlayLink.
bool OpenScoreTable(int32_t day, std::string* error = nullptr);
