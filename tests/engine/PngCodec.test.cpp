/*
 * Checks the picture decoders from both sides: what EncodePng writes must decode to equal pixels,
 * and damaged input must be refused. PNG cases start from a freshly encoded sample, bitmap cases
 * from one cut out of an archive fixture. The bad inputs are then made by truncating or patching
 * those bytes.
 */
#include "engine/PngCodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
// A file that cannot be opened gives an empty vector, not an error; the bitmap test then stops at
// its ASSERT_NE, because the search finds nothing.
std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(DRAVELO_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TRgbaImage Sample()
{
    TRgbaImage image;
    image.Width = 3;
    image.Height = 2;
    // Pixels are 0xAARRGGBB. The half-transparent red would come back as 0x80800000 if alpha were
    // multiplied into the colour on the way.
    image.Pixels = {0xFFFF0000, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000, 0xFFFFFFFF};
    return image;
}
} // namespace

TEST(PngCodec, EncodedPicturesDecodeToTheSamePixels)
{
    const auto bytes = EncodePng(Sample());
    TRgbaImage back;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, Sample());
    TRgbaImage sniffed;
    ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), sniffed));
    EXPECT_EQ(sniffed, Sample());
}

TEST(PngCodec, RefusesDamagedAndOversizedPngs)
{
    const auto good = EncodePng(Sample());
    struct TCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
    // The closing IEND chunk takes 12 bytes, so dropping 20 also removes the last 8 bytes of the
    // chunk before it.
    cases.push_back({"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20)});
    {
        // 5000 pixels wide, with the header's checksum made right so only the size is wrong.
        auto b = good;
        PutBe32(b, 16, 5000);
        // The checksum covers the 4-byte chunk type at 12 and the 13 header bytes after it, 17 in
        // all, and is stored right behind them at 29.
        PutBe32(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
        cases.push_back({"wider than the limit", b});
    }
    {
        auto b = good;
        b[20] ^= 1; // height changed, checksum left
        cases.push_back({"bad header checksum", b});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TRgbaImage image;
        std::string error;
        // An empty vector may hand over a null pointer, so the size must be checked before a byte
        // is read.
        EXPECT_FALSE(DecodePng(c.Bytes.data(), c.Bytes.size(), image, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.Empty());
    }
}

TEST(PngCodec, BitmapsDecodeAndTheirHeadersAreCheckedFirst)
{
    // The fixture's item holds a 3 x 2 bitmap of pure green.
    const auto archive = ReadFixture("fuzz/OilArchive/bitmap-item.oil");
    const std::vector<uint8_t> bm = {'B', 'M'};
    auto at = std::search(archive.begin(), archive.end(), bm.begin(), bm.end());
    ASSERT_NE(at, archive.end());
    ASSERT_GT(archive.end() - at, 6);
    // Little-endian file size from the bitmap header. The top byte is widened before the shift,
    // since 0x80 << 24 does not fit an int.
    const size_t fileSize = at[2] | at[3] << 8 | at[4] << 16 | static_cast<size_t>(at[5]) << 24;
    ASSERT_LE(fileSize, static_cast<size_t>(archive.end() - at));
    const std::vector<uint8_t> bitmap(at, at + static_cast<long>(fileSize));
    TRgbaImage image;
    ASSERT_TRUE(DecodeBitmap(bitmap.data(), bitmap.size(), image));
    EXPECT_EQ(image.Width, 3);
    EXPECT_EQ(image.Height, 2);
    for (uint32_t p : image.Pixels)
        EXPECT_EQ(p, 0xFF00FF00u);

    auto huge = bitmap;
    PutLe32(huge, 18, 30000); // 30000 x 30000 from a file of a few dozen bytes
    PutLe32(huge, 22, 30000);
    EXPECT_FALSE(DecodeBitmap(huge.data(), huge.size(), image));
    auto shortPixels = bitmap;
    shortPixels.resize(shortPixels.size() - 4);
    EXPECT_FALSE(DecodeBitmap(shortPixels.data(), shortPixels.size(), image));
    auto notBitmap = bitmap;
    notBitmap[0] = 'X';
    EXPECT_FALSE(DecodePicture(notBitmap.data(), notBitmap.size(), image));
}
