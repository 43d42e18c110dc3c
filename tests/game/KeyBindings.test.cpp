/*
 * Checks the bindings between keys and race actions in both directions: from a pressed key to the
 * default key the race understands, and from a default key back to the one the player chose. Other
 * tests cover refusing a key that is already held, the text form of an action's keys and the hint
 * line in the menu. Cases that change bindings work on a fresh copy of the defaults, so their
 * order does not matter.
 */
#include "game/KeyBindings.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace
{
constexpr int32_t kW = 'W';
// Numpad digits have consecutive virtual key codes, so the digit can simply be added to the code
// of 0.
constexpr int32_t kNumpad8 = VK_NUMPAD0 + 8;

// The defaults with the accelerator moved to W and the horn to its second default key alone.
TKeyBindings MovedBindings()
{
    TKeyBindings moved = DefaultKeyBindings();
    // Binding replaces all keys of the action. W pushes out the up arrow, and giving the horn a
    // key it already holds keeps that key and drops H.
    EXPECT_TRUE(BindKey(moved, raAccelerate, kW));
    EXPECT_TRUE(BindKey(moved, raHorn, kNumpad8));
    return moved;
}
} // namespace

TEST(KeyBindings, TheRaceSeesTheDefaultKeyOfTheActionAKeyIsBoundTo)
{
    const TKeyBindings moved = MovedBindings();
    struct TCase
    {
        int32_t Key;
        int32_t WithDefaults;
        int32_t WithMoved;
    };
    // W passes through as itself while no action holds it. A default key that its action gave up
    // yields 0 instead, because passing the up arrow through would let the old key go on
    // accelerating.
    const TCase cases[] = {
        {VK_UP, VK_UP, 0},                 // its action moved to W: no key in the race
        {kW, kW, VK_UP},                   // now the accelerator
        {VK_DOWN, VK_DOWN, VK_DOWN},       // untouched
        {kNumpad8, kNumpad8, kNumpad8},    // the horn's second default, now its only key
        {'H', 'H', 0},                     // the horn's first default, given up
        {VK_F1, VK_F1, VK_F1},             // the pause keeps both its keys
        {VK_ESCAPE, VK_ESCAPE, VK_ESCAPE}, // never bound: itself
    };
    const TKeyBindings defaults = DefaultKeyBindings();
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(KeyName(c.Key));
        EXPECT_EQ(RaceKeyCode(defaults, c.Key), c.WithDefaults);
        EXPECT_EQ(RaceKeyCode(moved, c.Key), c.WithMoved);
    }
}

TEST(KeyBindings, APadSendsThePlayersKeyForAnActionAndTheRaceSeesItsDefaultKey)
{
    const TKeyBindings moved = MovedBindings();
    struct TCase
    {
        int32_t DefaultKey;
        int32_t Sent;
    };
    for (const TCase& c :
         {TCase{VK_UP, kW}, TCase{'H', kNumpad8}, TCase{VK_F1, VK_F1}, TCase{VK_ESCAPE, VK_ESCAPE}})
    {
        SCOPED_TRACE(KeyName(c.DefaultKey));
        EXPECT_EQ(PlayersKeyFor(DefaultKeyBindings(), c.DefaultKey), c.DefaultKey);
        EXPECT_EQ(PlayersKeyFor(moved, c.DefaultKey), c.Sent);
        // The way back is compared by action and not by key. H is sent as Num 8, and the race sees
        // Num 8 rather than H, but both are default keys of the horn. The up arrow is sent as W
        // and comes back as the up arrow.
        const int32_t seen = RaceKeyCode(moved, c.Sent);
        EXPECT_EQ(ActionOfKey(DefaultKeyBindings(), seen), ActionOfKey(DefaultKeyBindings(), c.DefaultKey));
    }
}

TEST(KeyBindings, AKeyHeldElsewhereIsRefusedWithTheNameOfItsHolder)
{
    struct TCase
    {
        int32_t Action;
        int32_t Key;
        const char* Holder;
        const char* KeysAfter;
    };
    // A holder is named when another action has the key or when it is reserved, as Escape, M and
    // Enter are here; the action then keeps its default keys. An empty holder means the key is
    // free or already belongs to this action. Binding Num 8 to the horn therefore succeeds and
    // leaves Num 8 alone.
    const TCase cases[] = {
        {raFire, VK_UP, "Accelerate", "Ctrl"},
        {raFire, VK_F1, "Pause", "Ctrl"},
        {raHorn, VK_ESCAPE, "Leave the race", "H or Num 8"},
        {raHorn, 'M', "Mute", "H or Num 8"},
        {raHorn, VK_RETURN, "Menus", "H or Num 8"},
        {raFire, VK_CONTROL, "", "Ctrl"},
        {raHorn, kNumpad8, "", "Num 8"},
        {raHandbrake, 'B', "", "B"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::string(RaceActionInfo(c.Action).Label) + " on " + KeyName(c.Key));
        TKeyBindings bindings = DefaultKeyBindings();
        EXPECT_EQ(KeyHolder(bindings, c.Action, c.Key), c.Holder);
        // Binding must succeed exactly when no holder is reported, so the two functions cannot
        // disagree about a key.
        EXPECT_EQ(BindKey(bindings, c.Action, c.Key), std::string(c.Holder).empty());
        EXPECT_EQ(ActionKeysText(bindings, c.Action), c.KeysAfter);
        EXPECT_TRUE(BindingsConsistent(bindings));
    }
}

TEST(KeyBindings, OnlyWellFormedKeyTextsAreRead)
{
    struct TCase
    {
        const char* Text;
        bool Good;
    };
    // A good text is one or two different decimal codes with a single blank between them: 72 104
    // stands for H and Num 8. Stray blanks, signs, letters, repeats and a third code are refused,
    // and so is 27, the code of Escape, which cannot be bound.
    const TCase cases[] = {
        {"38", true},   {"72 104", true}, {"", false},    {"38 38", false},  {"abc", false},
        {"38x", false}, {" 38", false},   {"38 ", false}, {"38  40", false}, {"38 40 37", false},
        {"27", false},  {"999", false},   {"-38", false}, {"7", false},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Text);
        // These starting values show whether the array was written. A refused text must leave both
        // in place, while reading the single code 38 must also replace the 2, or writing the keys
        // back would give a second number.
        std::array<int32_t, kKeysPerAction> keys{1, 2};
        EXPECT_EQ(KeysFromText(c.Text, keys), c.Good);
        if (c.Good)
            EXPECT_EQ(KeysToText(keys), c.Text);
        else
            EXPECT_EQ(keys, (std::array<int32_t, kKeysPerAction>{1, 2}));
    }
}

TEST(KeyBindings, TheMenusHintNamesTheKeysTheActionsHaveNow)
{
    // Arrows is written only while all four riding keys are the arrows. Moving just the brake to S
    // spells out all four, in the order accelerate, brake, left, right.
    const struct
    {
        const char* Name;
        // Lambdas without captures convert to plain function pointers, which lets each row carry
        // its own change.
        void (*Change)(TKeyBindings&);
        const char* Hint;
    } cases[] = {
        {"the defaults", [](TKeyBindings&) {}, "Arrows ride   Ctrl fires   Space brakes   P pauses"},
        {"fire on Z", [](TKeyBindings& b) { BindKey(b, raFire, 'Z'); },
         "Arrows ride   Z fires   Space brakes   P pauses"},
        {"riding on W, S, A and D",
         [](TKeyBindings& b)
         {
             BindKey(b, raAccelerate, 'W');
             BindKey(b, raBrake, 'S');
             BindKey(b, raSteerLeft, 'A');
             BindKey(b, raSteerRight, 'D');
         },
         "W/S/A/D ride   Ctrl fires   Space brakes   P pauses"},
        {"one arrow moved", [](TKeyBindings& b) { BindKey(b, raBrake, 'S'); },
         "Up/S/Left/Right ride   Ctrl fires   Space brakes   P pauses"},
        {"the pause on F1 alone and the handbrake on Num 0",
         [](TKeyBindings& b)
         {
             // The pause holds both P and F1 by default and the hint names P. Binding F1 again
             // drops P, so the hint changes to F1.
             BindKey(b, raPause, VK_F1);
             BindKey(b, raHandbrake, VK_NUMPAD0);
         },
         "Arrows ride   Ctrl fires   Num 0 brakes   F1 pauses"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TKeyBindings bindings = DefaultKeyBindings();
        c.Change(bindings);
        EXPECT_EQ(MenuKeysHint(bindings), c.Hint);
    }
}
