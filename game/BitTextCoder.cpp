#include "game/BitTextCoder.h"

#include <array>
#include <cstdint>

namespace BitTextCoder
{
namespace
{
// Alphabet position of every byte, or -1 for a character outside the alphabet.
constexpr std::array<int8_t, 256> kPositions = []
{
    std::array<int8_t, 256> positions{};
    positions.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        positions[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return positions;
}();
static_assert(kAlphabet.size() == 32);
} // namespace

std::string Encode(std::string_view text)
{
    // The zero bits that go in front make the first group short; everything after is
    // whole groups, so the bits can be consumed from the left as they come.
    const size_t bitCount = text.size() * 8;
    const size_t padding = (5 - bitCount % 5) % 5;
    std::string code;
    code.reserve((bitCount + padding) / 5);
    unsigned group = 0;
    size_t groupBits = padding;
    for (unsigned char byte : text)
    {
        for (int bit = 7; bit >= 0; --bit)
        {
            group = (group << 1) | ((byte >> bit) & 1u);
            if (++groupBits == 5)
            {
                code += kAlphabet[group];
                group = 0;
                groupBits = 0;
            }
        }
    }
    return code;
}

std::string Decode(std::string_view code)
{
    size_t valueCount = 0;
    for (unsigned char c : code)
        if (kPositions[c] >= 0)
            ++valueCount;
    // Only an empty code is shorter than 8 bits once the zero bits are in front.
    const size_t bitCount = valueCount * 5;
    const size_t padding = (8 - bitCount % 8) % 8;
    std::string text;
    text.reserve((bitCount + padding) / 8);
    unsigned byte = 0;
    size_t byteBits = padding;
    for (unsigned char c : code)
    {
        const int value = kPositions[c];
        if (value < 0)
            continue;
        for (int bit = 4; bit >= 0; --bit)
        {
            byte = (byte << 1) | ((static_cast<unsigned>(value) >> bit) & 1u);
            if (++byteBits == 8)
            {
                text += static_cast<char>(byte);
                byte = 0;
                byteBits = 0;
            }
        }
    }
    return text;
}
} // namespace BitTextCoder
