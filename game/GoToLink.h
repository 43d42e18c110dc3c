#pragma once

#include <optional>
#include <string>

inline constexpr const char* kPlayLinkFileName = "play.url";

// The score server's address ("http://host" or "https://host"); empty while no server is set.
extern std::string ScoreServer;

// The web address an Internet shortcut names: the "URL=" line of its "[InternetShortcut]"
// section. Nothing when the file is missing, unreadable or names no http or https address.
std::optional<std::string> ReadInternetShortcut(const std::string& path);

// Opens the game's page named by "play.url" in the working directory; nothing when the file
// is missing.
void OpenPlayLink();

// Opens the score server's table page; nothing while no server is set.
void OpenScoreTable();
