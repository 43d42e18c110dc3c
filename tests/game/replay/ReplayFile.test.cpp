#include "game/replay/ReplayFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TReplay SampleReplay()
{
    TReplay replay;
    replay.Name = "Ann\x8a";
    replay.RandomState = {0x12345678u, 0u, 0xFFFFFFFFu, 42u};
    replay.HeldKeys = {38, 200};
    replay.Steps = 54000;
    replay.Score = 12340;
    replay.Level = 4;
    replay.Kills = 17;
    replay.EndDigest = 0xDEADBEEFu;
    replay.Inputs = {
        {0, {TMessageKind::KeyDown, 38, 0, 0}},       {0, {TMessageKind::Char, 0xE9, 0, 0}},
        {301, {TMessageKind::MouseMove, 0, -5, 612}}, {301, {TMessageKind::LButtonDown, 0, 401, 374}},
        {53999, {TMessageKind::KeyUp, 17, 0, 0}},
    };
    return replay;
}
} // namespace

TEST(ReplayFile, ARoundTripKeepsEveryField)
{
    const TReplay replay = SampleReplay();
    const std::string bytes = EncodeReplay(replay);
    EXPECT_EQ(bytes.substr(0, 8), "DRVREPLY");
    TReplay decoded;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes, decoded, error)) << error;
    EXPECT_EQ(decoded, replay);
}

TEST(ReplayFile, RefusesWhatIsNotAWholeUndamagedReplayOfThisGame)
{
    const std::string good = EncodeReplay(SampleReplay());
    auto reencoded = [](auto change)
    {
        TReplay replay = SampleReplay();
        change(replay);
        return EncodeReplay(replay);
    };
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x04);
    const struct
    {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "GIF89a" + std::string(40, '\0'), "not a replay"},
        {"one bit flipped", flipped, "checksum"},
        {"truncated", good.substr(0, good.size() - 7), "checksum"},
        {"oversized", good + std::string(kMaxReplayBytes, '\0'), "larger than 1 MiB"},
        {"another game version", reencoded([](TReplay& r) { r.GameVersion = "Dravelo 0"; }),
         "another game version"},
        {"input past its own end", reencoded([](TReplay& r) { r.Steps = 50000; }), "past its own end"},
        {"past two hours", reencoded([](TReplay& r) { r.Steps = kMaxReplaySteps + 1; }), "two hours"},
        {"a window message", reencoded([](TReplay& r) { r.Inputs[1].Message.Kind = TMessageKind::Close; }),
         "no input"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TReplay decoded;
        std::string error;
        EXPECT_FALSE(DecodeReplay(c.Bytes, decoded, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
}
