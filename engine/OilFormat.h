#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The .oil image archive: a resource-style header, then a component stream whose root
// holds one collection of image items. Reading and writing need nothing of the display,
// so the asset generator and the fuzzer use this unit on its own.

// Value tags of the component stream.
enum class TOilTag : uint8_t
{
    Null = 0, // end of list
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    String = 6,
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    LString = 12,
    Collection = 14,
    WString = 18,
    Utf8String = 20,
};

// The stored picture of an item: the picture class name and the data that class reads.
// "TPNGObject": a complete PNG file. "TBitmap": a Windows bitmap file (the stream's own
// 32-bit byte count in front of it is added and removed by the writer and the reader).
struct TOilPicture
{
    std::string ClassName;
    std::vector<uint8_t> Data;

    friend bool operator==(const TOilPicture&, const TOilPicture&) = default;
};

inline constexpr const char* kOilPngClass = "TPNGObject";
inline constexpr const char* kOilBitmapClass = "TBitmap";

// One item as the archive holds it; a property that the archive does not carry stays empty.
struct TOilItem
{
    std::optional<std::string> Name;
    std::optional<TOilPicture> Picture;
    std::optional<int32_t> TileHeight;
    std::optional<int32_t> TileWidth;
    std::optional<int32_t> TransparentColor;
    std::optional<bool> Transparent;
    std::optional<std::string> Filepath;

    friend bool operator==(const TOilItem&, const TOilItem&) = default;
};

// Lets the caller refuse a picture while it is read (a picture that does not decode is a
// reading error, like any other damage). Gets the index of the item in the result; returns
// false to refuse.
using TOilPictureCheck = std::function<bool(size_t itemIndex, const TOilPicture& picture)>;

struct TOilReadResult
{
    // The items in archive order; after an error, those read so far (an item is added when
    // it begins, so the damaged one is there with the properties read before the damage).
    std::vector<TOilItem> Items;
    bool Ok = false;
    // Why reading stopped, for tests and tools; the game shows its own message instead.
    std::string Error;
    // Offset of the byte at which reading stopped.
    size_t ErrorOffset = 0;
};

TOilReadResult ReadOilArchive(const uint8_t* data, size_t size, const TOilPictureCheck& check = nullptr);

// Colour identifiers of the TransparentColor property. Lookup is case-insensitive like the
// identifiers of the stream; system colours give their system colour value (top bit set).
std::optional<int32_t> OilColorFromIdent(const std::string& ident);
// The identifier that the writer uses for a colour value, when one names it exactly.
std::optional<std::string> OilColorToIdent(int32_t color);

// Writes a component stream value by value, for the archive writer and for tests that need
// a particular tag or a deliberately damaged stream.
class TOilWriter
{
public:
    // FF, resource type 000A, the resource name, the flags word and a length that Finish
    // fills in; then "TPF0".
    void WriteHeader(const std::string& resourceName = "TIMAGELISTCOLLECTIONCOMPONENT");
    void WriteTag(TOilTag tag) { Bytes.push_back(static_cast<uint8_t>(tag)); }
    // An untagged short string (class, component and property names). At most 255 bytes.
    void WriteShortStringRaw(const std::string& text);
    // A bare little-endian 32-bit number (lengths, counts).
    void WriteInt32Raw(int32_t value);
    void WriteInt8(int8_t value);
    void WriteInt16(int16_t value);
    void WriteInt32(int32_t value);
    // The smallest integer tag that holds the value.
    void WriteInteger(int32_t value);
    // Tag 6 up to 255 bytes, tag 12 above.
    void WriteString(const std::string& text);
    void WriteLongString(const std::string& text);
    // Tag 18: the UTF-8 text as UTF-16 characters.
    void WriteWideString(const std::string& utf8);
    void WriteUtf8String(const std::string& text);
    void WriteIdent(const std::string& ident);
    void WriteBoolean(bool value) { WriteTag(value ? TOilTag::True : TOilTag::False); }
    void WriteBinary(const std::vector<uint8_t>& data);
    void WriteBytes(const std::vector<uint8_t>& data) { Bytes.insert(Bytes.end(), data.begin(), data.end()); }
    void WriteByte(uint8_t value) { Bytes.push_back(value); }
    // Picture.Data's binary value: class name, then (for bitmaps) the byte count, then the data.
    void WritePictureData(const TOilPicture& picture);
    // Every property the item carries, in the order of the published properties.
    void WriteItemProperties(const TOilItem& item);
    // Fills in the header's length field; returns the archive.
    std::vector<uint8_t> Finish();

    std::vector<uint8_t> Bytes;

private:
    size_t LengthFieldOffset = 0;
    bool HasHeader = false;
};

// A whole archive: header, root "TImageListCollectionComponent", its "List" collection with
// the items, the end of the root's properties and an empty child list.
std::vector<uint8_t> WriteOilArchive(const std::vector<TOilItem>& items);
// Writes the archive to a file; false with the reason in error when the file cannot be written.
bool WriteOilArchiveFile(const std::string& path, const std::vector<TOilItem>& items, std::string& error);
