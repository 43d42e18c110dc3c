/*
 * Maps bytes to code points and back through one 32-entry table, and builds UTF-8 on top of the
 * forward mapping. Bytes outside the table's range map to themselves.
 */
#include "platform/Cp1252.h"

#include <array>
#include <cstdint>

namespace Cp1252
{
namespace
{
// Bytes 0x80..0x9F; every other byte is the Latin-1 character of its value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsHole(unsigned char byte)
{
    // A hole is marked by an entry equal to its own byte, as 0x81 is at index 1.
    return byte >= 0x80 && byte <= 0x9F && kHigh[byte - 0x80] == byte;
}
} // namespace

char32_t CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : byte;
}

bool IsPrintable(unsigned char byte)
{
    return byte >= 0x20 && byte != 0x7F && !IsHole(byte);
}

int FromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    // Searches the table backwards: 0x20AC sits at index 0 and gives 0x80.
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == codePoint && !IsHole(static_cast<unsigned char>(0x80 + i)))
            return static_cast<int>(0x80 + i);
    return -1;
}

std::string ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        const char32_t cp = CodePoint(static_cast<unsigned char>(c));
        if (cp < 0x80)
            out += static_cast<char>(cp);
        else if (cp < 0x800)
        {
            // Two bytes: 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            // Three bytes suffice, as table entries are 16-bit and none is a surrogate: 0x20AC
            // becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
} // namespace Cp1252
