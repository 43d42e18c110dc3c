#pragma once

#include "platform/Messages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The game that wrote a replay; a replay of another version is not played, since its steps may
// no longer lead where they led.
inline constexpr const char* kGameVersion = "Dravelo 1";
// Larger replays are refused before they are read further: a 10-minute game takes a few tens of
// KiB, two hours of the busiest input stay far below.
inline constexpr size_t kMaxReplayBytes = 1 << 20;
// Two hours of logic steps at 90 a second: no game is re-run beyond this.
inline constexpr uint32_t kMaxReplaySteps = 2 * 60 * 60 * 90;

// What a replay holds of the messages that reach the game: the player's keys (a pad's buttons
// come as keys), characters and mouse, and the window's focus coming and going and a pad being
// unplugged, which pause a race.
inline bool IsReplayedInput(TMessageKind kind)
{
    return kind <= TMessageKind::MButtonUp || kind == TMessageKind::FocusLost ||
           kind == TMessageKind::FocusGained || kind == TMessageKind::PadRemoved;
}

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
// as a difference to the one before), and a CRC-32 of everything before it.
std::string EncodeReplay(const TReplay& replay);
// False with the reason for anything that is not a whole, undamaged replay of the format.
bool DecodeReplay(const std::string& bytes, TReplay& replay, std::string& error);

bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error);
bool WriteReplayFile(const std::string& path, const TReplay& replay, std::string& error);
