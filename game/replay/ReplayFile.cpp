/*
 * Turns a TReplay into a byte string and back, and stores that string as a file. EncodeReplay
 * appends the fields one after another through the Put helpers and closes with a checksum;
 * DecodeReplay checks size, magic, checksum and format first, then takes the fields out through a
 * TReader in the same order. Nothing in the bytes names a field, so the two must change together,
 * and a changed layout needs a new format number. Message kinds pass through kReplayKindCodes in
 * both directions.
 */
#include "game/replay/ReplayFile.h"

#include "platform/SafeFiles.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
constexpr char kMagic[8] = {'D', 'R', 'V', 'R', 'E', 'P', 'L', 'Y'};
// Format 1 had no play mode, day or start level.
constexpr uint16_t kFormatVersion = 2;
constexpr uint16_t kFirstFormat = 1;
// Written for a kind that has no code; no decoder takes it, so such a file is refused rather than
// read as something else.
constexpr uint64_t kNoKindCode = 0x7F;
constexpr size_t kMaxText = 255;

// Seven bits go into each byte, the lowest first, and the high bit says that another byte follows:
// 300 becomes 0xAC 0x02.
void PutVarint(std::string& out, uint64_t value)
{
    while (value >= 0x80)
    {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Signed values (mouse positions, scores) take few bytes when small in either direction.
void PutSigned(std::string& out, int64_t value)
{
    // The sign moves into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3. The left shift is
    // done unsigned because a large value would overflow a signed one.
    PutVarint(out, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

void PutText(std::string& out, const std::string& text)
{
    // TReader::Text refuses a size above kMaxText, so longer text is cut here to stay readable; it
    // comes back shortened.
    const std::string cut = text.substr(0, kMaxText);
    PutVarint(out, cut.size());
    out += cut;
}

void PutU32(std::string& out, uint32_t value)
{
    // Low byte first by shifting, so the file does not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads what the writer wrote; every read checks what is left, so a damaged file ends in a
// reason, never in a read past its end or a huge allocation.
class TReader
{
public:
    TReader(const std::string& bytes, size_t end) : Bytes(bytes), End(end) {}

    // At most ten bytes and 64 bits: the tenth byte may only add the 64th bit, so no value
    // wraps into a smaller one.
    bool Varint(uint64_t& value)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7)
        {
            if (Pos >= End)
                return false;
            const auto byte = static_cast<uint8_t>(Bytes[Pos++]);
            // This also refuses a tenth byte that announces an eleventh.
            if (shift == 63 && byte > 1)
                return false;
            value |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Signed(int64_t& value)
    {
        uint64_t raw = 0;
        if (!Varint(raw))
            return false;
        // Undoes PutSigned: raw 3 gives 1 ^ -1, which is -2.
        value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
        return true;
    }
    bool Int32(int32_t& value)
    {
        int64_t wide = 0;
        // The range is checked while the value is still 64 bits wide; after the cast an oversized
        // one would look like a valid number.
        if (!Signed(wide) || wide < INT32_MIN || wide > INT32_MAX)
            return false;
        value = static_cast<int32_t>(wide);
        return true;
    }
    bool Text(std::string& text)
    {
        uint64_t size = 0;
        // The size is compared with what is left, not added to Pos, since a huge size could wrap
        // the sum.
        if (!Varint(size) || size > kMaxText || size > End - Pos)
            return false;
        text.assign(Bytes, Pos, static_cast<size_t>(size));
        Pos += static_cast<size_t>(size);
        return true;
    }
    bool U32(uint32_t& value)
    {
        if (End - Pos < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(Bytes[Pos++])) << (8 * i);
        return true;
    }
    size_t Left() const { return End - Pos; }

private:
    // Held by reference, so the string must outlive the reader.
    const std::string& Bytes;
    size_t End;
    // Starts after the magic and the two format bytes, which DecodeReplay checks itself. Pos must
    // never pass End, or End - Pos would wrap to a huge count; DecodeReplay's minimum size ensures
    // this at the start, and the check before each read keeps it so.
    size_t Pos = sizeof(kMagic) + 2;
};

uint32_t Crc(const std::string& bytes, size_t size)
{
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(size)));
}

uint64_t KindCode(TMessageKind kind)
{
    for (const TReplayKindCode& entry : kReplayKindCodes)
        if (entry.Kind == kind)
            return entry.Code;
    // Zero could not mark a missing kind, as it is the code of KeyDown.
    return kNoKindCode;
}

// The message kinds a replay may hold: the player's input, never the window's own messages.
bool KindOfCode(uint64_t code, TMessageKind& kind)
{
    for (const TReplayKindCode& entry : kReplayKindCodes)
        if (entry.Code == code)
        {
            kind = entry.Kind;
            return true;
        }
    return false;
}
} // namespace

std::string EncodeReplay(const TReplay& replay)
{
    std::string out(kMagic, sizeof(kMagic));
    out.push_back(static_cast<char>(kFormatVersion & 0xFF));
    out.push_back(static_cast<char>(kFormatVersion >> 8));
    PutText(out, replay.GameVersion);
    PutText(out, replay.Name);
    PutVarint(out, static_cast<uint64_t>(replay.PlayMode));
    PutVarint(out, replay.Day);
    // A negative level would turn into a huge unsigned number. It is written as 0 instead, which
    // DecodeReplay refuses because levels start at 1.
    PutVarint(out, static_cast<uint64_t>(std::max<int32_t>(replay.StartLevel, 0)));
    for (uint32_t word : replay.RandomState)
        PutU32(out, word);
    PutVarint(out, replay.HeldKeys.size());
    for (uint8_t key : replay.HeldKeys)
        PutVarint(out, key);
    PutVarint(out, replay.Steps);
    PutSigned(out, replay.Score);
    PutSigned(out, replay.Level);
    PutSigned(out, replay.Kills);
    PutU32(out, replay.EndDigest);
    PutVarint(out, replay.Inputs.size());
    uint32_t step = 0;
    for (const TReplayInput& input : replay.Inputs)
    {
        // Inputs must be in step order, as the subtraction is unsigned. Steps 10, 10, 25 are
        // written as 10, 0, 15.
        PutVarint(out, input.Step - step);
        step = input.Step;
        PutVarint(out, KindCode(input.Message.Kind));
        PutSigned(out, input.Message.Key);
        PutSigned(out, input.Message.X);
        PutSigned(out, input.Message.Y);
    }
    // The checksum is computed before PutU32 appends to out, so it covers everything but itself.
    PutU32(out, Crc(out, out.size()));
    return out;
}

bool DecodeReplay(const std::string& bytes, TReplay& replay, std::string& error)
{
    // Clears whatever the caller passed in, and gives a format 1 file its play mode, day and start
    // level from the defaults. After a failure the replay may be partly filled, so use it only
    // when the result is true.
    replay = TReplay{};
    auto fail = [&](const char* reason)
    {
        error = reason;
        return false;
    };
    if (bytes.size() > kMaxReplayBytes)
        return fail("the replay is larger than 1 MiB");
    // At least 14 bytes: this keeps the subtraction of 4 below from wrapping and makes sure that
    // bytes 8 and 9, the format, exist.
    if (bytes.size() < sizeof(kMagic) + 2 + 4 ||
        bytes.compare(0, sizeof(kMagic), kMagic, sizeof(kMagic)) != 0)
        return fail("not a replay");
    const size_t end = bytes.size() - 4;
    uint32_t storedCrc = 0;
    for (int i = 0; i < 4; ++i)
        storedCrc |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[end + static_cast<size_t>(i)]))
                     << (8 * i);
    if (storedCrc != Crc(bytes, end))
        return fail("the replay is damaged (checksum)");
    const auto format =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8);
    if (format != kFormatVersion && format != kFirstFormat)
        return fail("the replay's format is not known");

    TReader in(bytes, end);
    if (!in.Text(replay.GameVersion))
        return fail("the replay is truncated");
    if (replay.GameVersion != kGameVersion)
        return fail("the replay is from another game version");
    uint64_t heldCount = 0;
    if (!in.Text(replay.Name))
        return fail("the replay is truncated");
    if (format != kFirstFormat)
    {
        uint64_t mode = 0, day = 0, startLevel = 0;
        if (!in.Varint(mode) || !in.Varint(day) || !in.Varint(startLevel))
            return fail("the replay is truncated");
        // Compared before the cast to the enum's single byte, where 257 would become 1 and pass as
        // Daily.
        if (mode != static_cast<uint64_t>(TPlayMode::Classic) &&
            mode != static_cast<uint64_t>(TPlayMode::Daily))
            return fail("the replay's play mode is not known");
        replay.PlayMode = static_cast<TPlayMode>(mode);
        // Refuses both mismatches: a classic game with a day, and a daily one without.
        if ((replay.PlayMode == TPlayMode::Classic) != (day == 0))
            return fail("the replay's day does not fit its play mode");
        if (day > kMaxReplayDay)
            return fail("the replay's day is past the last day of 9999");
        replay.Day = static_cast<uint32_t>(day);
        if (startLevel < 1 || startLevel > static_cast<uint64_t>(kMaxStartLevel))
            return fail("the replay's start level is not one the game has");
        replay.StartLevel = static_cast<int32_t>(startLevel);
    }
    for (uint32_t& word : replay.RandomState)
        if (!in.U32(word))
            return fail("the replay is truncated");
    // Each key takes at least one byte, so a count above the bytes left cannot be true.
    if (!in.Varint(heldCount) || heldCount > 256 || heldCount > in.Left())
        return fail("the replay is truncated");
    for (uint64_t i = 0; i < heldCount; ++i)
    {
        uint64_t key = 0;
        if (!in.Varint(key) || key > 255)
            return fail("the replay's held keys are malformed");
        replay.HeldKeys.push_back(static_cast<uint8_t>(key));
    }
    uint64_t steps = 0, count = 0;
    if (!in.Varint(steps) || !in.Int32(replay.Score) || !in.Int32(replay.Level) || !in.Int32(replay.Kills) ||
        !in.U32(replay.EndDigest) || !in.Varint(count))
        return fail("the replay is truncated");
    if (steps == 0)
        return fail("no game");
    if (steps > kMaxReplaySteps)
        return fail("the replay runs past two hours of play");
    replay.Steps = static_cast<uint32_t>(steps);
    // Every input takes at least five bytes, so the count cannot ask for more than the file holds.
    if (count > in.Left() / 5)
        return fail("the replay is truncated");
    replay.Inputs.reserve(static_cast<size_t>(count));
    uint64_t step = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t delta = 0, code = 0;
        int32_t key = 0, x = 0, y = 0;
        if (!in.Varint(delta) || !in.Varint(code) || !in.Int32(key) || !in.Int32(x) || !in.Int32(y))
            return fail("the replay's inputs are malformed");
        // An input stamped with the last step would come after the game's end. The difference is
        // checked before it is added, so no sum can wrap back to an earlier step.
        if (delta >= replay.Steps - step)
            return fail("the replay has input past its own end");
        // Step stays below replay.Steps, which is at least 1, so the subtraction in the check
        // above cannot wrap. With 100 steps and step at 90, a difference of 9 is taken and 10 is
        // refused.
        step += delta;
        TMessageKind kind{};
        if (!KindOfCode(code, kind))
            return fail("the replay holds a message that is no input");
        TReplayInput input;
        input.Step = static_cast<uint32_t>(step);
        input.Message = {kind, key, x, y};
        replay.Inputs.push_back(input);
    }
    if (in.Left() != 0)
        return fail("the replay has bytes after its inputs");
    return true;
}

bool HasReplayMagic(const std::string& bytes)
{
    return bytes.size() >= sizeof(kMagic) && bytes.compare(0, sizeof(kMagic), kMagic, sizeof(kMagic)) == 0;
}

bool ReadReplayFile(const std::string& path, TReplay& replay, std::string& error)
{
    std::string bytes;
    // Only a regular file, and never more than one byte beyond the limit, whatever it holds.
    if (!ReadRegularFile(path, kMaxReplayBytes, bytes, error))
    {
        error = "cannot be read: " + error;
        return false;
    }
    return DecodeReplay(bytes, replay, error);
}

bool WriteReplayFile(const std::string& path, const TReplay& replay, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = EncodeReplay(replay);
    // The flush brings out a failure such as a full disk while it can still be reported; the
    // stream's destructor would swallow it.
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush())
    {
        error = "cannot be written";
        return false;
    }
    return true;
}
