// Replays come from anyone: a score's body, a downloaded leader, a file given to the game. Whatever
// the bytes, decoding ends without a crash or an allocation the file decides, and what it takes is
// one game in order that writes and reads back to itself.
#include "game/replay/ReplayFile.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every rule a decoded replay keeps: its header fits its play mode, its steps are a game's, and its
// inputs come in step order, each before the step the game ended in.
void RequireWellFormed(const TReplay& replay)
{
    Require(replay.GameVersion == kGameVersion);
    Require(replay.PlayMode == TPlayMode::Classic || replay.PlayMode == TPlayMode::Daily);
    Require((replay.PlayMode == TPlayMode::Classic) == (replay.Day == 0));
    Require(replay.StartLevel >= 1 && replay.StartLevel <= kMaxStartLevel);
    Require(replay.Steps >= 1 && replay.Steps <= kMaxReplaySteps);
    Require(replay.HeldKeys.size() <= 256);
    uint32_t step = 0;
    for (const TReplayInput& input : replay.Inputs)
    {
        Require(input.Step >= step && input.Step < replay.Steps);
        Require(IsReplayedInput(input.Message.Kind));
        step = input.Step;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // A damaged checksum stops the decoder at once: inputs of even length have their last four
    // bytes replaced by the right one, so half of what the fuzzer tries reaches the fields.
    if (size >= 4 && size % 2 == 0)
    {
        const auto crc =
            static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), data, static_cast<uInt>(size - 4)));
        for (size_t i = 0; i < 4; ++i)
            bytes[size - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    TReplay replay;
    std::string error;
    if (!DecodeReplay(bytes, replay, error))
    {
        Require(!error.empty());
        return 0;
    }
    RequireWellFormed(replay);
    TReplay again;
    Require(DecodeReplay(EncodeReplay(replay), again, error));
    Require(again == replay);
    return 0;
}
