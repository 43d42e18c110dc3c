#pragma once

#include <filesystem>
#include <string>

// Where the game reads its data and where it keeps what it writes. An installed game reads
// a shared, read-only data folder and writes into the user's own folder; a game root made
// by a build is both at once.
struct TGameFolders
{
    std::filesystem::path Data;
    std::filesystem::path User;
};

// What start-up knows about its surroundings; passed in whole so the choice can be tested.
struct TGameFolderClues
{
    std::filesystem::path Executable;
    std::filesystem::path WorkingDirectory;
    // Where the data lies relative to the executable's folder once installed.
    std::filesystem::path InstalledDataRelative;
    std::string DataDirVariable; // DRAVELO_DATA_DIR
    std::string XdgConfigHome;   // XDG_CONFIG_HOME
    std::string Home;            // HOME
    bool WorkingDirectoryWritable = true;
};

// The folders a game started with these clues uses: DRAVELO_DATA_DIR, else the installed
// data folder beside the executable, else the working directory as a game root, used in
// place while it is writable. The user folder of an installed game is dravelo under the XDG
// configuration folder. Empty User (with the reason in error) when no user folder can be named.
TGameFolders ChooseGameFolders(const TGameFolderClues& clues, std::string& error);

// The clues of this process: /proc/self/exe, the working directory and the environment.
TGameFolderClues CurrentGameFolderClues(const std::filesystem::path& installedDataRelative);

// Makes the folders the process's own: the data folder becomes the working directory (the
// game reads its data by relative names) and the user folder is created. False with the
// reason when either fails.
bool UseGameFolders(const TGameFolders& folders, std::string& error);

// Back to the start: both folders are the working directory again.
void ForgetGameFolders();

// The folder replays, settings and other files the game writes go to; empty (the working
// directory) until UseGameFolders ran, which is how the harness and the tests run.
const std::filesystem::path& UserFolder();

// A file the game writes, in the user folder.
std::string UserFilePath(const std::string& name);

// A setting file the player may override: the user folder's copy when there is one, else the
// data folder's.
std::string SettingFilePath(const std::string& name);
