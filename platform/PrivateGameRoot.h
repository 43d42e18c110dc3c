#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

// A game root of its own for one run, in the temporary folder. It links the named entries of a
// real game root (its data and sounds), so the settings, scores and replays the run writes land
// here and the real root stays as it was. Removed with everything in it when destroyed, after the
// working directory it was entered from is given back.
class TPrivateGameRoot final
{
public:
    // tag names the folder (tag-XXXXXX); links are the entries of gameRoot the new root links.
    explicit TPrivateGameRoot(const std::filesystem::path& gameRoot, const std::string& tag = "dravelo-root",
                              std::initializer_list<const char*> links = {"Data", "Sounds"});
    ~TPrivateGameRoot();
    TPrivateGameRoot(const TPrivateGameRoot&) = delete;
    TPrivateGameRoot& operator=(const TPrivateGameRoot&) = delete;

    // The folder; empty when it could not be made.
    const std::filesystem::path& Dir() const { return Folder; }
    // Why the folder or one of its links could not be made; empty when all is there.
    const std::string& Error() const { return Failure; }
    bool Made() const { return Failure.empty(); }

    // Makes the root the working directory until it is destroyed. False, with the reason in Error,
    // when it was not made or cannot be entered.
    bool Enter();

private:
    std::filesystem::path Folder;
    std::filesystem::path EnteredFrom;
    std::string Failure;
};
