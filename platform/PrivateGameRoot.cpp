#include "platform/PrivateGameRoot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

TPrivateGameRoot::TPrivateGameRoot(const fs::path& gameRoot, const std::string& tag,
                                   std::initializer_list<const char*> links)
{
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / (tag + "-XXXXXX")).string();
    if (ec || mkdtemp(pattern.data()) == nullptr)
    {
        Failure =
            "cannot make a game root \"" + pattern + "\": " + (ec ? ec.message() : std::strerror(errno));
        return;
    }
    Folder = pattern;
    // A link made from a relative name would point at itself once the root is entered.
    const fs::path from = fs::absolute(gameRoot, ec);
    for (const char* name : links)
    {
        // A link to what the real root lacks (a page shortcut that was never written) is made all
        // the same: the run finds it missing, as it would in the real root.
        fs::create_symlink(from / name, Folder / name, ec);
        if (ec && Failure.empty())
            Failure = "cannot link \"" + (Folder / name).string() + "\": " + ec.message();
    }
}

TPrivateGameRoot::~TPrivateGameRoot()
{
    std::error_code ec;
    if (!EnteredFrom.empty())
        fs::current_path(EnteredFrom, ec);
    if (!Folder.empty())
        fs::remove_all(Folder, ec);
}

bool TPrivateGameRoot::Enter()
{
    if (!Made())
        return false;
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    if (!ec)
        fs::current_path(Folder, ec);
    if (ec)
    {
        Failure = "cannot enter the game root \"" + Folder.string() + "\": " + ec.message();
        return false;
    }
    if (EnteredFrom.empty())
        EnteredFrom = previous;
    return true;
}
