#pragma once

#include "platform/Messages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The game that wrote a replay; a replay of another version is not played, since its steps may
// no longer lead where they led.
inline constexpr const char* kGameVersion = "Dravelo 2";
// Larger replays are refused before they are read further: a 10-minute game takes a few tens of
// KiB, two hours of the busiest input stay far below.
inline constexpr size_t kMaxReplayBytes = 1 << 20;
// Two hours of logic steps at 90 a second: no game is re-run beyond this.
inline constexpr uint32_t kMaxReplaySteps = 2 * 60 * 60 * 90;
// No game starts above this level: a practice start is at a level a player has reached.
inline constexpr int32_t kMaxStartLevel = 100;
// The last day a daily replay may name: 9999-12-31, the last the game writes as YYYY-MM-DD. A day
// past it would not fit the road's day number; the server bounds it much closer (its day window).
inline constexpr uint32_t kMaxReplayDay = 2932896;

// A message kind as a replay file writes it. The codes are fixed for good, whatever order the
// message kinds take in the code, so a stored replay keeps its meaning; a new kind of input gets a
// new code, and a code is never given to another kind.
struct TReplayKindCode
{
    TMessageKind Kind;
    uint8_t Code;
};
// What a replay holds of the messages that reach the game: the player's keys (a pad's buttons
// come as keys), characters and mouse, and the window's focus coming and going and a pad being
// unplugged, which pause a race. Code 11 was the window's close and is never input.
inline constexpr TReplayKindCode kReplayKindCodes[] = {
    {TMessageKind::KeyDown, 0},       {TMessageKind::KeyUp, 1},       {TMessageKind::Char, 2},
    {TMessageKind::MouseMove, 3},     {TMessageKind::LButtonDown, 4}, {TMessageKind::LButtonUp, 5},
    {TMessageKind::LButtonDblClk, 6}, {TMessageKind::RButtonDown, 7}, {TMessageKind::RButtonUp, 8},
    {TMessageKind::MButtonDown, 9},   {TMessageKind::MButtonUp, 10},  {TMessageKind::FocusLost, 12},
    {TMessageKind::FocusGained, 13},  {TMessageKind::PadRemoved, 14},
};

inline bool IsReplayedInput(TMessageKind kind)
{
    for (const TReplayKindCode& entry : kReplayKindCodes)
        if (entry.Kind == kind)
            return true;
    return false;
}

// Which way a game was played; the number is what a replay file holds.
enum class TPlayMode : uint8_t
{
    Classic = 0,
    // Today's road: the same road for every player on one day.
    Daily = 1,
};

// One input that reached the game, stamped with the number of logic steps the game had run when it
// came: it is delivered again just before step Step + 1.
struct TReplayInput
{
    uint32_t Step = 0;
    TMessage Message;

    bool operator==(const TReplayInput& other) const
    {
        return Step == other.Step && Message.Kind == other.Message.Kind && Message.Key == other.Message.Key &&
               Message.X == other.Message.X && Message.Y == other.Message.Y;
    }
};

// A game from the start button to its end: what it started from, every input, and where it
// ended. Re-run with the game's logic from the same start with the same inputs, it ends on the
// same state.
struct TReplay
{
    std::string GameVersion = kGameVersion;
    std::string Name;
    TPlayMode PlayMode = TPlayMode::Classic;
    // The day of a daily road, in days since 1970-01-01 UTC; 0 for a classic game.
    uint32_t Day = 0;
    // 1 for a normal game; above 1 a practice game started at that level.
    int32_t StartLevel = 1;
    // The state of the one random generator when the game started.
    std::array<uint32_t, 4> RandomState{};
    // The keys held down when the game started (the bike reads held keys).
    std::vector<uint8_t> HeldKeys;
    std::vector<TReplayInput> Inputs;
    // The step during which the game ended (game over or time-out), and its result.
    uint32_t Steps = 0;
    int32_t Score = 0;
    int32_t Level = 0;
    int32_t Kills = 0;
    // A checksum of the whole game state at the end (generator, race, every sprite's place): a
    // re-run that ends anywhere else does not match it.
    uint32_t EndDigest = 0;

    bool operator==(const TReplay&) const = default;
};

// The file: the magic "DRVREPLY", a format version, then the fields above (inputs with their step
// as a difference to the one before, their kind by its code), and a CRC-32 of everything before it.
// Always written in the latest format.
std::string EncodeReplay(const TReplay& replay);
// False with the reason for anything that is not a whole, undamaged replay of a known format (the
// latest, or format 1, which has no play mode, day or start level: a classic game from level 1).
// Inputs come in step order, each before the step the game ended in.
bool DecodeReplay(const std::string& bytes, TReplay& replay, std::string& error);

// Whether bytes begin as a replay file does (its magic), whatever follows.
bool HasReplayMagic(const std::string& bytes);

bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error);
bool WriteReplayFile(const std::string& path, const TReplay& replay, std::string& error);
