/*
 * Turns a recorded run into a compact checksummed file and back, and plays such a run beside a
 * live race as a moving place and a time gap. TGhostRecorder gathers one point per step into a
 * TGhostPath, which the encoder packs and the decoder checks in full before handing it over.
 * TGhostRider then walks the recorded path by step count. For both classes StartLevel has to come
 * before the level's steps, since it chooses the point list and stores or implies point 0.
 * Positions are relative to the finish line, and a smaller Y is farther up the road.
 */
#include "game/race/Ghost.h"

#include "game/race/Bike.h"
#include "platform/SafeFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace
{
constexpr char kMagic[8] = {'D', 'R', 'V', 'G', 'H', 'O', 'S', 'T'};
constexpr uint16_t kFormat = 1;
// A 10-minute run takes about 54,000 points of 16 bytes; two hours of play bound the rest.
constexpr uint32_t kMaxPoints = 2 * 60 * 60 * 90 + 1000;
constexpr uint32_t kMaxLevels = 1000;
// Room for the other limits together: 649,000 points of 16 bytes are 10,384,000 bytes, and 1,000
// level heads of 8 bytes add 8,000.
constexpr size_t kMaxGhostBytes = 16u << 20;

// Lowest byte first whatever the machine's own order, so 0x01020304 is stored as 04 03 02 01.
// TReader::U32 relies on this order.
void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// Failure is sticky: a read past the end clears Ok, returns 0 and leaves At alone, so a caller may
// read several fields and test Ok once. It holds a reference, so the string must outlive the
// reader.
struct TReader
{
    const std::string& Bytes;
    size_t At = 0;
    bool Ok = true;

    uint32_t U32()
    {
        if (At + 4 > Bytes.size())
        {
            Ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<unsigned char>(Bytes[At + static_cast<size_t>(i)]))
                     << (8 * i);
        At += 4;
        return value;
    }
    float Float()
    {
        const uint32_t bits = U32();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

uint32_t Crc(const std::string& bytes, size_t length)
{
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(length)));
}
} // namespace

std::string EncodeGhostPath(const TGhostPath& path)
{
    std::string body;
    PutU32(body, static_cast<uint32_t>(path.Day));
    PutU32(body, static_cast<uint32_t>(path.Levels.size()));
    for (const auto& [level, points] : path.Levels)
    {
        PutU32(body, static_cast<uint32_t>(level));
        PutU32(body, static_cast<uint32_t>(points.size()));
        for (const TGhostPoint& point : points)
        {
            PutFloat(body, point.X);
            PutFloat(body, point.Y);
            PutFloat(body, point.Angle);
            PutU32(body, static_cast<uint32_t>(point.Pattern));
        }
    }
    // compressBound gives the worst-case size for the buffer; compress2 then replaces packedSize
    // with the length really used, and the resize cuts off the rest.
    uLongf packedSize = compressBound(body.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(body.data()), body.size(), Z_BEST_SPEED);
    packed.resize(packedSize);

    std::string out(kMagic, sizeof kMagic);
    out += static_cast<char>(kFormat & 0xFF);
    out += static_cast<char>(kFormat >> 8);
    PutU32(out, static_cast<uint32_t>(body.size()));
    out += packed;
    // The checksum comes last because it covers the magic, format, size and packed data before it.
    PutU32(out, Crc(out, out.size()));
    return out;
}

bool DecodeGhostPath(const std::string& bytes, TGhostPath& path, std::string& error)
{
    constexpr size_t kHead = sizeof kMagic + 2 + 4;
    if (bytes.size() < kHead + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    {
        error = "not a ghost file";
        return false;
    }
    // In a 100-byte file the checksum sits at byte 96 and covers bytes 0 to 95. Checking it before
    // the format means a flipped format byte is reported as damage.
    TReader crcReader{bytes, bytes.size() - 4};
    if (crcReader.U32() != Crc(bytes, bytes.size() - 4))
    {
        error = "the ghost file is damaged";
        return false;
    }
    if ((static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8) != kFormat)
    {
        error = "the ghost file is of another format";
        return false;
    }
    TReader sizeReader{bytes, sizeof kMagic + 2};
    const uint32_t bodySize = sizeReader.U32();
    // The size is checked before the body is allocated, so a false header can't ask for up to 4
    // GB.
    if (bodySize > kMaxGhostBytes)
    {
        error = "the ghost file is too large";
        return false;
    }
    std::string body(bodySize, '\0');
    uLongf unpacked = bodySize;
    if (uncompress(reinterpret_cast<Bytef*>(body.data()), &unpacked,
                   reinterpret_cast<const Bytef*>(bytes.data() + kHead), bytes.size() - kHead - 4) != Z_OK ||
        unpacked != bodySize)
    {
        error = "the ghost file is damaged";
        return false;
    }
    TReader in{body};
    TGhostPath read;
    read.Day = static_cast<int32_t>(in.U32());
    const uint32_t levels = in.U32();
    uint32_t total = 0;
    for (uint32_t i = 0; in.Ok && i < levels && i < kMaxLevels; ++i)
    {
        const auto level = static_cast<int32_t>(in.U32());
        const uint32_t count = in.U32();
        total += count;
        // The count is also held against the bytes left, at 16 per point, before resize allocates
        // anything. That test also catches a count large enough to wrap total.
        if (!in.Ok || total > kMaxPoints || count > (body.size() - in.At) / 16)
        {
            in.Ok = false;
            break;
        }
        std::vector<TGhostPoint>& points = read.Levels[level];
        points.resize(count);
        for (TGhostPoint& point : points)
        {
            point.X = in.Float();
            point.Y = in.Float();
            point.Angle = in.Float();
            point.Pattern = static_cast<int32_t>(in.U32());
            // A NaN would break the ordering that the rider's running minimum and binary search
            // depend on.
            if (!std::isfinite(point.X) || !std::isfinite(point.Y) || !std::isfinite(point.Angle) ||
                point.Pattern < 0 || point.Pattern > 64)
                in.Ok = false;
        }
    }
    // Reading must end exactly at the body's end, so leftover bytes are refused too. The loop
    // stops at kMaxLevels, hence the separate test here.
    if (!in.Ok || levels > kMaxLevels || in.At != body.size())
    {
        error = "the ghost file is damaged";
        return false;
    }
    // Assigned last, so a failed decode leaves the caller's path as it was.
    path = std::move(read);
    return true;
}

bool ReadGhostFile(const std::string& file, TGhostPath& ghost, std::string& error)
{
    // Only a regular file, and never much more than the largest ghost packs into, whatever it holds.
    constexpr size_t kMaxFileBytes = kMaxGhostBytes + (kMaxGhostBytes >> 8) + 64;
    std::string bytes;
    if (!ReadRegularFile(file, kMaxFileBytes, bytes, error))
    {
        error = "cannot be read: " + error;
        return false;
    }
    if (bytes.size() > kMaxFileBytes)
    {
        error = "the ghost file is too large";
        return false;
    }
    return DecodeGhostPath(bytes, ghost, error);
}

bool WriteGhostFile(const std::string& file, const TGhostPath& ghost, std::string& error)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string bytes = EncodeGhostPath(ghost);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test reports either.
    if (!out.flush())
    {
        error = "cannot be written";
        return false;
    }
    return true;
}

TGhostPoint GhostPointOf(const TPlayer& bike, const TSprite& finishLine)
{
    return {bike.X - finishLine.X, bike.Y - finishLine.Y, bike.Angle, bike.PatternIndex};
}

TGhostRider::TGhostRider(TGhostPath path) : Recorded(std::move(path)) {}

void TGhostRider::StartLevel(int32_t level, const TGhostPoint& bike)
{
    Steps = 0;
    BikeFarthest = bike.Y;
    BikeReached = 0;
    Farthest.clear();
    const auto found = Recorded.Levels.find(level);
    // An empty recording counts as none, which keeps size() - 1 in Place from wrapping.
    Level = found == Recorded.Levels.end() || found->second.empty() ? nullptr : &found->second;
    if (!Level)
        return;
    // Y values 900, 880, 890, 870 give 900, 880, 880, 870: riding back doesn't undo progress.
    float farthest = (*Level)[0].Y;
    for (const TGhostPoint& point : *Level)
        Farthest.push_back(farthest = std::min(farthest, point.Y));
}

std::optional<TGhostPoint> TGhostRider::Place() const
{
    if (!Level)
        return std::nullopt;
    return (*Level)[std::min(static_cast<size_t>(Steps), Level->size() - 1)];
}

void TGhostRider::Step(const TGhostPoint& bike)
{
    Steps += 1;
    // Strictly less, so standing still or returning to the same place keeps the first step that
    // got there.
    if (bike.Y < BikeFarthest)
    {
        BikeFarthest = bike.Y;
        BikeReached = Steps;
    }
}

std::optional<int32_t> TGhostRider::GapSteps() const
{
    if (!Level)
        return std::nullopt;
    // Farthest never rises: the first step it is up to the bike's farthest is when the ghost got
    // there.
    const auto reached =
        std::lower_bound(Farthest.begin(), Farthest.end(), BikeFarthest, std::greater<float>());
    if (reached == Farthest.end())
        return std::nullopt;
    // With Farthest 900, 880, 880, 870 and the bike first at 875 on step 5, the search stops at
    // index 3 and the gap is 2.
    return BikeReached - static_cast<int32_t>(reached - Farthest.begin());
}

void TGhostRecorder::StartLevel(int32_t level, const TGhostPoint& start)
{
    // Map entries stay put when other levels are added, so the pointer holds. Starting a level
    // again discards its earlier points.
    Level = &Path.Levels[level];
    Level->clear();
    Level->push_back(start);
}

void TGhostRecorder::Step(const TGhostPoint& point)
{
    if (Level && Level->size() < kMaxPoints)
        Level->push_back(point);
}

std::string GhostGapText(int32_t steps)
{
    // Nine steps make a tenth of a second: 126 steps give 14 tenths, printed as "+1.4 s". The sign
    // is taken from steps, and zero gets a plus.
    const long tenths = std::lround(std::abs(steps) / 9.0);
    char text[32];
    std::snprintf(text, sizeof text, "%c%ld.%ld s", steps < 0 ? '-' : '+', tenths / 10, tenths % 10);
    return text;
}
