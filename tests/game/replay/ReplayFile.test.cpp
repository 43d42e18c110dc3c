/*
 * Pins down the replay file format from both sides: what EncodeReplay writes and what DecodeReplay
 * accepts or refuses. Good replays go through a round trip, a byte for byte comparison and a
 * stored file of the first format. Bad ones come from two sources: a sample replay changed before
 * or after encoding, and TRawReplay, which assembles the bytes without the encoder. Since a
 * checksum closes the file, deliberately wrong content is given a matching one, so that the
 * decoder gets as far as the rule under test.
 */
#include "game/replay/ReplayFile.h"

#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace
{
// Values are picked to strain the encoding: a name byte outside ASCII, random state words of zero
// and all ones, two inputs in one step, a negative coordinate. The last input is at 53999, the
// last step that 54000 steps allow. The refusal tests below rely on that and on there being a
// second input.
TReplay SampleReplay()
{
    TReplay replay;
    replay.Name = "Ann\x8a";
    replay.PlayMode = TPlayMode::Daily;
    replay.Day = 20819;
    replay.StartLevel = 5;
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
        {400, {TMessageKind::FocusLost, 0, 0, 0}},    {53999, {TMessageKind::KeyUp, 17, 0, 0}},
    };
    return replay;
}

// Seven bits go into a byte, lowest first, and the top bit says that more follow. 300 becomes AC
// 02: its low seven bits are 44 (2C) with the top bit set, then 300 >> 7 = 2. Zero still gives one
// byte, and 64 bits need at most ten.
std::string Varint(uint64_t value)
{
    std::string out;
    for (; value >= 0x80; value >>= 7)
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    out.push_back(static_cast<char>(value));
    return out;
}

// The CRC-32 covers all the bytes before it and is appended lowest byte first, whatever the byte
// order of the machine.
std::string WithCrc(std::string bytes)
{
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return bytes;
}

// A replay file of the latest format written field by field, so a test can put into it what the
// encoder never writes: a header of its choice, a step difference of any bytes, any kind code.
struct TRawReplay
{
    uint16_t Format = 2;
    std::string Header = Varint(0) + Varint(0) + Varint(1); // play mode, day, start level
    uint64_t Steps = 1000;
    // Each: the step difference's bytes and the kind code.
    std::vector<std::pair<std::string, uint64_t>> Inputs = {{Varint(10), 0}};

    // Puts the fields in file order and closes them with a checksum that fits, so a changed member
    // is refused for its own sake and not as damage.
    std::string Bytes() const
    {
        std::string out = "DRVREPLY";
        out.push_back(static_cast<char>(Format & 0xFF));
        out.push_back(static_cast<char>(Format >> 8));
        // Taken from the game itself, because a replay of another version is refused before the
        // fields under test would matter.
        const std::string version = kGameVersion;
        out += Varint(version.size()) + version + Varint(3) + "Ann";
        // The first format has no play mode, day or start level; the generator follows the name
        // directly.
        if (Format != 1)
            out += Header;
        out += std::string(16, '\x01');                            // the generator
        out += Varint(0);                                          // no held keys
        // Signed numbers are stored doubled so that small negative ones stay short too: score 10
        // is written as 20 and level 1 as 2. The step count is unsigned and written as it is.
        out += Varint(Steps) + Varint(20) + Varint(2) + Varint(0); // score 10, level 1, kills 0
        out += std::string(4, '\0');                               // the end digest
        out += Varint(Inputs.size());
        // An input is its step difference, its kind code, then the key and both coordinates, all
        // zero here.
        for (const auto& [delta, code] : Inputs)
            out += delta + Varint(code) + Varint(0) + Varint(0) + Varint(0);
        return WithCrc(out);
    }
};
} // namespace

TEST(ReplayFile, ARoundTripKeepsEveryField)
{
    const TReplay replay = SampleReplay();
    const std::string bytes = EncodeReplay(replay);
    EXPECT_EQ(bytes.substr(0, 8), "DRVREPLY");
    TReplay decoded;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes, decoded, error)) << error;
    // Compares the whole struct, so a field that the encoder or the decoder leaves out shows up
    // here.
    EXPECT_EQ(decoded, replay);
}

TEST(ReplayFile, IsWrittenAsItsFormatSaysWithAFixedCodeForEveryKindOfInput)
{
    // The bytes a stored replay holds: if they move, every stored replay changes its meaning.
    // Kinds 0-10, 12, 13 and 14 in the order of the message kinds, one every 7 steps.
    TReplay replay;
    replay.Name = "Ann";
    replay.PlayMode = TPlayMode::Daily;
    replay.Day = 20819;
    replay.StartLevel = 3;
    replay.RandomState = {1, 2, 3, 4};
    replay.HeldKeys = {38};
    replay.Steps = 100;
    replay.Score = 10;
    replay.Level = 3;
    replay.Kills = 1;
    replay.EndDigest = 0x01020304;
    // Paired by index with the codes below. Those numbers only supply the key values; the code
    // written for a kind is checked through the expected bytes.
    const TMessageKind kinds[] = {
        TMessageKind::KeyDown,       TMessageKind::KeyUp,       TMessageKind::Char,
        TMessageKind::MouseMove,     TMessageKind::LButtonDown, TMessageKind::LButtonUp,
        TMessageKind::LButtonDblClk, TMessageKind::RButtonDown, TMessageKind::RButtonUp,
        TMessageKind::MButtonDown,   TMessageKind::MButtonUp,   TMessageKind::FocusLost,
        TMessageKind::FocusGained,   TMessageKind::PadRemoved,
    };
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14};
    // The last input falls on step 13 * 7 = 91, inside the 100 steps. Adding 1 keeps the key from
    // being zero for code 0, and -1 and 600 exercise a negative coordinate and one too large for a
    // single byte.
    for (size_t i = 0; i < std::size(kinds); ++i)
        replay.Inputs.push_back({static_cast<uint32_t>(i * 7), {kinds[i], codes[i] + 1, -1, 600}});
    const std::string expected =
        "4452565245504c5902000944726176656c6f203203416e6e01d3a2010301000000020000000300000004000000012664"
        "140602040302010e00000201b00907010401b00907020601b00907030801b00907040a01b00907050c01b00907060e01"
        "b00907071001b00907081201b00907091401b009070a1601b009070c1a01b009070d1c01b009070e1e01b009c1fa1313";
    std::string hex;
    // The unsigned type matters: a plain char of 0x80 or more may be negative and would print as
    // eight digits instead of two.
    for (unsigned char c : EncodeReplay(replay))
    {
        // Two digits and the terminating zero.
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", c);
        hex += digits;
    }
    EXPECT_EQ(hex, expected);
}

TEST(ReplayFile, ReadsTheFirstFormatAsAClassicGameFromLevelOne)
{
    // Written by the game before its replays said how they were played. Only its layout is
    // looked at here, so it is taken as this game version's.
    const std::string file =
        ReadWholeFile(std::string(DRAVELO_TEST_DATA) + "/replays/format1-short-game.dvr");
    // After the 8 byte mark come two bytes of format, one of version length and nine of version
    // text, 12 in all. The explicit length 3 keeps the zero byte inside the literal from ending
    // the string.
    ASSERT_EQ(file.substr(8, 12), std::string("\x01\x00\x09", 3) + "Dravelo 1") << "not the first format";
    const std::string version = kGameVersion;
    // Keeps the first 10 bytes, puts the current version in place of bytes 10 to 19, and copies
    // the rest without its last 4, the old checksum. That one no longer fits once the version
    // changes, so a new one is computed.
    const std::string bytes = WithCrc(file.substr(0, 10) + Varint(version.size()) + version +
                                      file.substr(20, file.size() - 20 - 4));
    TReplay replay;
    std::string error;
    ASSERT_TRUE(DecodeReplay(bytes, replay, error)) << error;
    // The first format does not store these three values, so the decoder has to supply them.
    EXPECT_EQ(replay.PlayMode, TPlayMode::Classic);
    EXPECT_EQ(replay.Day, 0u);
    EXPECT_EQ(replay.StartLevel, 1);
    EXPECT_EQ(replay.Name, "Ann");
    EXPECT_EQ(replay.Steps, 2536u);
    ASSERT_EQ(replay.Inputs.size(), 14u);
    EXPECT_EQ(replay.Inputs[4].Message.Kind, TMessageKind::FocusLost);
    EXPECT_EQ(replay.Inputs[5].Message.Kind, TMessageKind::FocusGained);
    EXPECT_EQ(replay.Inputs[13].Step, 1999u);
    EXPECT_EQ(replay.Inputs[13].Message.Key, 37);
    // Written again, it is in the latest format and reads back the same.
    TReplay again;
    ASSERT_TRUE(DecodeReplay(EncodeReplay(replay), again, error)) << error;
    EXPECT_EQ(again, replay);
}

TEST(ReplayFile, RefusesAHeaderInputsOrStepsNoRecordedGameHas)
{
    // Starts from a valid raw replay for each case, so a case differs from a good file just in
    // what its change touches.
    auto raw = [](auto change)
    {
        TRawReplay replay;
        change(replay);
        return replay.Bytes();
    };
    // A step difference of ten bytes that wraps the step from 329 back to 100 (2^64 - 229).
    std::string wrap = Varint(UINT64_MAX - 228);
    ASSERT_EQ(wrap.size(), 10u);
    // A tenth byte that would add bits beyond the 64th.
    const std::string wide = std::string(9, '\x80') + '\x02';
    // Limits are tested on both sides where possible, such as start levels 100 and 101. The day of
    // 2^32 would turn into 0 if it were cut to 32 bits before the check, and be refused for the
    // wrong reason.
    const struct
    {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"the fixture itself is good", raw([](TRawReplay&) {}), ""},
        {"the first format", raw([](TRawReplay& r) { r.Format = 1; }), ""},
        {"an unknown format", raw([](TRawReplay& r) { r.Format = 3; }), "format is not known"},
        {"no step at all", raw([](TRawReplay& r) { r.Steps = 0, r.Inputs.clear(); }), "no game"},
        {"an unknown play mode", raw([](TRawReplay& r) { r.Header = Varint(2) + Varint(0) + Varint(1); }),
         "play mode is not known"},
        {"a classic game with a day",
         raw([](TRawReplay& r) { r.Header = Varint(0) + Varint(5) + Varint(1); }), "day does not fit"},
        {"a daily game without one", raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(0) + Varint(1); }),
         "day does not fit"},
        {"a daily game", raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(20819) + Varint(1); }), ""},
        {"the last day of 9999",
         raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(2932896) + Varint(1); }), ""},
        {"the day after it", raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(2932897) + Varint(1); }),
         "past the last day"},
        {"a day past what a day number holds",
         raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(1ull << 31) + Varint(1); }),
         "past the last day"},
        {"a day past 32 bits",
         raw([](TRawReplay& r) { r.Header = Varint(1) + Varint(1ull << 32) + Varint(1); }),
         "past the last day"},
        {"start level 0", raw([](TRawReplay& r) { r.Header = Varint(0) + Varint(0) + Varint(0); }),
         "start level"},
        {"start level 101", raw([](TRawReplay& r) { r.Header = Varint(0) + Varint(0) + Varint(101); }),
         "start level"},
        {"start level 100", raw([](TRawReplay& r) { r.Header = Varint(0) + Varint(0) + Varint(100); }), ""},
        {"a step difference wrapping back",
         raw(
             [&](TRawReplay& r) {
                 // Unchecked 64 bit addition would land on step 100, which looks valid among 1000
                 // steps, so the decoder must notice the overflow or the step going backwards.
                 r.Inputs = {{Varint(329), 0}, {wrap, 1}};
             }),
         "past its own end"},
        {"a varint wider than 64 bits",
         raw(
             [&](TRawReplay& r) {
                 // Nine bytes carry 63 bits, which leaves room for a single bit in the tenth. The
                 // value 2 there would set a 65th.
                 r.Inputs = {{wide, 0}};
             }),
         "malformed"},
        {"input in the step the game ended",
         raw(
             [](TRawReplay& r) {
                 // 999 + 1 = 1000 equals the step count. Steps are numbered from 0, so 999 is the
                 // last that can hold input.
                 r.Inputs = {{Varint(999), 0}, {Varint(1), 1}};
             }),
         "past its own end"},
        {"input in the step before",
         raw(
             [](TRawReplay& r) {
                 r.Inputs = {{Varint(999), 0}};
             }),
         ""},
        {"the window's close",
         raw(
             [](TRawReplay& r) {
                 // Code 11 is the gap in the run of codes from 0 to 14: the number exists but does
                 // not stand for input.
                 r.Inputs = {{Varint(1), 11}};
             }),
         "no input"},
        {"a code after the last",
         raw(
             [](TRawReplay& r) {
                 r.Inputs = {{Varint(1), 15}};
             }),
         "no input"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TReplay decoded;
        std::string error;
        // A case with no reason text has to decode, the others have to fail, so one comparison
        // serves both.
        EXPECT_EQ(DecodeReplay(c.Bytes, decoded, error), *c.Reason == '\0') << error;
        if (*c.Reason != '\0')
        {
            EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        }
    }
}

TEST(ReplayFile, RefusesWhatIsNotAWholeUndamagedReplayOfThisGame)
{
    const std::string good = EncodeReplay(SampleReplay());
    // Changes the replay before it is encoded, so the checksum matches and the refusal comes from
    // the content.
    auto reencoded = [](auto change)
    {
        TReplay replay = SampleReplay();
        change(replay);
        return EncodeReplay(replay);
    };
    std::string flipped = good;
    // Exclusive or toggles the bit whatever its value was, so the byte is sure to differ.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x04);
    // The oversized case also has a wrong checksum, yet its size must be the reason given. In the
    // case with 50000 steps the sample's input at 53999 lies beyond the end.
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
        // The sample decodes in the round trip test, so a refusal here is due to the change made
        // in the case.
        EXPECT_FALSE(DecodeReplay(c.Bytes, decoded, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
}
