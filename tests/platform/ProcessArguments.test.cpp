/*
 * Checks that ArgumentVector turns strings into the null-ended pointer array that spawning a
 * program takes.
 */
#include "platform/ProcessArguments.h"

#include <gtest/gtest.h>

TEST(ProcessArguments, PointsAtEveryArgumentInOrderAndEndsWithNull)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/bin/true"},
        {"dravelo-scored", "--root", "a folder with blanks", "", "--claim=12"},
    };
    // A copy, since the cases are const and the pointers are not. They point into args, which must
    // outlive argv.
    for (std::vector<std::string> args : cases)
    {
        SCOPED_TRACE(args.size());
        const std::vector<char*> argv = ArgumentVector(args);
        // The extra entry is the closing null, so an empty list still gives one.
        ASSERT_EQ(argv.size(), args.size() + 1);
        for (size_t i = 0; i < args.size(); ++i)
        {
            // The spawned program must see the very text, empty arguments included.
            EXPECT_EQ(argv[i], args[i].data());
            EXPECT_STREQ(argv[i], args[i].c_str());
        }
        EXPECT_EQ(argv.back(), nullptr);
    }
}
