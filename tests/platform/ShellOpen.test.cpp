#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

TEST(ShellOpen, SpawnStartsAProgramWithoutAShellAndReportsAMissingOne)
{
    std::string error;
    EXPECT_TRUE(SpawnDetached({"true", "; echo not a shell"}, error)) << error;
    EXPECT_FALSE(SpawnDetached({"dravelo-no-such-program"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SpawnDetached({}, error));
}

TEST(ShellOpen, OnlyWebAddressesAreAccepted)
{
    EXPECT_TRUE(IsWebAddress("http://a.b/"));
    EXPECT_TRUE(IsWebAddress("https://a.b/c?d=e&f"));
    EXPECT_FALSE(IsWebAddress("ftp://a.b/"));
    EXPECT_FALSE(IsWebAddress("-https://a.b/"));
    EXPECT_FALSE(IsWebAddress("https://a.b/\n--help"));
    EXPECT_FALSE(IsWebAddress("/etc/passwd"));

    ClearShellOpenLog();
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd"));
    EXPECT_TRUE(OpenWebAddress("https://a.b/")); // headless: recorded, nothing started
    EXPECT_EQ(ShellOpenLog(), std::vector<std::string>{"https://a.b/"});
    ClearShellOpenLog();
}
