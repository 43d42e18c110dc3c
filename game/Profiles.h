#pragma once

#include <array>
#include <cstdint>
#include <string>

// One player profile. Tag is stored with the profile and otherwise unused; a slot keeps its
// Tag when a profile leaves it, and a new profile takes whatever Tag its slot holds.
struct TGamePlayer
{
    std::string Name;
    int32_t Tag = 0;
    // The highest level this profile has reached: a practice game may start there.
    int32_t HighestLevel = 1;
    // The coach: whether its hints show, and which of them this profile has seen (a bit each).
    bool Hints = true;
    uint32_t HintsSeen = 0;
};

constexpr int kMaxPlayers = 10;

// The profiles, densely packed from slot 0, with the current one and the one highlighted
// in the change-player list.
struct TPlayerProfiles
{
    std::array<TGamePlayer, kMaxPlayers> Players{};
    int32_t PlayerCount = 0;
    int32_t CurrentPlayer = 0;
    int32_t SelectedPlayer = 0;
};

extern TPlayerProfiles PlayerProfiles;

// The name the edit's text yields: without leading and trailing blanks; empty when nothing
// else is left.
std::string TrimPlayerName(const std::string& text);
// True when the text holds at least one character other than a blank.
bool HasPlayerName(const std::string& text);

// The first profile from the name entry. False, and nothing changed, when the text holds
// no name.
bool CreateFirstProfile(TPlayerProfiles& profiles, const std::string& text, std::string& currentPlayerName);
// A new profile in the next free slot, made current at once. Refused when the text holds no
// name or all ten slots are taken.
bool AddProfile(TPlayerProfiles& profiles, const std::string& text, std::string& currentPlayerName);

// The list's arrows: true when the selection moved.
bool SelectPreviousProfile(TPlayerProfiles& profiles);
bool SelectNextProfile(TPlayerProfiles& profiles);
// Makes the selected profile current.
void SelectProfile(TPlayerProfiles& profiles, std::string& currentPlayerName);
// Deletes the selected profile. The current player stays the same person when another one
// is deleted; deleting the current one makes the next one current, or the one above it when
// it was the last of the list.
void DeleteSelectedProfile(TPlayerProfiles& profiles, std::string& currentPlayerName);

// Which buttons of the change-player screen are allowed.
bool CanMoveSelection(const TPlayerProfiles& profiles);
bool CanUseProfile(const TPlayerProfiles& profiles);
bool CanAddProfile(const TPlayerProfiles& profiles);

// The longest name the name entry takes, in the game's bytes (code page 1252).
inline constexpr size_t kMaxPlayerNameLength = 12;
// Whether a name is one the game could have made: 1 to 12 characters a player can type, not
// blanks alone. The score server holds names to the same rules.
bool IsPlayerName(const std::string& name);
