#include "game/Config.h"

#include "game/BitTextCoder.h"
#include "platform/SafeFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kKeySettingPrefix = "keys.";

// No line SaveConfig writes comes near this; anything longer is damage, and reading it whole
// would let a hostile file decide how much memory the game takes.
constexpr size_t kMaxLineLength = 4096;

std::string PadWithPercent(std::string value, size_t multiple)
{
    while (value.size() % multiple != 0)
        value += '%';
    return value;
}

std::string StripPercent(std::string value)
{
    while (!value.empty() && value.back() == '%')
        value.pop_back();
    return value;
}

template <typename TInteger> bool ToInteger(const std::string& text, TInteger& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
    {
        ++first;
        if (first != last && *first == '-')
            return false;
    }
    auto [ptr, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && ptr == last;
}

// Reads the file line by line as the game's text files were read: a missing line reads as an
// empty one, a carriage return before the line feed is not part of the line.
class TLineReader
{
public:
    explicit TLineReader(std::istream& in) : In(in) {}

    bool AtEnd() { return In.peek() == std::char_traits<char>::eof(); }

    std::string Next(bool& foreign)
    {
        ++LineNumber;
        std::string line;
        foreign = false;
        int c = 0;
        while ((c = In.get()) != std::char_traits<char>::eof() && c != '\n')
        {
            if (line.size() < kMaxLineLength)
                line += static_cast<char>(c);
            else
                foreign = true;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        foreign =
            foreign ||
            std::any_of(line.begin(), line.end(),
                        [](char ch) { return BitTextCoder::kAlphabet.find(ch) == std::string_view::npos; });
        return line;
    }

    int LineNumber = 0;

private:
    std::istream& In;
};

class TConfigReader
{
public:
    TConfigReader(std::istream& in, TConfigReadResult& result) : Lines(in), Result(result) {}

    // The decoded value of the next line.
    std::string Value()
    {
        bool foreign = false;
        const std::string line = Lines.Next(foreign);
        if (foreign)
            Damage("characters that are not part of the code");
        return BitTextCoder::Decode(line);
    }

    std::string Stripped() { return StripPercent(Value()); }

    // False when the line holds no number: the value keeps what it had and the read goes on, so
    // one bad line costs only itself.
    bool Number(int32_t& value)
    {
        const std::string text = Stripped();
        int32_t number = 0;
        if (ToInteger(text, number))
        {
            value = number;
            return true;
        }
        Damage("\"" + text + "\" is not a valid integer value");
        return false;
    }

    void Damage(const std::string& what) { DamageAt(Lines.LineNumber, what); }

    // Every bad line is named, up to a few: a hostile file must not make the message endless.
    void DamageAt(int line, const std::string& what)
    {
        constexpr int kProblemsNamed = 5;
        Result.Damaged = true;
        ++Problems;
        if (Problems > kProblemsNamed)
        {
            if (Problems == kProblemsNamed + 1)
                Result.Problem += "; and more";
            return;
        }
        if (!Result.Problem.empty())
            Result.Problem += "; ";
        Result.Problem += "line " + std::to_string(line) + ": " + what;
    }

    int LineNumber() const { return Lines.LineNumber; }
    bool AtEnd() { return Lines.AtEnd(); }

private:
    TLineReader Lines;
    TConfigReadResult& Result;
    int Problems = 0;
};

constexpr const char* kWindowSetting = "window";
constexpr const char* kMusicSetting = "music";
constexpr const char* kEffectsSetting = "effects";
// Far beyond any screen; a larger number is damage.
constexpr int32_t kMaxWindowSide = 16384;

// A profile's own settings: "player3.level=5", "player3.hints=off", "player3.seen=12", the number
// counting the profiles of the file from 1.
constexpr const char* kProfileSettingPrefix = "player";
constexpr const char* kLevelSetting = "level";
constexpr const char* kHintsSetting = "hints";
constexpr const char* kSeenSetting = "seen";
// Far beyond any level a game reaches in its two hours; a larger number is damage.
constexpr int32_t kMaxRememberedLevel = 100000;

std::string ProfileSettingName(int32_t slot, const char* setting)
{
    return std::string(kProfileSettingPrefix) + std::to_string(slot + 1) + "." + setting;
}

// Which profile of the file a setting names, and which of its settings; false for another name.
bool ParseProfileSetting(const std::string& name, int32_t& slot, std::string& setting)
{
    const std::string prefix = kProfileSettingPrefix;
    const size_t dot = name.find('.');
    if (!name.starts_with(prefix) || dot == std::string::npos || dot == prefix.size())
        return false;
    int32_t number = 0;
    if (!ToInteger(name.substr(prefix.size(), dot - prefix.size()), number) || number < 1 ||
        number > kMaxPlayers)
        return false;
    slot = number - 1;
    setting = name.substr(dot + 1);
    return true;
}

// A damaged value keeps the profile's default for that setting only.
void ReadProfileSetting(TConfigReader& reader, TGamePlayer& player, const std::string& setting,
                        const std::string& value)
{
    if (setting == kLevelSetting)
    {
        int32_t level = 0;
        if (!ToInteger(value, level) || level < 1 || level > kMaxRememberedLevel)
            reader.Damage("\"" + value + "\" is not a level reached");
        else
            player.HighestLevel = level;
    }
    else if (setting == kHintsSetting)
    {
        if (value != "on" && value != "off")
            reader.Damage("\"" + value + "\" is not on or off");
        else
            player.Hints = value == "on";
    }
    else if (setting == kSeenSetting)
    {
        uint32_t seen = 0;
        if (!ToInteger(value, seen))
            reader.Damage("\"" + value + "\" is not a set of hints");
        else
            player.HintsSeen = seen;
    }
}

bool IsDisplaySetting(const std::string& name)
{
    return name == kWindowSetting || name == kMusicSetting || name == kEffectsSetting;
}

// The window's size and the volumes: a damaged value keeps its default and no other setting.
void ReadDisplaySetting(TConfigReader& reader, const std::string& name, const std::string& value,
                        TGameOptions& options)
{
    if (name == kWindowSetting)
    {
        const size_t x = value.find('x');
        int32_t width = 0, height = 0;
        if (x == std::string::npos || !ToInteger(value.substr(0, x), width) ||
            !ToInteger(value.substr(x + 1), height) || width < 1 || height < 1 || width > kMaxWindowSide ||
            height > kMaxWindowSide)
        {
            reader.Damage("\"" + value + "\" is not a window size");
            return;
        }
        options.WindowWidth = width;
        options.WindowHeight = height;
    }
    else if (name == kMusicSetting || name == kEffectsSetting)
    {
        int32_t percent = 0;
        if (!ToInteger(value, percent) || percent < 0 || percent > 100)
        {
            reader.Damage("\"" + value + "\" is not a volume from 0 to 100");
            return;
        }
        (name == kMusicSetting ? options.MusicVolume : options.EffectsVolume) = percent;
    }
}

// The key of a later setting line for an action's keys.
std::string BindingSettingName(int32_t action)
{
    return std::string(kKeySettingPrefix) + RaceActionInfo(action).ConfigName;
}

// The settings added after the first version of the file follow the profiles, one
// "name=value" line each, in any order: a file from before them has none and keeps the
// defaults, and a name this version does not know is passed over (a newer version wrote it).
// keptSlot maps a profile of the file to where it was kept (-1: left out as damage).
void ReadLaterSettings(TConfigReader& reader, TGameOptions& options, TPlayerProfiles& profiles,
                       const std::array<int32_t, kMaxPlayers>& keptSlot)
{
    TKeyBindings bindings = DefaultKeyBindings();
    bool bindingsDamaged = false;
    while (!reader.AtEnd())
    {
        const std::string line = reader.Stripped();
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            // It may have been anyone's line, the keys' too.
            reader.Damage("\"" + line + "\" is not a setting");
            bindingsDamaged = true;
            continue;
        }
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (IsDisplaySetting(name))
        {
            ReadDisplaySetting(reader, name, value, options);
            continue;
        }
        int32_t fileSlot = 0;
        std::string setting;
        if (ParseProfileSetting(name, fileSlot, setting))
        {
            const int32_t kept = keptSlot[static_cast<size_t>(fileSlot)];
            if (kept >= 0 && kept < profiles.PlayerCount)
                ReadProfileSetting(reader, profiles.Players[static_cast<size_t>(kept)], setting, value);
            continue;
        }
        for (int32_t action = 0; action < kRaceActionCount; ++action)
            if (name == BindingSettingName(action) &&
                !KeysFromText(value, bindings.Keys[static_cast<size_t>(action)]))
            {
                reader.Damage("\"" + value + "\" are not keys for " + RaceActionInfo(action).Label);
                bindingsDamaged = true;
            }
    }
    if (!bindingsDamaged && !BindingsConsistent(bindings))
    {
        reader.Damage("one key is bound to two actions");
        bindingsDamaged = true;
    }
    // One damaged key line puts every key back to its default: keys taken from two sets could
    // leave an action without a key, or two actions on one.
    options.KeyBindings = bindingsDamaged ? DefaultKeyBindings() : bindings;
}

void ReadLines(TConfigReader& reader, const TConfigValues& values, TConfigReadResult& result)
{
    TGameOptions& options = values.Options;
    if (reader.Value() != "false")
    {
        options.FullScreenOption = true;
        options.FullScreenActive = true;
        result.FullScreenRequested = true;
    }
    if (reader.Value() == "false")
        options.MusicOn = false;
    reader.Number(options.SoundVolumeLevel);
    options.AddText = reader.Stripped();
    options.CurrentPlayerName = reader.Stripped();
    const int currentNameLine = reader.LineNumber();

    for (THighScoreEntry& entry : values.Scores)
    {
        if (std::string name = reader.Value(); !name.empty())
            entry.Name = StripPercent(name);
        if (std::string score = reader.Value(); !score.empty())
        {
            // The table compares scores as numbers later; a score that is none keeps its default.
            score = StripPercent(score);
            int32_t number = 0;
            if (ToInteger(score, number))
                entry.ScoreText = score;
            else
                reader.Damage("\"" + score + "\" is not a valid score");
        }
    }

    TPlayerProfiles& profiles = values.Profiles;
    int32_t count = 0;
    // Without a count the profiles are still there: as many as the file holds names for.
    const bool counted = reader.Number(count);
    if (counted && (count < 0 || count > kMaxPlayers))
        reader.Damage(std::to_string(count) + " profiles cannot be held");
    const int32_t slots = counted ? std::clamp(count, 0, kMaxPlayers) : kMaxPlayers;
    int32_t current = 0;
    reader.Number(current);
    const int currentLine = reader.LineNumber();

    // A name the name entry could not have made (too long, a control character, blanks around
    // it) would be refused by the score server with every score: its profile is damage and is
    // left out, and the profiles after it move up, as a deleted profile's do.
    int32_t found = 0;
    int32_t kept = 0;
    bool currentDropped = false;
    std::array<int32_t, kMaxPlayers> keptSlot;
    keptSlot.fill(-1);
    for (int32_t i = 0; i < slots; ++i)
    {
        TGamePlayer player;
        player.Name = reader.Stripped();
        const int nameLine = reader.LineNumber();
        if (!counted && player.Name.empty())
            break;
        reader.Number(player.Tag);
        found = i + 1;
        if (!IsPlayerName(player.Name))
        {
            reader.DamageAt(nameLine, "profile " + std::to_string(i + 1) + " has no name the game takes");
            // The current profile keeps its place among those that are left; when it went
            // itself, the first one takes over.
            if (current == kept)
                currentDropped = true;
            else if (current > kept)
                --current;
            continue;
        }
        keptSlot[static_cast<size_t>(i)] = kept;
        profiles.Players[static_cast<size_t>(kept++)] = player;
    }
    const int32_t dropped = found - kept;
    for (int32_t i = kept; i < kMaxPlayers; ++i)
        profiles.Players[static_cast<size_t>(i)].Name.clear();
    profiles.PlayerCount = (counted ? slots : found) - dropped;
    const int32_t lastSlot = std::max(profiles.PlayerCount - 1, 0);
    if (currentDropped)
    {
        current = 0;
        if (profiles.PlayerCount > 0)
            options.CurrentPlayerName = profiles.Players[0].Name;
    }
    else if (current < 0 || current > lastSlot)
        reader.DamageAt(currentLine, "the current profile " + std::to_string(current) + " does not exist");
    profiles.CurrentPlayer = std::clamp(current, 0, lastSlot);
    // The name scores are sent under is the current profile's, whatever the file said.
    if (profiles.PlayerCount > 0 && !IsPlayerName(options.CurrentPlayerName))
    {
        reader.DamageAt(currentNameLine, "the current player has no name the game takes");
        options.CurrentPlayerName = profiles.Players[static_cast<size_t>(profiles.CurrentPlayer)].Name;
    }

    ReadLaterSettings(reader, options, profiles, keptSlot);
}

// Whether a name in the settings file's folder is a save's temporary file: the plain ".tmp" of
// older builds or the unique one.
bool IsTemporaryOf(const std::string& fileName, const std::string& name)
{
    if (name == fileName + kTemporaryFileSuffix)
        return true;
    const std::string suffix = kTemporaryFileSuffix;
    return name.size() == fileName.size() + kTemporaryUniqueLength + suffix.size() &&
           name.starts_with(fileName + ".") && name.ends_with(suffix);
}

// A save takes milliseconds: a temporary file older than this was left by a save that never ended.
constexpr auto kLeftoverAge = std::chrono::minutes(1);

// Far more than SaveConfig ever writes, far less than a hostile file could ask for.
constexpr size_t kMaxFileSize = 1 << 20;
} // namespace

bool SaveConfig(const std::string& path, const TConfigValues& values, std::string& error)
{
    TGameOptions& options = values.Options;
    std::string text;
    auto line = [&text](const std::string& value) { text += BitTextCoder::Encode(value) + "\r\n"; };

    line(options.FullScreenOption ? "true" : "false");
    line(options.MusicOn ? "true" : "false");
    line(PadWithPercent(std::to_string(options.SoundVolumeLevel), 10));
    line(PadWithPercent(options.AddText, 5));
    line(PadWithPercent(options.CurrentPlayerName, 5));
    for (const THighScoreEntry& entry : values.Scores)
    {
        line(PadWithPercent(entry.Name, 5));
        line(PadWithPercent(entry.ScoreText, 5));
    }
    const TPlayerProfiles& profiles = values.Profiles;
    line(PadWithPercent(std::to_string(profiles.PlayerCount), 10));
    line(PadWithPercent(std::to_string(profiles.CurrentPlayer), 10));
    for (int32_t i = 0; i < std::clamp(profiles.PlayerCount, 0, kMaxPlayers); ++i)
    {
        const TGamePlayer& player = profiles.Players[static_cast<size_t>(i)];
        line(PadWithPercent(player.Name, 10));
        line(PadWithPercent(std::to_string(player.Tag), 10));
    }
    // An empty line ends the profiles even for a reader that lost their count.
    line("");
    for (int32_t action = 0; action < kRaceActionCount; ++action)
        line(PadWithPercent(BindingSettingName(action) + "=" +
                                KeysToText(options.KeyBindings.Keys[static_cast<size_t>(action)]),
                            5));
    auto setting = [&](const char* name, const std::string& value)
    { line(PadWithPercent(std::string(name) + "=" + value, 5)); };
    for (int32_t i = 0; i < std::clamp(profiles.PlayerCount, 0, kMaxPlayers); ++i)
    {
        const TGamePlayer& player = profiles.Players[static_cast<size_t>(i)];
        setting(ProfileSettingName(i, kLevelSetting).c_str(), std::to_string(player.HighestLevel));
        setting(ProfileSettingName(i, kHintsSetting).c_str(), player.Hints ? "on" : "off");
        setting(ProfileSettingName(i, kSeenSetting).c_str(), std::to_string(player.HintsSeen));
    }
    if (options.WindowWidth > 0 && options.WindowHeight > 0)
        setting(kWindowSetting,
                std::to_string(options.WindowWidth) + "x" + std::to_string(options.WindowHeight));
    setting(kMusicSetting, std::to_string(options.MusicVolume));
    setting(kEffectsSetting, std::to_string(options.EffectsVolume));
    options.AddText = StripPercent(options.AddText);
    options.CurrentPlayerName = StripPercent(options.CurrentPlayerName);

    std::string reason;
    if (!ReplaceFile(path, text, reason))
    {
        error = "Cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

TConfigReadResult ReadConfig(std::istream& in, const TConfigValues& values)
{
    TConfigReadResult result;
    result.Found = true;
    TConfigReader reader(in, result);
    ReadLines(reader, values, result);
    return result;
}

void RemoveConfigLeftovers(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path file(path);
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string fileName = file.filename().string();
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryOf(fileName, name) || !it->is_regular_file(ec))
            continue;
        // Another game may be saving right now: only what is old enough is a leftover.
        const auto written = fs::last_write_time(it->path(), ec);
        if (!ec && now - written > kLeftoverAge)
            fs::remove(it->path(), ec);
    }
}

TConfigReadResult LoadConfig(const std::string& path, const TConfigValues& values)
{
    namespace fs = std::filesystem;
    RemoveConfigLeftovers(path);
    std::string text;
    std::string reason;
    // Only a regular file is read: a named pipe there would hold the start for ever.
    if (!ReadRegularFile(path, kMaxFileSize, text, reason))
    {
        if (IsMissingFileError(reason))
            return {};
        TConfigReadResult result;
        result.Found = true;
        result.Unreadable = true;
        result.Problem = reason;
        return result;
    }
    if (text.size() > kMaxFileSize)
        text.resize(kMaxFileSize);
    std::istringstream in(text);
    TConfigReadResult result = ReadConfig(in, values);
    if (result.Damaged)
    {
        // Kept before any SaveConfig can replace the file, so no profile or score is lost unseen.
        std::error_code ec;
        fs::copy_file(path, path + ".bad", fs::copy_options::overwrite_existing, ec);
        result.BadCopyKept = !ec;
    }
    return result;
}

std::string ConfigDamageMessage(const TConfigReadResult& result)
{
    if (result.Unreadable)
        return "Cannot read " + std::string(kConfigFileName) + ": " + result.Problem +
               ". The game runs with its default settings and will not save over that file.";
    std::string text = std::string(kConfigFileName) + " is damaged (" + result.Problem + ").";
    if (result.BadCopyKept)
        text += " It was copied to " + std::string(kConfigFileName) + ".bad.";
    return text;
}
