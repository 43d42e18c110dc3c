#pragma once

#include <array>
#include <cstdint>
#include <string>

// The race's actions a player can put on keys of their own choosing.
enum TRaceAction : int32_t
{
    raAccelerate,
    raBrake,
    raSteerLeft,
    raSteerRight,
    raFire,
    raHandbrake,
    raHorn,
    raPause,
};
inline constexpr int32_t kRaceActionCount = 8;
// An action may hold two keys (the horn and the pause have two by default).
inline constexpr int32_t kKeysPerAction = 2;

struct TRaceActionInfo
{
    const char* Label;      // as the Controls page names it
    const char* ConfigName; // as Config.cfg names it
    std::array<int32_t, kKeysPerAction> Defaults;
};
const TRaceActionInfo& RaceActionInfo(int32_t action);

// Virtual-key codes per action; 0 marks an unused place.
struct TKeyBindings
{
    std::array<std::array<int32_t, kKeysPerAction>, kRaceActionCount> Keys;
    bool operator==(const TKeyBindings&) const = default;
};

TKeyBindings DefaultKeyBindings();

// The action a key is bound to, or -1.
int32_t ActionOfKey(const TKeyBindings& bindings, int32_t key);
// The race reads its keys by their default codes, so a game runs (and is recorded and checked)
// the same whatever keys the player chose: a bound key becomes a default key of its action,
// a default key whose action moved elsewhere becomes 0 (no key), any other key stays itself.
int32_t RaceKeyCode(const TKeyBindings& bindings, int32_t key);
// The other way round: the key the player chose for the action whose default key is given
// (the default key itself while the action keeps it); any other key stays itself.
int32_t PlayersKeyFor(const TKeyBindings& bindings, int32_t defaultKey);
// What stops a key from being bound: the name of what holds it ("Horn", "Leave the race"), or
// "" when the key is free for the action. A key the action itself holds is free.
std::string KeyHolder(const TKeyBindings& bindings, int32_t action, int32_t key);
// Binds key as the action's only key; false (nothing changed) when KeyHolder names a holder.
bool BindKey(TKeyBindings& bindings, int32_t action, int32_t key);
// The keys as the player reads them: "Up", "Ctrl", "H or Num 8".
std::string KeyName(int32_t key);
std::string ActionKeysText(const TKeyBindings& bindings, int32_t action);
// The main menu's line of the race's keys as they are now: "Arrows ride   Ctrl fires   Space
// brakes   P pauses" with the default keys, each action named by its (first) key.
std::string MenuKeysHint(const TKeyBindings& bindings);

// One action's keys as Config.cfg holds them ("38" or "72 104"), and back. Reading refuses a
// text that is not one or two key codes of keys the game knows, the same key twice, or a key
// that cannot be bound.
std::string KeysToText(const std::array<int32_t, kKeysPerAction>& keys);
bool KeysFromText(const std::string& text, std::array<int32_t, kKeysPerAction>& keys);
// No key held by two actions: bindings read piece by piece from a file must pass this.
bool BindingsConsistent(const TKeyBindings& bindings);
