#include "game/Config.h"

#include "game/BitTextCoder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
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

bool ToInteger(const std::string& text, int32_t& value)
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

    // False when the line holds no number: reading stops there.
    bool Number(int32_t& value)
    {
        const std::string text = Stripped();
        if (ToInteger(text, value))
            return true;
        Damage("\"" + text + "\" is not a valid integer value");
        return false;
    }

    void Damage(const std::string& what)
    {
        if (Result.Damaged)
            return;
        Result.Damaged = true;
        Result.Problem = "line " + std::to_string(Lines.LineNumber) + ": " + what;
    }

private:
    TLineReader Lines;
    TConfigReadResult& Result;
};

void ReadLines(TConfigReader& reader, const TConfigValues& values, TConfigReadResult& result)
{
    TShellState& options = values.Options;
    if (reader.Value() != "false")
    {
        options.FullScreenOption = true;
        options.FullScreenActive = true;
        result.FullScreenRequested = true;
    }
    if (reader.Value() == "false")
        options.MusicOn = false;
    if (!reader.Number(options.SoundVolumeLevel))
        return;
    options.AddText = reader.Stripped();
    options.CurrentPlayerName = reader.Stripped();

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
    if (!reader.Number(count))
        return;
    if (count < 0 || count > kMaxPlayers)
        reader.Damage(std::to_string(count) + " profiles cannot be held");
    profiles.PlayerCount = std::clamp(count, 0, kMaxPlayers);
    int32_t current = 0;
    if (!reader.Number(current))
        return;
    const int32_t lastSlot = std::max(profiles.PlayerCount - 1, 0);
    if (current < 0 || current > lastSlot)
        reader.Damage("the current profile " + std::to_string(current) + " does not exist");
    profiles.CurrentPlayer = std::clamp(current, 0, lastSlot);

    for (int32_t i = 0; i < profiles.PlayerCount; ++i)
    {
        TGamePlayer& player = profiles.Players[static_cast<size_t>(i)];
        player.Name = reader.Stripped();
        if (!reader.Number(player.Tag))
            return;
    }
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        error = SystemError(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
              fsync(fileno(file)) == 0;
    int savedErrno = errno;
    if (std::fclose(file) != 0 && ok)
    {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
        error = SystemError(savedErrno != 0 ? savedErrno : EIO);
    return ok;
}
} // namespace

bool SaveConfig(const std::string& path, const TConfigValues& values, std::string& error)
{
    TShellState& options = values.Options;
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
    options.AddText = StripPercent(options.AddText);
    options.CurrentPlayerName = StripPercent(options.CurrentPlayerName);

    const std::string temporary = path + ".tmp";
    std::string reason;
    if (!WriteWhole(temporary, text, reason))
    {
        std::remove(temporary.c_str());
        error = "Cannot write " + path + ": " + reason;
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        reason = SystemError(errno);
        std::remove(temporary.c_str());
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

TConfigReadResult LoadConfig(const std::string& path, const TConfigValues& values)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        TConfigReadResult result;
        result.Found = true;
        result.Damaged = true;
        result.Problem = "the file cannot be opened";
        return result;
    }
    TConfigReadResult result = ReadConfig(in, values);
    if (result.Damaged)
    {
        // Kept before any SaveConfig can replace the file, so no profile or score is lost unseen.
        fs::copy_file(path, path + ".bad", fs::copy_options::overwrite_existing, ec);
        result.BadCopyKept = !ec;
    }
    return result;
}

std::string ConfigDamageMessage(const TConfigReadResult& result)
{
    std::string text = std::string(kConfigFileName) + " is damaged (" + result.Problem + ").";
    if (result.BadCopyKept)
        text += " It was copied to " + std::string(kConfigFileName) + ".bad.";
    return text;
}
