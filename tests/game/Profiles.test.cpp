/*
 * Checks the list of player profiles: creating, adding, deleting, selecting and judging names.
 * Profiles fill the slots from the front and PlayerCount says how many are in use, while
 * CurrentPlayer and SelectedPlayer are indexes into them. The functions also keep a separate
 * string equal to the current player's name, so the tests compare it along with the list. Slots
 * outlive the profiles in them, which is why several tests look at what a deletion leaves behind.
 */
#include "game/Profiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Fills the fields directly instead of going through AddProfile, so names are not trimmed and
// indexes are not checked. The caller has to pass indexes that fit the list; everything else in a
// slot keeps its default.
TPlayerProfiles Make(const std::vector<std::string>& names, int32_t current, int32_t selected)
{
    TPlayerProfiles p;
    for (size_t i = 0; i < names.size(); ++i)
        p.Players[i].Name = names[i];
    p.PlayerCount = static_cast<int32_t>(names.size());
    p.CurrentPlayer = current;
    p.SelectedPlayer = selected;
    return p;
}

// Reads just the slots in use, so anything left beyond PlayerCount does not show up here and has
// to be checked separately.
std::vector<std::string> Names(const TPlayerProfiles& p)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < p.PlayerCount; ++i)
        names.push_back(p.Players[static_cast<size_t>(i)].Name);
    return names;
}
} // namespace

TEST(Profiles, TheFirstProfileIsTheTrimmedName)
{
    TPlayerProfiles p;
    std::string current = "old";
    // A refused name must leave both the list and the current name as they were, hence the old
    // value in the string.
    EXPECT_FALSE(CreateFirstProfile(p, "    ", current));
    EXPECT_FALSE(CreateFirstProfile(p, "", current));
    EXPECT_EQ(p.PlayerCount, 0);
    EXPECT_EQ(current, "old");

    // Trimming takes the outer blanks and keeps the one between the two words.
    EXPECT_TRUE(CreateFirstProfile(p, "  Ann Lee ", current));
    EXPECT_EQ(Names(p), std::vector<std::string>{"Ann Lee"});
    EXPECT_EQ(p.CurrentPlayer, 0);
    EXPECT_EQ(current, "Ann Lee");
}

TEST(Profiles, AddingStopsAtTenAndMakesTheNewProfileCurrent)
{
    TPlayerProfiles p;
    std::string current;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(CanAddProfile(p));
        // The new profile goes into the first free slot and becomes current, so the index equals
        // the loop counter, from 0 to 9.
        ASSERT_TRUE(AddProfile(p, " P" + std::to_string(i) + " ", current));
        EXPECT_EQ(p.CurrentPlayer, i);
        EXPECT_EQ(current, "P" + std::to_string(i));
    }
    EXPECT_FALSE(CanAddProfile(p));
    // The refused eleventh name must not reach the current name, which stays P9.
    EXPECT_FALSE(AddProfile(p, "Eleven", current));
    EXPECT_EQ(p.PlayerCount, 10);
    EXPECT_EQ(current, "P9");
}

TEST(Profiles, BlanksOnlyAddNothing)
{
    TPlayerProfiles p = Make({"A"}, 0, 0);
    std::string current = "A";
    EXPECT_FALSE(HasPlayerName(" \t "));
    EXPECT_FALSE(AddProfile(p, "   ", current));
    EXPECT_EQ(p.PlayerCount, 1);
    EXPECT_EQ(current, "A");
}

TEST(Profiles, ANewProfileTakesTheTagItsSlotHolds)
{
    TPlayerProfiles p = Make({"A", "B"}, 0, 1);
    std::string current = "A";
    // Slot 1 is selected, so B goes and the slot becomes free. The tag stays with the slot: it is
    // 1 before C arrives and still 1 afterwards.
    DeleteSelectedProfile(p, current);
    EXPECT_EQ(p.Players[1].Tag, 1);
    ASSERT_TRUE(AddProfile(p, "C", current));
    EXPECT_EQ(p.Players[1].Name, "C");
    EXPECT_EQ(p.Players[1].Tag, 1);
}

TEST(Profiles, ANewProfileStartsFromLevelOneWithTheCoachOnWhateverItsSlotHeldBefore)
{
    // A deleted profile that had gone far and switched the hints off leaves nothing behind.
    TPlayerProfiles p = Make({"A", "B"}, 0, 1);
    p.Players[1].HighestLevel = 8;
    p.Players[1].Hints = false;
    p.Players[1].HintsSeen = 31;
    std::string current = "A";
    DeleteSelectedProfile(p, current);
    ASSERT_TRUE(AddProfile(p, "C", current));
    EXPECT_EQ(p.Players[1].HighestLevel, 1);
    EXPECT_TRUE(p.Players[1].Hints);
    EXPECT_EQ(p.Players[1].HintsSeen, 0u);
    // So does the first profile, made in a slot a deleted profile left.
    TPlayerProfiles q;
    // The old values are planted while PlayerCount is 0, so they can be replaced only if creating
    // the profile resets the slot.
    q.Players[0].HighestLevel = 4;
    q.Players[0].Hints = false;
    ASSERT_TRUE(CreateFirstProfile(q, "D", current));
    EXPECT_EQ(q.Players[0].HighestLevel, 1);
    EXPECT_TRUE(q.Players[0].Hints);
}

TEST(Profiles, Deleting)
{
    struct TCase
    {
        const char* What;
        std::vector<std::string> Before;
        int32_t Current, Selected;
        std::vector<std::string> After;
        int32_t CurrentAfter, SelectedAfter;
        std::string NameAfter;
    };
    // Profiles behind the deleted one move down a slot. With A, B, C, D, current 2 and selected 0,
    // deleting A moves C to slot 1, so the current index drops to 1 and the name stays C. Deleting
    // the current one keeps its index for the next person, or steps back by one at the end of the
    // list. With nothing left both indexes are 0 and the name is empty.
    const TCase cases[] = {
        {"the current one, last in the list: the one above becomes current",
         {"A", "B", "C"},
         2,
         2,
         {"A", "B"},
         1,
         1,
         "B"},
        {"the last one, not current", {"A", "B", "C"}, 0, 2, {"A", "B"}, 0, 1, "A"},
        {"the current one from the middle: the next one becomes current",
         {"A", "B", "C"},
         1,
         1,
         {"A", "C"},
         1,
         1,
         "C"},
        {"one above the current: the same person stays current",
         {"A", "B", "C", "D"},
         2,
         0,
         {"B", "C", "D"},
         1,
         0,
         "C"},
        {"one below the current", {"A", "B", "C", "D"}, 1, 2, {"A", "B", "D"}, 1, 2, "B"},
        {"the only one", {"A"}, 0, 0, {}, 0, 0, ""},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        TPlayerProfiles p = Make(c.Before, c.Current, c.Selected);
        std::string current = c.Before[static_cast<size_t>(c.Current)];
        DeleteSelectedProfile(p, current);
        EXPECT_EQ(Names(p), c.After);
        EXPECT_EQ(p.CurrentPlayer, c.CurrentAfter);
        EXPECT_EQ(p.SelectedPlayer, c.SelectedAfter);
        EXPECT_EQ(current, c.NameAfter);
        // After the move the old last slot is unused and must be blank. When B goes from A, B, C,
        // slot 2 would otherwise still hold a second C.
        EXPECT_EQ(p.Players[c.Before.size() - 1].Name, "");
    }
}

TEST(Profiles, AfterDeletingTheOnlyProfileOnlyAddingIsAllowed)
{
    TPlayerProfiles p = Make({"A"}, 0, 0);
    std::string current = "A";
    DeleteSelectedProfile(p, current);
    EXPECT_FALSE(CanUseProfile(p));
    EXPECT_FALSE(CanMoveSelection(p));
    EXPECT_TRUE(CanAddProfile(p));
    // Nothing more to delete.
    DeleteSelectedProfile(p, current);
    // Deleting from an empty list must not take the count below zero.
    EXPECT_EQ(p.PlayerCount, 0);
}

TEST(Profiles, TheSelectionStaysInsideTheList)
{
    TPlayerProfiles p = Make({"A", "B", "C"}, 0, 0);
    // The selection does not wrap round: it stops at index 0 and at the last one, here 2, and
    // false reports that nothing moved.
    EXPECT_FALSE(SelectPreviousProfile(p));
    EXPECT_TRUE(SelectNextProfile(p));
    EXPECT_TRUE(SelectNextProfile(p));
    EXPECT_FALSE(SelectNextProfile(p));
    EXPECT_EQ(p.SelectedPlayer, 2);
    std::string current = "A";
    // Selecting copies the selected index to the current one and brings the name along.
    SelectProfile(p, current);
    EXPECT_EQ(p.CurrentPlayer, 2);
    EXPECT_EQ(current, "C");

    TPlayerProfiles one = Make({"A"}, 0, 0);
    EXPECT_FALSE(CanMoveSelection(one));
    EXPECT_TRUE(CanUseProfile(one));
}

TEST(Profiles, ANameReadBackIsHeldToTheNameEntrysRules)
{
    // Length is counted in bytes, so twelve pass and thirteen do not. Control characters are
    // refused, and so are names of blanks alone. The name with a null in it is built with an
    // explicit length, because the plain literal would end at the null and test just A.
    const struct
    {
        std::string Name;
        bool Taken;
    } cases[] = {
        {"Ann", true},
        {"Jos\xe9 \x80", true},       // code page 1252 letters and the euro sign, as typed
        {std::string(12, 'x'), true}, // the entry's longest
        {std::string(13, 'x'), false},
        {"", false},
        {"Top ", true}, // "Top %" comes back so from the settings file, as it always has
        {"   ", false},
        {std::string("A\0n", 3), false},
        {"A\tn", false},
        {"A\x81n", false}, // a byte the code page leaves undefined
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsPlayerName(c.Name), c.Taken);
    }
}
