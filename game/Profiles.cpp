/*
 * Keeps player profiles packed at the front of a fixed array, with one index for the current
 * profile and another for the highlighted one. Moving the highlight changes nothing else until
 * SelectProfile copies it to the current index. Functions that change the current profile also
 * write its name to the caller's currentPlayerName. Adding finds its slot from PlayerCount alone,
 * so deletion has to close any gap.
 */
#include "game/Profiles.h"

#include "platform/Cp1252.h"

TPlayerProfiles PlayerProfiles;

namespace
{
bool IsBlank(char c)
{
    // Control characters count as blanks too. Without the cast, a signed char would make accented
    // letters negative, and so blank.
    return static_cast<unsigned char>(c) <= ' ';
}

TGamePlayer& Slot(TPlayerProfiles& profiles, int32_t index)
{
    return profiles.Players[static_cast<size_t>(index)];
}

// A new profile starts from level 1 with the coach on; the slot's Tag stays with the slot.
void StartProfile(TGamePlayer& player, const std::string& name)
{
    const int32_t tag = player.Tag;
    player = TGamePlayer{};
    player.Name = name;
    player.Tag = tag;
}
} // namespace

std::string TrimPlayerName(const std::string& text)
{
    // The range is half open: text of blanks alone ends with first equal to last and gives an
    // empty string.
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool IsPlayerName(const std::string& name)
{
    // Blanks at an end pass: a name that ended in "%" has always come back without it.
    if (name.size() > kMaxPlayerNameLength || !HasPlayerName(name))
        return false;
    for (const char c : name)
        if (!Cp1252::IsPrintable(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool HasPlayerName(const std::string& text)
{
    return !TrimPlayerName(text).empty();
}

bool CreateFirstProfile(TPlayerProfiles& profiles, const std::string& text, std::string& currentPlayerName)
{
    const std::string name = TrimPlayerName(text);
    if (name.empty())
        return false;
    StartProfile(Slot(profiles, 0), name);
    profiles.PlayerCount = 1;
    profiles.CurrentPlayer = 0;
    currentPlayerName = name;
    return true;
}

bool AddProfile(TPlayerProfiles& profiles, const std::string& text, std::string& currentPlayerName)
{
    const std::string name = TrimPlayerName(text);
    if (name.empty() || !CanAddProfile(profiles))
        return false;
    // The count before the increment is the index of the first free slot: with 3 profiles the new
    // one goes into slot 3.
    StartProfile(Slot(profiles, profiles.PlayerCount), name);
    profiles.PlayerCount += 1;
    profiles.CurrentPlayer = profiles.PlayerCount - 1;
    currentPlayerName = name;
    return true;
}

bool SelectPreviousProfile(TPlayerProfiles& profiles)
{
    if (profiles.SelectedPlayer <= 0)
        return false;
    profiles.SelectedPlayer -= 1;
    return true;
}

bool SelectNextProfile(TPlayerProfiles& profiles)
{
    // With no profiles the limit is -1, so a highlight at 0 stays put.
    if (profiles.SelectedPlayer >= profiles.PlayerCount - 1)
        return false;
    profiles.SelectedPlayer += 1;
    return true;
}

void SelectProfile(TPlayerProfiles& profiles, std::string& currentPlayerName)
{
    if (profiles.SelectedPlayer < 0 || profiles.SelectedPlayer >= kMaxPlayers)
        return;
    profiles.CurrentPlayer = profiles.SelectedPlayer;
    currentPlayerName = Slot(profiles, profiles.CurrentPlayer).Name;
}

void DeleteSelectedProfile(TPlayerProfiles& profiles, std::string& currentPlayerName)
{
    const int32_t s = profiles.SelectedPlayer;
    const int32_t n = profiles.PlayerCount;
    if (n < 1 || n > kMaxPlayers || s < 0 || s >= n)
        return;
    if (s == n - 1)
    {
        Slot(profiles, s).Name.clear();
        Slot(profiles, s).Tag = 1;
        // Nothing follows to fill the last slot, so both indices step back; for an only profile
        // they must not drop to -1.
        if (n > 1)
        {
            if (profiles.CurrentPlayer == s)
                profiles.CurrentPlayer -= 1;
            profiles.SelectedPlayer -= 1;
        }
    }
    else
    {
        // Later profiles move down one slot: deleting slot 1 while slot 2 is current makes 1
        // current, still the same player. If the current one is deleted, its index stays and finds
        // the next player.
        if (s < profiles.CurrentPlayer)
            profiles.CurrentPlayer -= 1;
        for (int32_t i = s + 1; i < n; ++i)
            Slot(profiles, i - 1) = Slot(profiles, i);
        // The slot keeps its Tag: a profile added there later takes it over.
        Slot(profiles, n - 1).Name.clear();
    }
    profiles.PlayerCount = n - 1;
    // The slot may hold another player now, even under an unchanged index.
    if (profiles.CurrentPlayer >= 0 && profiles.CurrentPlayer < kMaxPlayers)
        currentPlayerName = Slot(profiles, profiles.CurrentPlayer).Name;
}

bool CanMoveSelection(const TPlayerProfiles& profiles)
{
    return profiles.PlayerCount > 1;
}

bool CanUseProfile(const TPlayerProfiles& profiles)
{
    return profiles.PlayerCount > 0;
}

bool CanAddProfile(const TPlayerProfiles& profiles)
{
    return profiles.PlayerCount < kMaxPlayers;
}
