/*
 * Turns PNG and BMP bytes in memory into 0xAARRGGBB pixels and encodes such pixels as PNG again.
 * DecodePicture picks the decoder by signature; both PNG readers go through OpenPng, which sets
 * libspng's limits and checks the header before memory for pixels is allocated. The decoders clear
 * the caller's image first and fill it in as their last step, so a failed call leaves it empty
 * with the reason in the optional error string. Encoding takes the reverse path, and WritePngFile
 * puts its result on disk.
 */
#include "engine/PngCodec.h"

#include <SDL.h>
#include <spng.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Lets a unique_ptr own the libspng context, so every early return in the functions below frees
// it.
struct TSpngDeleter
{
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using TSpngContext = std::unique_ptr<spng_ctx, TSpngDeleter>;

// Stores the reason when the caller asked for one and returns false, so a check can fail in a
// single return statement.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

uint32_t ReadLe32(const uint8_t* p)
{
    // The bytes are widened before the shift, because a top byte of 0x80 or more moved by 24 would
    // not fit a signed int. Bytes 36 00 00 00 give 54.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
} // namespace

namespace
{
// A decoder on the PNG's buffer with its header read and checked; null with the reason otherwise.
TSpngContext OpenPng(const uint8_t* data, size_t size, spng_ihdr& ihdr, std::string* error)
{
    // Same job as Fail for a function that returns a context: the empty pointer is the failure
    // signal.
    const auto fail = [error](const std::string& why)
    {
        Fail(error, why);
        return TSpngContext();
    };
    if (!data || size < sizeof kPngSignature)
        return fail("not a PNG file");
    TSpngContext ctx(spng_ctx_new(0));
    if (!ctx)
        return fail("out of memory");
    // A wrong checksum is an error in critical and in ancillary chunks alike; nothing damaged is
    // skipped over.
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    // The limits must be set before the header is read, since spng_get_ihdr then refuses a picture
    // wider or higher than 4096.
    spng_set_image_limits(ctx.get(), kMaxPictureSize, kMaxPictureSize);
    // At most 1 MiB for one chunk and 8 MiB for the chunks libspng keeps, so that text or profile
    // chunks cannot take up memory without bound.
    spng_set_chunk_limits(ctx.get(), 1 << 20, 8 << 20);
    // The context reads from the caller's buffer and does not copy it, so data must stay valid for
    // as long as the returned context is used.
    if (int rc = spng_set_png_buffer(ctx.get(), data, size))
        return fail(spng_strerror(rc));
    if (int rc = spng_get_ihdr(ctx.get(), &ihdr))
        return fail(spng_strerror(rc));
    if (ihdr.width == 0 || ihdr.height == 0)
        return fail("unexpected PNG size");
    return ctx;
}
} // namespace

// The temporary context is freed at the end of the condition; only ihdr is needed after it. On
// success Empty() is false although Pixels holds nothing, so At must not be called on the result.
bool ReadPngSize(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error)
{
    image = {};
    spng_ihdr ihdr{};
    if (!OpenPng(data, size, ihdr, error))
        return false;
    image.Width = static_cast<int>(ihdr.width);
    image.Height = static_cast<int>(ihdr.height);
    return true;
}

bool DecodePng(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error)
{
    image = {};
    spng_ihdr ihdr{};
    TSpngContext ctx = OpenPng(data, size, ihdr, error);
    if (!ctx)
        return false;
    size_t outSize = 0;
    if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &outSize))
        return Fail(error, spng_strerror(rc));
    // Computed in size_t from dimensions of at most 4096, so the product cannot overflow: the
    // largest picture takes 4096 * 4096 * 4 bytes, which is 64 MiB.
    const size_t expected = static_cast<size_t>(ihdr.width) * ihdr.height * 4;
    if (outSize != expected)
        return Fail(error, "unexpected PNG size");
    // Decoded straight into the pixels, then each byte quadruple turned round in place: one
    // buffer and one pass instead of two.
    std::vector<uint32_t> pixels(outSize / 4);
    auto* bytes = reinterpret_cast<uint8_t*>(pixels.data());
    // SPNG_DECODE_TRNS applies the tRNS chunk, so palette and colour-key transparency arrives in
    // the alpha byte too.
    if (int rc = spng_decode_image(ctx.get(), bytes, outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
        return Fail(error, spng_strerror(rc));
    // The four bytes of a pixel are all read before its word is stored over them, which is what
    // makes the in-place change work. Bytes 11 22 33 80 (R, G, B, A) become 0x80112233.
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const uint8_t* p = bytes + i * 4;
        pixels[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                    static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    image.Width = static_cast<int>(ihdr.width);
    image.Height = static_cast<int>(ihdr.height);
    image.Pixels = std::move(pixels);
    return true;
}

bool DecodeBitmap(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error)
{
    image = {};
    // SDL allocates the surface from the header's size before it reads a pixel, so the header
    // is checked first: sane dimensions, and uncompressed pixels that the file really holds.
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a bitmap file");
    // Offset 10 of the file header says where the pixels start; offset 14 is the first field of
    // the info header, its own size. The 26 bytes demanded above cover both headers of the oldest
    // form.
    const uint32_t pixelOffset = ReadLe32(data + 10);
    const uint32_t headerSize = ReadLe32(data + 14);
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = 0;
    // The 12-byte header has 16-bit dimensions and no compression field, so compression stays 0,
    // meaning plain pixels.
    if (headerSize == 12)
    {
        width = ReadLe16(data + 18);
        height = static_cast<int16_t>(ReadLe16(data + 20));
        bpp = ReadLe16(data + 24);
    }
    else if (headerSize >= 40 && size >= 14 + 40)
    {
        width = static_cast<int32_t>(ReadLe32(data + 18));
        height = static_cast<int32_t>(ReadLe32(data + 22));
        bpp = ReadLe16(data + 28);
        compression = ReadLe32(data + 30);
    }
    else
        return Fail(error, "unknown bitmap header");
    // A negative height marks rows stored from the top down; only the magnitude matters for the
    // checks. In 64 bits even the lowest 32-bit value can be negated.
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxPictureSize || height > kMaxPictureSize)
        return Fail(error, "bitmap size out of range");
    // Run-length data has no size that follows from the dimensions, so the length check below is
    // left out for it; the limit on width and height still applies.
    const bool rle = compression == 1 || compression == 2;
    if (!rle)
    {
        // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
        // 3 words, so 12 bytes. The test of pixelOffset against size comes first in the condition,
        // otherwise size - pixelOffset could wrap round.
        const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
        if (bpp == 0 || pixelOffset > size || stride * static_cast<uint64_t>(height) > size - pixelOffset)
            return Fail(error, "bitmap shorter than its pixels");
    }
    // SDL takes the length as an int, so a larger buffer is presented as its first INT32_MAX
    // bytes.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
    if (!rw)
        return Fail(error, SDL_GetError());
    // The 1 makes SDL close the stream itself, on failure as well, so rw must not be used or
    // closed afterwards.
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
    if (!loaded)
        return Fail(error, SDL_GetError());
    // One conversion brings every bit depth to the 0xAARRGGBB layout; the loaded surface is done
    // with whether or not it succeeds.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb)
        return Fail(error, SDL_GetError());
    image.Width = argb->w;
    image.Height = argb->h;
    image.Pixels.resize(static_cast<size_t>(argb->w) * argb->h);
    SDL_LockSurface(argb);
    // Copied row by row because a surface's pitch may be larger than its width times four.
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&image.Pixels[static_cast<size_t>(y) * argb->w],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(argb->w) * 4);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

// Data that is null or lacks the full eight-byte signature falls to DecodeBitmap, so its error
// text speaks of a bitmap.
bool DecodePicture(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error)
{
    if (data && size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return DecodePng(data, size, image, error);
    return DecodeBitmap(data, size, image, error);
}

std::vector<uint8_t> EncodePng(const TRgbaImage& image)
{
    // The pixel count has to match the dimensions, which also refuses an image from ReadPngSize
    // that has a size and no pixels.
    if (image.Empty() || image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height)
        return {};
    std::vector<uint8_t> rgba(image.Pixels.size() * 4);
    for (size_t i = 0; i < image.Pixels.size(); ++i)
    {
        const uint32_t p = image.Pixels[i];
        // The inverse of the step in DecodePng: 0x80112233 is written as 11 22 33 80.
        rgba[i * 4] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    TSpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.Width);
    ihdr.height = static_cast<uint32_t>(image.Height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0)
        return {};
    if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        return {};
    size_t len = 0;
    int rc = 0;
    // The finished buffer now belongs to this function; it came from malloc and is freed below
    // once copied.
    void* buffer = spng_get_png_buffer(ctx.get(), &len, &rc);
    if (!buffer || rc != 0)
        return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + len);
    std::free(buffer);
    return out;
}

bool WritePngFile(const std::string& path, const TRgbaImage& image)
{
    // Encoding comes before the file is opened, so a picture that cannot be encoded leaves an
    // existing file untouched.
    const auto bytes = EncodePng(image);
    if (bytes.empty())
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed after a short write too; its
    // result counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}
