/*
 * Pins down a text coding that writes five bits as one character from an alphabet of 32. When the
 * bits are no multiple of five, zero bits are added in front, and decoding turns them into one
 * extra zero byte. The tests cover both directions, each remainder of the length by five, and
 * characters to be skipped.
 */
#include "game/BitTextCoder.h"

#include <gtest/gtest.h>

#include <set>

using namespace std::string_literals;

TEST(BitTextCoder, TheAlphabetIsThirtyTwoDistinctUpperCaseLettersAndDigits)
{
    std::set<char> seen;
    for (char c : BitTextCoder::kAlphabet)
    {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 32u);
}

TEST(BitTextCoder, FalseTakesEightCharactersAndComesBackUnchanged)
{
    const std::string code = BitTextCoder::Encode("false");
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(BitTextCoder::Decode(code), "false");
}

TEST(BitTextCoder, TrueTakesSevenCharactersAndComesBackWithAZeroByteInFront)
{
    const std::string code = BitTextCoder::Encode("true");
    EXPECT_EQ(code.size(), 7u);
    EXPECT_EQ(BitTextCoder::Decode(code), "\0true"s);
}

TEST(BitTextCoder, ABCBecomesTheFiveAlphabetPositionsOfItsBits)
{
    const std::string code = BitTextCoder::Encode("abc");
    const auto& a = BitTextCoder::kAlphabet;
    // The 24 bits of 61 62 63 hex get one zero bit in front: 00110 00010 11000 10011 00011, which
    // is 6, 2, 24, 19, 3.
    EXPECT_EQ(code, std::string({a[6], a[2], a[24], a[19], a[3]}));
    EXPECT_EQ(BitTextCoder::Decode(code), "\0abc"s);
}

TEST(BitTextCoder, EmptyStaysEmptyBothWays)
{
    EXPECT_EQ(BitTextCoder::Encode(""), "");
    EXPECT_EQ(BitTextCoder::Decode(""), "");
}

TEST(BitTextCoder, EveryByteValueSurvivesWhenTheLengthIsAMultipleOfFive)
{
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += static_cast<char>(255 - i);
    ASSERT_EQ(text.size() % 5, 0u);
    const std::string code = BitTextCoder::Encode(text);
    // 255 bytes are 2040 bits, so 408 characters with nothing left over.
    EXPECT_EQ(code.size(), text.size() * 8 / 5);
    EXPECT_EQ(code.find_first_not_of(BitTextCoder::kAlphabet), std::string::npos);
    EXPECT_EQ(BitTextCoder::Decode(code), text);
}

TEST(BitTextCoder, OtherLengthsComeBackWithOneZeroByteInFront)
{
    for (const char* raw : {"a", "ab", "abcd", "abcdef", "Anonymous"})
    {
        const std::string text = raw;
        SCOPED_TRACE(text);
        const std::string code = BitTextCoder::Encode(text);
        // Rounds up to whole characters: the 72 bits of "Anonymous" take 15.
        EXPECT_EQ(code.size(), (text.size() * 8 + 4) / 5);
        EXPECT_EQ(BitTextCoder::Decode(code), "\0"s + text);
    }
}

TEST(BitTextCoder, CharactersOutsideTheAlphabetAreSkipped)
{
    const std::string code = BitTextCoder::Encode("hello");
    // The hyphen, the lower-case a, the line break, the 1 and the space all lie outside the
    // alphabet.
    std::string noisy = "-" + code.substr(0, 3) + "a\r\n" + code.substr(3) + "1 ";
    EXPECT_EQ(BitTextCoder::Decode(noisy), "hello");
}

TEST(BitTextCoder, ASkippedCharacterShiftsTheBitsThatFollow)
{
    std::string code = BitTextCoder::Encode("hello world");
    code.erase(4, 1);
    EXPECT_NE(BitTextCoder::Decode(code).substr(1), "hello world");
}
