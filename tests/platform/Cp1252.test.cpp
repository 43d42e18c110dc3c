/*
 * Checks the conversion between code page 1252 and UTF-8, first on chosen strings and then on all
 * 256 byte values, including the way back through Utf8ToCp1252.
 */
#include "platform/Cp1252.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

TEST(Cp1252, BytesBecomeTheirCharactersInUtf8)
{
    struct TCase
    {
        const char* What;
        // A string with its length, since a char pointer would end at the nul inside the last
        // case.
        std::string Bytes;
        std::string Utf8;
    };
    const TCase cases[] = {
        {"plain letters", "Ann 42", "Ann 42"},
        {"Latin-1 half", "\xE9\xFF\xA0", "\xC3\xA9\xC3\xBF\xC2\xA0"},
        {"euro sign", "\x80", "\xE2\x82\xAC"},
        {"S caron and OE", "\x8A\x8C", "\xC5\xA0\xC5\x92"},
        {"last of the page's own block", "\x9F", "\xC5\xB8"},
        {"trademark", "\x99", "\xE2\x84\xA2"},
        {"a hole stays its C1 control", "\x81", "\xC2\x81"},
        {"nul inside", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Cp1252::ToUtf8(c.Bytes), c.Utf8);
    }
}

TEST(Cp1252, EveryTypableByteComesBackFromItsCharacter)
{
    int printable = 0;
    for (int byte = 0; byte < 256; ++byte)
    {
        SCOPED_TRACE(byte);
        const auto b = static_cast<unsigned char>(byte);
        const bool hole = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        EXPECT_EQ(Cp1252::IsPrintable(b), byte >= 0x20 && byte != 0x7F && !hole);
        // A hole does not come back: 0x81 becomes the control U+0081, for which FromCodePoint
        // gives -1. Unprintable bytes such as 0x7F do come back.
        EXPECT_EQ(Cp1252::FromCodePoint(Cp1252::CodePoint(b)), hole ? -1 : byte);
        // The keyboard's path (UTF-8 from SDL) gives the same byte back.
        if (Cp1252::IsPrintable(b))
        {
            ++printable;
            EXPECT_EQ(Utf8ToCp1252(Cp1252::ToUtf8(std::string(1, static_cast<char>(b))).c_str()),
                      std::string(1, static_cast<char>(b)));
        }
    }
    // 0x20 to 0x7E are 95, 0xA0 to 0xFF are 96, and 0x80 to 0x9F are 32 less the five holes.
    EXPECT_EQ(printable, 95 + 96 + 27);
}
