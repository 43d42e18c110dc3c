#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoders for the picture formats the archives carry, and the PNG encoder for screenshots
// and generated art. Pictures come from files anyone can edit, so every decoder refuses
// sizes beyond kMaxPictureSize before it allocates anything.

inline constexpr int kMaxPictureSize = 4096;

// A decoded picture: Width x Height pixels, row by row from the top, each 0xAARRGGBB.
struct TRgbaImage
{
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }

    friend bool operator==(const TRgbaImage&, const TRgbaImage&) = default;
};

// False (with the reason in error) for anything that is not a complete, sane PNG.
bool DecodePng(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error = nullptr);
// The size of a PNG from its header alone (signature and IHDR, checksum and limits checked), the
// pixels left empty: for what needs a picture's size and not its pixels.
bool ReadPngSize(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error = nullptr);
// A Windows bitmap file (through SDL's reader, after a check of its header).
bool DecodeBitmap(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error = nullptr);
// PNG by its signature, otherwise a bitmap when it starts with "BM".
bool DecodePicture(const uint8_t* data, size_t size, TRgbaImage& image, std::string* error = nullptr);

// An RGBA PNG of the image; empty on failure.
std::vector<uint8_t> EncodePng(const TRgbaImage& image);
bool WritePngFile(const std::string& path, const TRgbaImage& image);
