/*
 * Turns the bytes of an .oil archive into a list of items and back. Reading walks the input with
 * one cursor, and damage is thrown as TOilError, which ReadOilArchive turns into a result with the
 * reason, the offset and the items read so far. Writing appends to one byte vector: the header
 * comes first, then the tagged values, and Finish last, because the header's length is known only
 * then. Both directions use the same tags, property names and colour table, so a change to one
 * side needs its match on the other.
 */
#include "engine/OilFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace
{
// The value is unsigned so that entries with the top bit set fit; both lookups cast it to the
// signed type that items store.
struct TColorIdent
{
    const char* Name;
    uint32_t Value;
};

// The named colours of the stream, blue-green-red; system colours carry the top bit and
// their system index.
constexpr TColorIdent kColorIdents[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clHotLight", 0x8000001A},
    {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C},
    {"clMenuHighlight", 0x8000001D},
    {"clMenuBar", 0x8000001E},
};

// Compares without regard to case for A to Z only, whatever the locale; other bytes must match
// exactly. The lengths are compared first, so a text with a zero byte inside cannot match a
// shorter name.
bool SameText(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The one exception ReadOilArchive catches. Anything else, such as a failed allocation or an
// exception from the caller's picture check, passes through to the caller.
struct TOilError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Appends one code point in one to four bytes. ReadString replaces lone surrogates before it calls
// this, so none are encoded here.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // For example 0x20AC gives E2 82 AC: the top four bits go in the lead byte, then two
        // groups of six.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads the sequence length from the lead byte and gathers six bits from each byte that follows. A
// byte that cannot start a sequence gives one U+FFFD, and reading goes on at the next byte.
std::vector<uint16_t> Utf8ToUtf16(const std::string& text)
{
    std::vector<uint16_t> out;
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07;
        if (len > 1)
        {
            if (i + len > text.size())
            {
                // A sequence cut off by the end of the text becomes a single U+FFFD and takes all
                // the bytes left, so the loop ends without reading past the text.
                cp = 0xFFFD;
                len = text.size() - i;
            }
            else
                for (size_t k = 1; k < len; ++k)
                    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += len;
        if (cp >= 0x10000)
        {
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose upper ten bits (0x3D) give D83D and lower ten (0x200) give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<uint16_t>(cp));
    }
    return out;
}

// Reads the stream with every length checked against what is left, so nothing is read or
// allocated beyond the bytes the archive really has.
class TOilReader
{
public:
    // Keeps references to the check and the result and a pointer to the bytes, so all three must
    // outlive the reader.
    TOilReader(const uint8_t* data, size_t size, const TOilPictureCheck& check, TOilReadResult& result)
        : Data(data), Size(size), Check(check), Result(result)
    {
    }

    // Stops after the end marks of the root component; bytes that follow them are not looked at.
    void ReadArchive()
    {
        ReadHeader();
        ReadRootComponent();
    }

    // The cursor, never beyond Size. It is public because ReadOilArchive reports it as the error
    // offset after a failure.
    size_t Pos = 0;

private:
    [[noreturn]] void Fail(const std::string& why) { throw TOilError(why); }

    void Need(size_t count)
    {
        // Written as a subtraction because Pos + count could wrap for a huge count, while Size -
        // Pos cannot as long as Pos stays within Size. The cursor has not moved when this fails.
        if (count > Size - Pos)
            Fail("unexpected end of the stream");
    }

    uint8_t ReadByte()
    {
        Need(1);
        return Data[Pos++];
    }

    uint8_t PeekByte()
    {
        Need(1);
        return Data[Pos];
    }

    uint32_t ReadU32()
    {
        Need(4);
        // Each byte is widened to unsigned before the shift; a plain int would have its sign bit
        // hit by the byte shifted by 24.
        const uint32_t v = static_cast<uint32_t>(Data[Pos]) | static_cast<uint32_t>(Data[Pos + 1]) << 8 |
                           static_cast<uint32_t>(Data[Pos + 2]) << 16 |
                           static_cast<uint32_t>(Data[Pos + 3]) << 24;
        Pos += 4;
        return v;
    }

    // A 32-bit length that must fit in what is left of the stream.
    size_t ReadLength(size_t unit = 1)
    {
        const auto raw = static_cast<int32_t>(ReadU32());
        if (raw < 0)
            Fail("negative length");
        const auto len = static_cast<size_t>(raw);
        // Dividing what is left avoids a multiplication that could overflow. With 7 bytes left and
        // a unit of 2, at most 3 elements are accepted.
        if (len > (Size - Pos) / unit)
            Fail("length beyond the end of the stream");
        return len;
    }

    std::string ReadBytesAsString(size_t len)
    {
        Need(len);
        std::string s(reinterpret_cast<const char*>(Data + Pos), len);
        Pos += len;
        return s;
    }

    // The length is a single byte, so the text has 0 to 255 bytes.
    std::string ReadShortStringRaw() { return ReadBytesAsString(ReadByte()); }

    void ReadHeader()
    {
        if (ReadByte() != 0xFF)
            Fail("not a resource header");
        if (ReadByte() != 0x0A || ReadByte() != 0x00)
            Fail("not a raw data resource");
        // Skips the resource name up to its closing zero; whatever name stands there is accepted.
        while (ReadByte() != 0)
        {
        }
        // Steps over the flags word (2 bytes) and the length field (4 bytes). The length is not
        // compared with anything: the limits come from the size of the buffer.
        Need(6);
        Pos += 6;
        if (ReadBytesAsString(4) != "TPF0")
            Fail("no TPF0 signature");
    }

    // Only looks, so the mark must still be taken with ReadListEnd. Where a property name may
    // follow, a zero byte would be the length of an empty name, so it can serve as the end mark.
    bool EndOfList() { return PeekByte() == static_cast<uint8_t>(TOilTag::Null); }

    void ReadListEnd()
    {
        if (ReadByte() != static_cast<uint8_t>(TOilTag::Null))
            Fail("end of list expected");
    }

    static bool IsIntegerTag(uint8_t tag)
    {
        return tag == static_cast<uint8_t>(TOilTag::Int8) || tag == static_cast<uint8_t>(TOilTag::Int16) ||
               tag == static_cast<uint8_t>(TOilTag::Int32);
    }

    // Expects the tag to be consumed already, which lets ReadColor look at the tag before it
    // decides. Short values keep their sign: an Int8 byte FF gives -1, and Int16 bytes FE FF give
    // -2.
    int32_t ReadIntegerValue(uint8_t tag)
    {
        switch (static_cast<TOilTag>(tag))
        {
        case TOilTag::Int8:
            return static_cast<int8_t>(ReadByte());
        case TOilTag::Int16:
        {
            Need(2);
            const auto v = static_cast<int16_t>(Data[Pos] | Data[Pos + 1] << 8);
            Pos += 2;
            return v;
        }
        case TOilTag::Int32:
            return static_cast<int32_t>(ReadU32());
        default:
            Fail("integer expected");
        }
    }

    int32_t ReadInteger() { return ReadIntegerValue(ReadByte()); }

    // Returns the bytes of short, long and UTF-8 strings unchanged; only wide strings are
    // converted, to UTF-8.
    std::string ReadString()
    {
        const uint8_t tag = ReadByte();
        switch (static_cast<TOilTag>(tag))
        {
        case TOilTag::String:
            return ReadShortStringRaw();
        case TOilTag::LString:
        case TOilTag::Utf8String:
            return ReadBytesAsString(ReadLength());
        case TOilTag::WString:
        {
            // The length counts 16-bit units, and this one check covers the whole text. That is
            // why the loop below may read Data directly without calling Need.
            const size_t chars = ReadLength(2);
            std::string out;
            for (size_t i = 0; i < chars; ++i)
            {
                uint32_t cp = Data[Pos] | Data[Pos + 1] << 8;
                Pos += 2;
                // A high surrogate joins the next unit only if that unit is a low one; otherwise
                // the next unit stays unread and is handled in its own turn.
                if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < chars)
                {
                    const uint32_t low = Data[Pos] | Data[Pos + 1] << 8;
                    if (low >= 0xDC00 && low < 0xE000)
                    {
                        Pos += 2;
                        ++i;
                        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                }
                // Half a pair on its own has no valid UTF-8 form, so it is replaced instead of
                // failing the whole archive.
                if (cp >= 0xD800 && cp < 0xE000)
                    cp = 0xFFFD;
                AppendUtf8(out, cp);
            }
            return out;
        }
        default:
            Fail("string expected");
        }
    }

    // The tag is itself the value; no data follows it.
    bool ReadBoolean()
    {
        const uint8_t tag = ReadByte();
        if (tag == static_cast<uint8_t>(TOilTag::True))
            return true;
        if (tag == static_cast<uint8_t>(TOilTag::False))
            return false;
        Fail("boolean expected");
    }

    // A colour is stored either as a plain integer or as an identifier. An identifier missing from
    // the table is an error, not a default colour.
    int32_t ReadColor()
    {
        const uint8_t tag = ReadByte();
        if (IsIntegerTag(tag))
            return ReadIntegerValue(tag);
        if (tag != static_cast<uint8_t>(TOilTag::Ident))
            Fail("colour expected");
        const std::string ident = ReadShortStringRaw();
        const auto color = OilColorFromIdent(ident);
        if (!color)
            Fail("unknown colour " + ident);
        return *color;
    }

    TOilPicture ReadPictureData()
    {
        if (ReadByte() != static_cast<uint8_t>(TOilTag::Binary))
            Fail("binary expected");
        const size_t len = ReadLength();
        // ReadLength has made sure that this end lies within the stream. With a length of 11, the
        // name TPNGObject (a length byte and ten letters) just fits and leaves no picture data.
        const size_t end = Pos + len;
        TOilPicture picture;
        // The class name and the picture must both lie inside the binary value.
        if (len < 1 || Data[Pos] > len - 1)
            Fail("picture class name outside the picture data");
        picture.ClassName = ReadShortStringRaw();
        if (picture.ClassName == kOilPngClass)
            picture.Data.assign(Data + Pos, Data + end);
        else if (picture.ClassName == kOilBitmapClass)
        {
            // Checked against the end of the binary value, not of the stream; otherwise the byte
            // count could be taken from the property after it.
            if (end - Pos < 4)
                Fail("bitmap size outside the picture data");
            const uint32_t count = ReadU32();
            if (count > end - Pos)
                Fail("bitmap larger than the picture data");
            picture.Data.assign(Data + Pos, Data + Pos + count);
        }
        else
            picture.ClassName.clear(); // a class we do not read leaves the picture empty
        // Moves to the end of the value whatever was used, so an unread class or spare bytes
        // behind a bitmap do not shift the next property.
        Pos = end;
        return picture;
    }

    // Fills in one property of the item being read. Names match in any case, and a property that
    // comes twice keeps its last value. An unknown name stops the reading, since the form of its
    // value is not known here.
    void ReadItemProperty(TOilItem& item)
    {
        const std::string name = ReadShortStringRaw();
        if (SameText(name, "Name"))
            item.Name = ReadString();
        else if (SameText(name, "Picture.Data"))
        {
            // The item being read is the last in the result, hence the index given to the check.
            // The picture is stored only after the check accepts it, so a refused one never
            // reaches the item. A picture of an unread class is stored empty without asking.
            TOilPicture picture = ReadPictureData();
            if (!picture.ClassName.empty() && Check && !Check(Result.Items.size() - 1, picture))
                Fail("the picture cannot be decoded");
            item.Picture = std::move(picture);
        }
        else if (SameText(name, "TileHeight"))
            item.TileHeight = ReadInteger();
        else if (SameText(name, "TileWidth"))
            item.TileWidth = ReadInteger();
        else if (SameText(name, "TransparentColor"))
            item.TransparentColor = ReadColor();
        else if (SameText(name, "Transparent"))
            item.Transparent = ReadBoolean();
        else if (SameText(name, "Filepath"))
            item.Filepath = ReadString();
        else
            Fail("unknown property " + name);
    }

    void ReadCollection()
    {
        if (ReadByte() != static_cast<uint8_t>(TOilTag::Collection))
            Fail("collection expected");
        // A later collection with items replaces those of an earlier one; an empty collection
        // leaves them as they are.
        if (!EndOfList())
            Result.Items.clear();
        while (!EndOfList())
        {
            // An integer may stand in front of an item; it is read to move past it and its value
            // is dropped.
            if (IsIntegerTag(PeekByte()))
                ReadInteger();
            Result.Items.emplace_back();
            if (ReadByte() != static_cast<uint8_t>(TOilTag::List))
                Fail("item expected");
            while (!EndOfList())
                ReadItemProperty(Result.Items.back());
            ReadListEnd();
        }
        ReadListEnd();
    }

    void ReadRootComponent()
    {
        // The first byte is either a prefix with flags in its low half or the length of the class
        // name. F0 and above is taken as a prefix, so a class name must be shorter than 240 bytes.
        const uint8_t prefix = PeekByte();
        if ((prefix & 0xF0) == 0xF0)
        {
            ++Pos;
            if (prefix & 0x02)
                ReadInteger(); // the child position, meaningless for a root
        }
        ReadShortStringRaw(); // class name
        ReadShortStringRaw(); // component name
        // The root may carry no property but List.
        while (!EndOfList())
        {
            const std::string name = ReadShortStringRaw();
            if (!SameText(name, "List"))
                Fail("unknown property " + name);
            ReadCollection();
        }
        ReadListEnd();
        // Two end marks close the root: the first ends its properties, the second an empty list of
        // children.
        if (!EndOfList())
            Fail("an archive holds no child components");
        ReadListEnd();
    }

    const uint8_t* Data;
    size_t Size;
    const TOilPictureCheck& Check;
    TOilReadResult& Result;
};
} // namespace

// Null data is read as an empty stream, which fails as an unexpected end. The reader is created
// outside the try block so that its position is still there for the error report.
TOilReadResult ReadOilArchive(const uint8_t* data, size_t size, const TOilPictureCheck& check)
{
    TOilReadResult result;
    TOilReader reader(data, data ? size : 0, check, result);
    try
    {
        reader.ReadArchive();
        result.Ok = true;
    }
    catch (const TOilError& e)
    {
        result.Error = e.what();
        result.ErrorOffset = reader.Pos;
    }
    return result;
}

// System colours come out negative after the cast: clWindow, 0x80000005, gives -2147483643.
std::optional<int32_t> OilColorFromIdent(const std::string& ident)
{
    for (const auto& c : kColorIdents)
        if (SameText(ident, c.Name))
            return static_cast<int32_t>(c.Value);
    return std::nullopt;
}

// Each value stands once in the table, so a name found here leads back to the same value through
// OilColorFromIdent.
std::optional<std::string> OilColorToIdent(int32_t color)
{
    for (const auto& c : kColorIdents)
        if (static_cast<int32_t>(c.Value) == color)
            return std::string(c.Name);
    return std::nullopt;
}

// Call it before any value is written. The reader ends the resource name at its first zero byte,
// so the name must not contain one.
void TOilWriter::WriteHeader(const std::string& resourceName)
{
    Bytes.push_back(0xFF);
    Bytes.push_back(0x0A);
    Bytes.push_back(0x00);
    Bytes.insert(Bytes.end(), resourceName.begin(), resourceName.end());
    Bytes.push_back(0);
    // Flags: moveable, pure, discardable; the same word resource compilers write.
    Bytes.push_back(0x30);
    Bytes.push_back(0x10);
    // Kept as an offset because the vector may move its storage as it grows. With the default name
    // of 29 letters it is 3 + 29 + 1 + 2 = 35.
    LengthFieldOffset = Bytes.size();
    HasHeader = true;
    WriteInt32Raw(0);
    Bytes.insert(Bytes.end(), {'T', 'P', 'F', '0'});
}

void TOilWriter::WriteInt32Raw(int32_t value)
{
    // Shifted as unsigned, lowest byte first: 0x01020304 is written as 04 03 02 01.
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void TOilWriter::WriteShortStringRaw(const std::string& text)
{
    // Refused rather than cut short, because the length byte could not describe the text. Nothing
    // of the string has been written yet, but a tag from WriteIdent may have been.
    if (text.size() > 255)
        throw std::length_error("a short string holds at most 255 bytes");
    Bytes.push_back(static_cast<uint8_t>(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
}

void TOilWriter::WriteInt8(int8_t value)
{
    WriteTag(TOilTag::Int8);
    Bytes.push_back(static_cast<uint8_t>(value));
}

void TOilWriter::WriteInt16(int16_t value)
{
    WriteTag(TOilTag::Int16);
    const auto v = static_cast<uint16_t>(value);
    Bytes.push_back(static_cast<uint8_t>(v));
    Bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void TOilWriter::WriteInt32(int32_t value)
{
    WriteTag(TOilTag::Int32);
    WriteInt32Raw(value);
}

// For example 127 takes an Int8, 128 and -129 an Int16, and 40000 an Int32.
void TOilWriter::WriteInteger(int32_t value)
{
    if (value >= std::numeric_limits<int8_t>::min() && value <= std::numeric_limits<int8_t>::max())
        WriteInt8(static_cast<int8_t>(value));
    else if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max())
        WriteInt16(static_cast<int16_t>(value));
    else
        WriteInt32(value);
}

// The choice by length keeps WriteShortStringRaw from throwing on long text.
void TOilWriter::WriteString(const std::string& text)
{
    if (text.size() <= 255)
    {
        WriteTag(TOilTag::String);
        WriteShortStringRaw(text);
    }
    else
        WriteLongString(text);
}

void TOilWriter::WriteLongString(const std::string& text)
{
    WriteTag(TOilTag::LString);
    WriteInt32Raw(static_cast<int32_t>(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
}

void TOilWriter::WriteWideString(const std::string& utf8)
{
    // Converted before anything is written because the length in front counts UTF-16 units, not
    // UTF-8 bytes; a character stored as a surrogate pair counts as two.
    const auto chars = Utf8ToUtf16(utf8);
    WriteTag(TOilTag::WString);
    WriteInt32Raw(static_cast<int32_t>(chars.size()));
    for (uint16_t c : chars)
    {
        Bytes.push_back(static_cast<uint8_t>(c));
        Bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
}

void TOilWriter::WriteUtf8String(const std::string& text)
{
    // Unlike the wide string, the length here counts bytes, and the text is stored as given.
    WriteTag(TOilTag::Utf8String);
    WriteInt32Raw(static_cast<int32_t>(text.size()));
    Bytes.insert(Bytes.end(), text.begin(), text.end());
}

void TOilWriter::WriteIdent(const std::string& ident)
{
    WriteTag(TOilTag::Ident);
    WriteShortStringRaw(ident);
}

void TOilWriter::WriteBinary(const std::vector<uint8_t>& data)
{
    WriteTag(TOilTag::Binary);
    WriteInt32Raw(static_cast<int32_t>(data.size()));
    WriteBytes(data);
}

void TOilWriter::WritePictureData(const TOilPicture& picture)
{
    // The binary value starts with its total length, so its content is put together in a second
    // writer first. That one gets no header and needs no Finish. For 100 bytes of data, a
    // TPNGObject value has 1 + 10 + 100 = 111 bytes and a TBitmap value 1 + 7 + 4 + 100 = 112.
    TOilWriter inner;
    inner.WriteShortStringRaw(picture.ClassName);
    if (picture.ClassName == kOilBitmapClass)
        inner.WriteInt32Raw(static_cast<int32_t>(picture.Data.size()));
    inner.WriteBytes(picture.Data);
    WriteBinary(inner.Bytes);
}

// Leaves out empty properties entirely, so they are empty again when read. The names must be ones
// that ReadItemProperty knows. A picture class name above 255 bytes throws std::length_error.
void TOilWriter::WriteItemProperties(const TOilItem& item)
{
    if (item.Name)
    {
        WriteShortStringRaw("Name");
        WriteString(*item.Name);
    }
    if (item.Picture)
    {
        WriteShortStringRaw("Picture.Data");
        WritePictureData(*item.Picture);
    }
    if (item.TileHeight)
    {
        WriteShortStringRaw("TileHeight");
        WriteInteger(*item.TileHeight);
    }
    if (item.TileWidth)
    {
        WriteShortStringRaw("TileWidth");
        WriteInteger(*item.TileWidth);
    }
    if (item.TransparentColor)
    {
        WriteShortStringRaw("TransparentColor");
        // A name is preferred where one exists: 0x0000FF is stored as clRed, while 0x123456 has no
        // name and becomes an integer.
        if (const auto ident = OilColorToIdent(*item.TransparentColor))
            WriteIdent(*ident);
        else
            WriteInteger(*item.TransparentColor);
    }
    if (item.Transparent)
    {
        WriteShortStringRaw("Transparent");
        WriteBoolean(*item.Transparent);
    }
    if (item.Filepath)
    {
        WriteShortStringRaw("Filepath");
        WriteString(*item.Filepath);
    }
}

// The length counts what follows the length field, the TPF0 signature included: a field at offset
// 35 in 100 bytes gives 100 - 39 = 61. It is worked out afresh on each call, and without a header
// the bytes are returned as they are.
std::vector<uint8_t> TOilWriter::Finish()
{
    if (HasHeader)
    {
        const size_t length = Bytes.size() - (LengthFieldOffset + 4);
        for (int i = 0; i < 4; ++i)
            Bytes[LengthFieldOffset + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return Bytes;
}

// The order here is the one ReadRootComponent expects, and every list that is opened needs its own
// Null. With no items the result is still a complete archive.
std::vector<uint8_t> WriteOilArchive(const std::vector<TOilItem>& items)
{
    TOilWriter w;
    w.WriteHeader();
    w.WriteShortStringRaw("TImageListCollectionComponent");
    // The component name is empty, but its length byte must be there because the reader expects
    // two strings.
    w.WriteShortStringRaw("");
    w.WriteShortStringRaw("List");
    w.WriteTag(TOilTag::Collection);
    for (const auto& item : items)
    {
        w.WriteTag(TOilTag::List);
        w.WriteItemProperties(item);
        w.WriteTag(TOilTag::Null);
    }
    w.WriteTag(TOilTag::Null); // end of the collection
    w.WriteTag(TOilTag::Null); // end of the root's properties
    w.WriteTag(TOilTag::Null); // no child components
    return w.Finish();
}

bool WriteOilArchiveFile(const std::string& path, const std::vector<TOilItem>& items, std::string& error)
{
    // The archive is built before the file is opened, so an exception while building it leaves an
    // existing file untouched.
    const auto bytes = WriteOilArchive(items);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        error = "cannot open " + path + " for writing";
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
