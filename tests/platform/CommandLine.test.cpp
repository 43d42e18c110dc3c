/*
 * Runs ReadCommandLine over argument lists given without the program's name, and checks what it
 * returns and what the option callbacks store. TToy supplies the description of a small program
 * whose callbacks write into the toy itself. A result either lets the program run, with its
 * operands and passed-through arguments, or stops it with a message and an exit code: 0 for help,
 * 2 for a refusal.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A program with one option of each sort, recording what it was given.
struct TToy
{
    std::string Root;
    // Outside the accepted range of 0 to 99, so -1 shows that the option was never taken.
    int64_t Seed = -1;
    bool Fast = false;

    TCommandLine Line()
    {
        // The callbacks capture this, so the toy must outlive the description and stay where it
        // is. A null value name marks an option without a value, and arguments starting with the
        // last string are passed through unread.
        return {"toy",
                "FOLDER...",
                "Plays with its folders.",
                {{"root", "DIR", "the root folder",
                  [this](const std::string& value, std::string&)
                  {
                      Root = value;
                      return true;
                  }},
                 {"seed", "N", "the seed", TakeWholeNumber(0, 99, [this](int64_t n) { Seed = n; })},
                 {"fast", nullptr, "hurry",
                  [this](const std::string&, std::string&)
                  {
                      Fast = true;
                      return true;
                  }}},
                "--bench_"};
    }
};
} // namespace

TEST(CommandLine, TakesOptionsInEveryGnuFormAndKeepsTheOperandsInOrder)
{
    TToy toy;
    // Operands may stand between options: r belongs to --root, so a and b are the operands before
    // the --. The second --root comes after it and leaves Root as it was.
    const TCommandLineResult result = ReadCommandLine(
        toy.Line(), {"a", "--root", "r", "b", "--seed=42", "--fa", "--bench_x=1", "--", "--root"});
    ASSERT_TRUE(result.Run) << result.Message;
    EXPECT_EQ(toy.Root, "r");
    EXPECT_EQ(toy.Seed, 42);
    EXPECT_TRUE(toy.Fast) << "an unambiguous shortening names its option";
    EXPECT_EQ(result.Operands, (std::vector<std::string>{"a", "b", "--root"}))
        << "after --, all are operands";
    EXPECT_EQ(result.PassedThrough, (std::vector<std::string>{"--bench_x=1"}));
    EXPECT_TRUE(result.Message.empty());
}

TEST(CommandLine, RefusesABadCommandLineWithOneMessageAndExitCodeTwo)
{
    struct TCase
    {
        std::vector<std::string> Args;
        std::string Message;
    };
    // An unknown option is named without its value, so --x=5 is reported as '--x'. The numbers
    // tried lie just outside the range on both sides, 100 and -1, and an empty value is refused
    // rather than read as 0.
    const TCase cases[] = {
        {{"--x"}, "toy: unknown option '--x'; see --help\n"},
        {{"--x=5", "a"}, "toy: unknown option '--x'; see --help\n"},
        {{"-q"}, "toy: unknown option '-q'; see --help\n"},
        {{"a", "--root"}, "toy: option '--root' needs a value; see --help\n"},
        {{"--fast=yes"}, "toy: option '--fast' takes no value; see --help\n"},
        {{"--seed", "ten"}, "toy: --seed needs a whole number from 0 to 99, not \"ten\"; see --help\n"},
        {{"--seed", "100"}, "toy: --seed needs a whole number from 0 to 99, not \"100\"; see --help\n"},
        {{"--seed=-1"}, "toy: --seed needs a whole number from 0 to 99, not \"-1\"; see --help\n"},
        {{"--seed", ""}, "toy: --seed needs a whole number from 0 to 99, not \"\"; see --help\n"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Args[0]);
        // A new toy for each case, so that no value taken in one reaches the next.
        TToy toy;
        const TCommandLineResult result = ReadCommandLine(toy.Line(), c.Args);
        EXPECT_FALSE(result.Run);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Message, c.Message);
    }
    TToy toy;
    EXPECT_EQ(RefuseCommandLine(toy.Line(), "one FOLDER at least").Message,
              "toy: one FOLDER at least; see --help\n");
    // A program whose usage names no operands refuses the first one given.
    const TCommandLine bare{"bare", "", "Takes options only.", {}, ""};
    // The -- shows that the refusal concerns operands as such, and of the two only the first is
    // named.
    const TCommandLineResult result = ReadCommandLine(bare, {"--", "a", "b"});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Message, "bare: unexpected operand 'a'; see --help\n");
}

TEST(CommandLine, HelpPrintsTheUsageAndStopsBeforeAnythingElseIsTaken)
{
    TToy toy;
    const TCommandLineResult result = ReadCommandLine(toy.Line(), {"--help", "--seed", "5"});
    EXPECT_FALSE(result.Run);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(toy.Seed, -1);
    // Descriptions line up two blanks after the longest option, the ten characters of "--root
    // DIR". The --help line is added by the reader, as the toy does not declare it.
    EXPECT_EQ(result.Message, "usage: toy [OPTION...] FOLDER...\n"
                              "Plays with its folders.\n"
                              "\n"
                              "options:\n"
                              "  --root DIR  the root folder\n"
                              "  --seed N    the seed\n"
                              "  --fast      hurry\n"
                              "  --help      print this help and exit\n");
    // A second reading in one process starts from the beginning of its own arguments.
    TToy again;
    EXPECT_TRUE(ReadCommandLine(again.Line(), {"--seed", "7"}).Run);
    EXPECT_EQ(again.Seed, 7);
}
