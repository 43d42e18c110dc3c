/*
 * Checks the reader and writer of the image list archive against each other and against streams
 * put together by hand. Round trips go through WriteOilArchive and ReadOilArchive; TOilWriter
 * builds the forms a plain round trip would not show. The damage tests start from one well-formed
 * archive with recorded offsets, change or cut it at a known place, and expect an error together
 * with the items begun before that place. Those offsets follow the exact order of the writer
 * calls, so a change to the layout moves the damage too.
 */
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
std::vector<uint8_t> SmallPng(uint32_t color)
{
    TRgbaImage image;
    image.Width = 2;
    image.Height = 2;
    image.Pixels.assign(4, color);
    return EncodePng(image);
}

// Transparent colour and file path stay at the item's defaults, so a test that needs them sets
// them afterwards on items.back().
TOilItem NamedItem(const std::string& name, int32_t tileWidth)
{
    TOilItem item;
    item.Name = name;
    item.Picture = TOilPicture{kOilPngClass, SmallPng(0xFF112233)};
    item.TileHeight = 2;
    item.TileWidth = tileWidth;
    item.Transparent = false;
    return item;
}
} // namespace

TEST(OilFormat, WriterOutputReadsBackAsTheSameItems)
{
    // The values sit on either side of the size limits: 5 fits a signed byte (up to 127), 300
    // needs 16 bits (up to 32767) and 70000 needs 32. A name of 300 characters is past the 255
    // that a one-byte length can count.
    std::vector<TOilItem> items;
    items.push_back(NamedItem("logo", 5));       // 8-bit integers
    items.push_back(NamedItem("b_stgame", 300)); // 16-bit
    items.back().TransparentColor = 0x0000FF;    // written as the identifier clRed
    items.back().Transparent = true;
    items.push_back(NamedItem(std::string(300, 'n'), 70000)); // long string, 32-bit integer
    items.back().TransparentColor = 0x123456;                 // no name: an integer
    items.back().Filepath = "Data/extra.png";
    // A negative width comes back as -3 only if the reader extends the sign of the stored integer.
    items.push_back(NamedItem("negative", -3));
    items.back().TransparentColor = static_cast<int32_t>(0x8000000F); // clBtnFace
    TOilItem bitmap;
    bitmap.Name = "bmp";
    bitmap.Picture = TOilPicture{kOilBitmapClass, {'B', 'M', 1, 2, 3}};
    items.push_back(bitmap);
    items.emplace_back(); // an item with no property at all

    const auto bytes = WriteOilArchive(items);
    const auto result = ReadOilArchive(bytes.data(), bytes.size());
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Items, items);
}

TEST(OilFormat, HeaderCarriesTheResourceFieldsAndTheStreamLength)
{
    const auto bytes = WriteOilArchive({NamedItem("a", 1)});
    const std::string name = "TIMAGELISTCOLLECTIONCOMPONENT";
    // The name has 29 characters, so the length field starts at 35 and the last byte read below is
    // at 42; more than 43 bytes covers every index used.
    ASSERT_GT(bytes.size(), name.size() + 14);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x0A);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 3 + static_cast<long>(name.size())), name);
    EXPECT_EQ(bytes[3 + name.size()], 0);
    // Three leading bytes and the name's closing zero make 4, and two more bytes lie before the
    // length.
    const size_t lengthAt = name.size() + 4 + 2;
    // The length is stored low byte first. The top byte is widened to unsigned before the shift,
    // as a shift by 24 in int could run into the sign bit.
    const uint32_t length = bytes[lengthAt] | bytes[lengthAt + 1] << 8 | bytes[lengthAt + 2] << 16 |
                            static_cast<uint32_t>(bytes[lengthAt + 3]) << 24;
    // The length counts what follows its own four bytes, so the signature TPF0 is already part of
    // it.
    EXPECT_EQ(length, bytes.size() - lengthAt - 4);
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(lengthAt) + 4,
                          bytes.begin() + static_cast<long>(lengthAt) + 8),
              "TPF0");
}

TEST(OilFormat, EveryStringTagAndTheOptionalPrefixesRead)
{
    TOilWriter w;
    w.WriteHeader("anything");
    w.WriteByte(0xF2); // prefix with the child-position flag, then its integer
    w.WriteInt16(7);
    w.WriteShortStringRaw("TImageListCollectionComponent");
    w.WriteShortStringRaw("Archive1");
    w.WriteShortStringRaw("List");
    w.WriteTag(TOilTag::Collection);
    w.WriteInt8(0); // an item index, read and ignored
    w.WriteTag(TOilTag::List);
    w.WriteShortStringRaw("Name");
    // The last character takes four UTF-8 bytes and does not fit one 16-bit unit, so the reader
    // must join a pair of units to give the same text back.
    w.WriteWideString("caf\xC3\xA9 \xF0\x9F\x98\x80");
    w.WriteShortStringRaw("Filepath");
    w.WriteUtf8String("Data/x.png");
    w.WriteShortStringRaw("transparentcolor"); // names compare without case
    // Identifiers compare without case as well: this one must give the value of clLime, 0x00FF00.
    w.WriteIdent("CLLIME");
    w.WriteTag(TOilTag::Null);
    // The index of the second item, this time 32 bits wide; like the first it has no effect on the
    // result.
    w.WriteInt32(1);
    w.WriteTag(TOilTag::List);
    w.WriteShortStringRaw("Name");
    w.WriteLongString("second");
    w.WriteShortStringRaw("TileWidth");
    w.WriteInt32(12);
    w.WriteShortStringRaw("Transparent");
    w.WriteBoolean(false);
    w.WriteShortStringRaw("Picture.Data");
    w.WritePictureData({"TIcon", {1, 2, 3}}); // a class we do not read: no picture
    // The four end marks close, in this order, the second item, the collection, the component's
    // properties and its list of children.
    w.WriteTag(TOilTag::Null);
    w.WriteTag(TOilTag::Null);
    w.WriteTag(TOilTag::Null);
    w.WriteTag(TOilTag::Null);
    const auto bytes = w.Finish();

    const auto result = ReadOilArchive(bytes.data(), bytes.size());
    ASSERT_TRUE(result.Ok) << result.Error;
    ASSERT_EQ(result.Items.size(), 2u);
    EXPECT_EQ(result.Items[0].Name, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(result.Items[0].Filepath, "Data/x.png");
    EXPECT_EQ(result.Items[0].TransparentColor, 0x00FF00);
    EXPECT_EQ(result.Items[1].Name, "second");
    EXPECT_EQ(result.Items[1].TileWidth, 12);
    EXPECT_EQ(result.Items[1].Transparent, false);
    // The item does have a picture value, but an empty one. That differs from damaged or refused
    // data, after which the optional itself is unset.
    ASSERT_TRUE(result.Items[1].Picture.has_value());
    EXPECT_TRUE(result.Items[1].Picture->ClassName.empty());
    EXPECT_TRUE(result.Items[1].Picture->Data.empty());
}

// The same property comes three times in one component. The second collection takes the place of
// the first instead of adding to it, so one item is left, and the empty third one changes nothing.
TEST(OilFormat, ASecondNonEmptyCollectionReplacesTheFirst)
{
    TOilWriter w;
    w.WriteHeader();
    w.WriteShortStringRaw("TImageListCollectionComponent");
    w.WriteShortStringRaw("");
    for (const char* name : {"first", "second"})
    {
        w.WriteShortStringRaw("List");
        w.WriteTag(TOilTag::Collection);
        w.WriteTag(TOilTag::List);
        w.WriteShortStringRaw("Name");
        w.WriteString(name);
        w.WriteTag(TOilTag::Null);
        w.WriteTag(TOilTag::Null);
    }
    w.WriteShortStringRaw("List");
    w.WriteTag(TOilTag::Collection); // empty: keeps what is there
    w.WriteTag(TOilTag::Null);
    w.WriteTag(TOilTag::Null);
    w.WriteTag(TOilTag::Null);
    const auto bytes = w.Finish();
    const auto result = ReadOilArchive(bytes.data(), bytes.size());
    ASSERT_TRUE(result.Ok) << result.Error;
    ASSERT_EQ(result.Items.size(), 1u);
    EXPECT_EQ(result.Items[0].Name, "second");
}

namespace
{
// An archive of three items written value by value, with the offsets of its structural
// boundaries, so damage can be put exactly there.
struct TMarkedArchive
{
    std::vector<uint8_t> Bytes;
    // Offsets count from the start of Bytes, header included. They are taken while writing, so
    // they hold only as long as Finish leaves the bytes already written in their places.
    std::map<std::string, size_t> At;
};

TMarkedArchive MarkedArchive()
{
    TMarkedArchive a;
    TOilWriter w;
    // Call it before the write it names: it records where the next byte will go.
    auto mark = [&](const std::string& name) { a.At[name] = w.Bytes.size(); };
    w.WriteHeader();
    mark("root");
    w.WriteShortStringRaw("TImageListCollectionComponent");
    w.WriteShortStringRaw("");
    mark("list");
    w.WriteShortStringRaw("List");
    w.WriteTag(TOilTag::Collection);
    for (const char* name : {"A", "B", "C"})
    {
        const std::string n = name;
        mark(n + ".begin");
        w.WriteTag(TOilTag::List);
        mark(n + ".name");
        w.WriteShortStringRaw("Name");
        w.WriteString(n + "-name");
        mark(n + ".picture");
        w.WriteShortStringRaw("Picture.Data");
        mark(n + ".picture.value");
        w.WritePictureData({kOilPngClass, SmallPng(0xFF00FF00)});
        mark(n + ".tilewidth");
        w.WriteShortStringRaw("TileWidth");
        mark(n + ".tilewidth.value");
        w.WriteInteger(1);
        mark(n + ".end");
        w.WriteTag(TOilTag::Null);
    }
    mark("collection.end");
    w.WriteTag(TOilTag::Null);
    mark("properties.end");
    w.WriteTag(TOilTag::Null);
    mark("children");
    w.WriteTag(TOilTag::Null);
    a.Bytes = w.Finish();
    return a;
}

// Overwrites four bytes in place, low byte first: 0x7FFFFFF0 becomes F0 FF FF 7F. The vector does
// not grow, so at + 3 must lie inside it.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
} // namespace

TEST(OilFormat, DamagedArchivesKeepTheItemsReadBeforeTheDamage)
{
    const TMarkedArchive base = MarkedArchive();
    // The undamaged archive must read without error, or the failures expected below would prove
    // nothing about the damage.
    ASSERT_TRUE(ReadOilArchive(base.Bytes.data(), base.Bytes.size()).Ok);
    // map::at throws on an unknown name, so a misspelt mark cannot quietly turn into offset 0.
    const auto at = [&](const std::string& name) { return base.At.at(name); };
    const auto cutAt = [&](size_t n)
    { return std::vector<uint8_t>(base.Bytes.begin(), base.Bytes.begin() + static_cast<long>(n)); };

    struct TCase
    {
        std::string Name;
        std::vector<uint8_t> Bytes;
        std::vector<std::string> Names; // names of the items kept ("" for an item without one)
        bool PictureOfLast = true;      // whether the last kept item has its picture
    };
    std::vector<TCase> cases;
    cases.push_back({"empty file", {}, {}});
    cases.push_back({"cut in the header", cutAt(5), {}});
    cases.push_back({"cut after the signature", cutAt(at("root")), {}});
    {
        auto b = base.Bytes;
        b[0] = 0xFE;
        cases.push_back({"wrong first byte", b, {}});
    }
    {
        auto b = base.Bytes;
        b[1] = 0x0B;
        cases.push_back({"wrong resource type", b, {}});
    }
    {
        auto b = base.Bytes;
        // The header ends with the signature, so the byte before "root" is its last character.
        b[at("root") - 1] = 'X';
        cases.push_back({"no TPF0", b, {}});
    }
    cases.push_back({"cut before the collection", cutAt(at("list")), {}});
    cases.push_back({"cut after the first item", cutAt(at("B.begin")), {"A-name"}});
    // Two characters of the name are lost. The item had already begun, so it is kept, without name
    // or picture.
    cases.push_back({"cut inside the second name", cutAt(at("B.picture") - 2), {"A-name", ""}, false});
    cases.push_back(
        {"cut inside the second picture", cutAt(at("B.tilewidth") - 10), {"A-name", "B-name"}, false});
    // All three items are whole here and only end marks are missing, yet the result is still an
    // error.
    cases.push_back({"cut before the end of the collection",
                     cutAt(at("collection.end")),
                     {"A-name", "B-name", "C-name"}});
    cases.push_back({"cut before the child list", cutAt(at("children")), {"A-name", "B-name", "C-name"}});
    {
        // The tile width is written after name and picture, so in this case and the next two B
        // keeps both, while C is not read at all.
        auto b = base.Bytes;
        b[at("B.tilewidth.value")] = 5; // not a tag of the stream
        cases.push_back({"bad tag", b, {"A-name", "B-name"}});
    }
    {
        auto b = base.Bytes;
        b[at("B.tilewidth.value")] = static_cast<uint8_t>(TOilTag::String);
        cases.push_back({"string where an integer belongs", b, {"A-name", "B-name"}});
    }
    {
        auto b = base.Bytes;
        // The offset steps over the length byte of the short string to its first letter.
        b[at("B.tilewidth") + 1] = 'Q'; // "QileWidth"
        cases.push_back({"unknown property", b, {"A-name", "B-name"}});
    }
    {
        auto b = base.Bytes;
        // The offset steps over the tag to the four-byte length, which now claims far more than
        // the archive holds.
        PutU32(b, at("B.picture.value") + 1, 0x7FFFFFF0);
        cases.push_back({"huge binary length", b, {"A-name", "B-name"}, false});
    }
    {
        auto b = base.Bytes;
        // Read as a signed number this is -16, so a check against an upper bound alone would let
        // it through.
        PutU32(b, at("B.picture.value") + 1, 0xFFFFFFF0);
        cases.push_back({"negative binary length", b, {"A-name", "B-name"}, false});
    }
    {
        auto b = base.Bytes;
        // After the tag and the four-byte length comes the length of the class name. It claims 255
        // bytes inside a value of 20.
        b[at("B.picture.value") + 5] = 0xFF; // class name longer than the binary value
        PutU32(b, at("B.picture.value") + 1, 20);
        cases.push_back({"class name outside the picture", b, {"A-name", "B-name"}, false});
    }
    {
        auto b = base.Bytes;
        // Five bytes on, past the length byte and "Name", is the tag of the value. The long form
        // has a four-byte length, so three bytes go in before the old length 6: FF FF FF 06 reads
        // as 0x06FFFFFF, over 117 million.
        b[at("B.name") + 5] = static_cast<uint8_t>(TOilTag::LString);
        b.insert(b.begin() + static_cast<long>(at("B.name") + 6), {0xFF, 0xFF, 0xFF});
        cases.push_back({"huge long string length", b, {"A-name", ""}, false});
    }
    {
        auto b = base.Bytes;
        b[at("B.name") + 5] = static_cast<uint8_t>(TOilTag::WString);
        b.insert(b.begin() + static_cast<long>(at("B.name") + 6), {0xFF, 0xFF, 0xFF});
        cases.push_back({"huge wide string length", b, {"A-name", ""}, false});
    }
    {
        auto b = base.Bytes;
        // This byte was the end mark of the child list; any other value there announces a child.
        // The items come earlier in the stream and are all kept.
        b[at("children")] = 1;
        cases.push_back({"a child component", b, {"A-name", "B-name", "C-name"}});
    }
    {
        auto b = base.Bytes;
        b[at("list") + 1] = 'M'; // "Mist"
        cases.push_back({"unknown root property", b, {}});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const auto result = ReadOilArchive(c.Bytes.data(), c.Bytes.size());
        EXPECT_FALSE(result.Ok);
        EXPECT_FALSE(result.Error.empty());
        std::vector<std::string> names;
        // A missing name is turned into an empty text, so this comparison does not tell the two
        // apart.
        for (const auto& item : result.Items)
            names.push_back(item.Name.value_or(""));
        EXPECT_EQ(names, c.Names);
        if (!result.Items.empty())
        {
            EXPECT_EQ(result.Items.back().Picture.has_value(), c.PictureOfLast);
        }
    }
}

TEST(OilFormat, ARefusedPictureIsAReadingError)
{
    const TMarkedArchive base = MarkedArchive();
    int calls = 0;
    // The callback counts its calls and refuses index 1. Two calls in all show that reading stops
    // at the refusal: the third picture is not offered, and the second item stays in the result
    // without its picture.
    const auto result = ReadOilArchive(base.Bytes.data(), base.Bytes.size(),
                                       [&](size_t index, const TOilPicture&) { return ++calls, index != 1; });
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(result.Items.size(), 2u);
    EXPECT_FALSE(result.Items[1].Picture.has_value());
}

TEST(OilFormat, BitmapCountMustFitTheBinaryValue)
{
    TOilItem item;
    item.Picture = TOilPicture{kOilBitmapClass, {'B', 'M', 0, 0}};
    auto bytes = WriteOilArchive({item});
    // The count sits right after the class name inside the binary value.
    const std::string cls = kOilBitmapClass;
    auto it = std::search(bytes.begin(), bytes.end(), cls.begin(), cls.end());
    ASSERT_NE(it, bytes.end());
    const size_t countAt = static_cast<size_t>(it - bytes.begin()) + cls.size();
    // Four data bytes follow the count. A count of 5 reaches past them and fails, while 3 is
    // accepted and gives just the first three bytes, leaving the fourth out.
    PutU32(bytes, countAt, 5);
    EXPECT_FALSE(ReadOilArchive(bytes.data(), bytes.size()).Ok);
    PutU32(bytes, countAt, 3);
    const auto result = ReadOilArchive(bytes.data(), bytes.size());
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Items[0].Picture->Data, (std::vector<uint8_t>{'B', 'M', 0}));
}

TEST(OilFormat, ColourIdentifiersOfTheTable)
{
    EXPECT_EQ(OilColorFromIdent("clFuchsia"), 0xFF00FF);
    // Red is the lowest byte, as with clRed at 0x0000FF, so this value reads as blue F0, green CA,
    // red A6.
    EXPECT_EQ(OilColorFromIdent("clSkyBlue"), 0xF0CAA6);
    EXPECT_EQ(OilColorFromIdent("clNone"), 0x1FFFFFFF);
    EXPECT_EQ(OilColorFromIdent("clDefault"), 0x20000000);
    EXPECT_EQ(OilColorFromIdent("clBtnFace"), static_cast<int32_t>(0x8000000F));
    // An unknown identifier gives no value at all, which cannot be mistaken for a colour such as
    // black, 0.
    EXPECT_FALSE(OilColorFromIdent("clPink").has_value());
    EXPECT_EQ(OilColorToIdent(0x808080), "clGray");
}
