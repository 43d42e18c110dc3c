// The manual pages as man shows them: well-formed, and naming every option the programs' own
// --help names (read from the programs themselves, so an option added later is checked too).
#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{
// An option ends at the first character that is neither a lower-case letter nor a hyphen, so
// "--limit N" and "--limit=N" both give "--limit". The set folds an option which the help names
// several times into one entry.
std::set<std::string> OptionsIn(const std::string& help)
{
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    // The iterator keeps a pointer to the expression, so that has to be a named object outliving
    // the loop. A default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// "--token-life" as a page writes it: "\-\-token\-life".
std::string InRoff(const std::string& option)
{
    std::string text;
    for (const char c : option)
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    return text;
}
} // namespace

TEST(ManualPages, EachPageIsCleanAndNamesEveryOptionOfItsProgramsHelp)
{
    const struct
    {
        const char* Program;
        const char* Page;
    } pages[] = {{"dravelo", "packaging/dravelo.6"},
                 {"dravelo-scored", "packaging/dravelo-scored.8"},
                 {"dravelo-export", "packaging/dravelo-export.6"}};
    for (const auto& p : pages)
    {
        SCOPED_TRACE(p.Page);
        const std::string page = std::string(DRAVELO_SOURCE_DIR) + "/" + p.Page;
        // With -z groff formats the page but prints nothing of it, and -ww turns on all its
        // warnings. Whatever arrives in Out is therefore a complaint about the page.
        const TProgramRun groff = RunProgram({"groff", "-ww", "-z", "-man", page}, ".", {},
                                             std::chrono::seconds(60), TErrorOutput::WithOutput);
        EXPECT_EQ(groff.ExitCode, 0) << groff.Out;
        EXPECT_EQ(groff.Out, "") << "groff warns";

        const TProgramRun help = RunProgram({std::string(DRAVELO_GAME_ROOT) + "/" + p.Program, "--help"}, ".",
                                            {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}},
                                            std::chrono::seconds(60));
        ASSERT_EQ(help.ExitCode, 0) << help.Err;
        const std::set<std::string> options = OptionsIn(help.Out);
        // Without this floor, a help text that yielded no options would let the loop below pass
        // without comparing anything.
        EXPECT_GE(options.size(), 2u) << help.Out;
        const std::string text = ReadWholeFile(page);
        for (const std::string& option : options)
            EXPECT_NE(text.find(InRoff(option)), std::string::npos) << option << " is not in " << p.Page;
    }
}
