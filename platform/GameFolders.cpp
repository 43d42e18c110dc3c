/*
 * Chooses a data folder and a user folder from a set of clues, then applies the choice to the
 * process. The choice itself reads the clues and the file system but changes nothing;
 * UseGameFolders changes the working directory and stores the user folder. The path functions at
 * the end build on that stored folder, so their answers depend on whether it has run.
 */
#include "platform/GameFolders.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Set once at start-up by UseGameFolders; a path relative to the working directory until then.
fs::path TheUserFolder;

bool HoldsGameData(const fs::path& folder)
{
    std::error_code ec;
    // With the error code passed in, a missing or unreadable folder counts as false instead of
    // throwing.
    return fs::is_directory(folder / "Data", ec) && fs::is_directory(folder / "Sounds", ec);
}

fs::path XdgUserFolder(const TGameFolderClues& clues, std::string& error)
{
    // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base directory rules ask.
    if (!clues.XdgConfigHome.empty() && fs::path(clues.XdgConfigHome).is_absolute())
        return fs::path(clues.XdgConfigHome) / "dravelo";
    if (!clues.Home.empty() && fs::path(clues.Home).is_absolute())
        return fs::path(clues.Home) / ".config" / "dravelo";
    error = "neither XDG_CONFIG_HOME nor HOME names a folder for the settings";
    return {};
}
} // namespace

TGameFolders ChooseGameFolders(const TGameFolderClues& clues, std::string& error)
{
    // Joining keeps an absolute variable as it is and places a relative one under the working
    // directory. The folder's contents are not checked here.
    if (!clues.DataDirVariable.empty())
        return {clues.WorkingDirectory / clues.DataDirVariable, XdgUserFolder(clues, error)};
    if (!clues.Executable.empty() && !clues.InstalledDataRelative.empty())
    {
        const fs::path installed = clues.Executable.parent_path() / clues.InstalledDataRelative;
        if (HoldsGameData(installed))
            return {installed.lexically_normal(), XdgUserFolder(clues, error)};
    }
    if (clues.WorkingDirectoryWritable)
        return {clues.WorkingDirectory, clues.WorkingDirectory};
    return {clues.WorkingDirectory, XdgUserFolder(clues, error)};
}

TGameFolderClues CurrentGameFolderClues(const fs::path& installedDataRelative)
{
    auto variable = [](const char* name)
    {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    TGameFolderClues clues;
    std::error_code ec;
    // If the link cannot be read the path stays empty, and ChooseGameFolders then skips the
    // installed folder.
    clues.Executable = fs::read_symlink("/proc/self/exe", ec);
    clues.WorkingDirectory = fs::current_path(ec);
    clues.InstalledDataRelative = installedDataRelative;
    clues.DataDirVariable = variable("DRAVELO_DATA_DIR");
    clues.XdgConfigHome = variable("XDG_CONFIG_HOME");
    clues.Home = variable("HOME");
    clues.WorkingDirectoryWritable = access(clues.WorkingDirectory.c_str(), W_OK) == 0;
    return clues;
}

bool UseGameFolders(const TGameFolders& folders, std::string& error)
{
    std::error_code ec;
    // Comes first, so a relative user folder is created and made absolute against the data folder.
    fs::current_path(folders.Data, ec);
    if (ec)
    {
        error = "cannot use the data folder " + folders.Data.string() + ": " + ec.message();
        return false;
    }
    fs::create_directories(folders.User, ec);
    if (ec || !fs::is_directory(folders.User))
    {
        error = "cannot create the settings folder " + folders.User.string() + ": " + ec.message();
        return false;
    }
    // Stored as absolute, so a later change of working directory does not move it.
    TheUserFolder = fs::absolute(folders.User);
    return true;
}

void ForgetGameFolders()
{
    TheUserFolder.clear();
}

const fs::path& UserFolder()
{
    return TheUserFolder;
}

std::string UserFilePath(const std::string& name)
{
    // While the stored folder is empty, joining gives just the name, relative to the working
    // directory.
    return (TheUserFolder / name).string();
}

std::string SettingFilePath(const std::string& name)
{
    const fs::path own = TheUserFolder / name;
    std::error_code ec;
    if (!TheUserFolder.empty() && fs::exists(own, ec))
        return own.string();
    // The bare name resolves against the working directory, which is the data folder once
    // UseGameFolders has succeeded.
    return name;
}
