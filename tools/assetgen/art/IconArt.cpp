// The program's icon: the rider on the bike seen from above, riding up a stretch of road,
// as PNGs at the sizes of the desktop's icon theme and as one scalable SVG. The icons are
// not part of the game root; the install step copies them into the icon theme.
#include "tools/assetgen/Generators.h"
#include "tools/assetgen/art/ArtCanvas.h"
#include "tools/assetgen/art/ArtCatalogue.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace
{

constexpr double kDesign = 256; // the icon is drawn on a 256 x 256 design grid
constexpr int kPngSizes[] = {16, 32, 48, 64, 128, 256};

void DrawIcon(cairo_t* cr)
{
    // A rounded tile of asphalt, the road the bike rides up.
    constexpr double kInset = 8, kSide = kDesign - 2 * kInset, kCorner = 44;
    RoundedRect(cr, kInset, kInset, kSide, kSide, kCorner);
    VerticalGradient(cr, kInset, kInset + kSide, Hex(0x4A4E55), Hex(0x2A2D32));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    // The road's edge lines and the dashed middle.
    for (const double x : {40.0, kDesign - 40.0 - 10})
        cairo_rectangle(cr, x, 0, 10, kDesign);
    SetColor(cr, Hex(0xF2C230), 0.9);
    cairo_fill(cr);
    for (double y = -20; y < kDesign; y += 72)
        cairo_rectangle(cr, kDesign / 2 - 4, y, 8, 40);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
    RoundedRect(cr, kInset, kInset, kSide, kSide, kCorner);
    cairo_set_line_width(cr, 6);
    SetColor(cr, Hex(0x15171A), 0.9);
    cairo_stroke(cr);

    // The bike, nose up and as tall as the tile allows, so the red body and the white
    // helmet still read at 16 pixels.
    constexpr double kScale = 2.35;
    cairo_save(cr);
    cairo_translate(cr, kDesign / 2, kDesign / 2 + 6);
    cairo_rotate(cr, kPi);
    cairo_scale(cr, kScale, kScale);
    cairo_translate(cr, -30, -45);
    DrawEmblemBike(cr);
    cairo_restore(cr);
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

void WritePng(const std::filesystem::path& file, int size)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / kDesign, size / kDesign);
    DrawIcon(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
}

void WriteSvg(const std::filesystem::path& file)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(&WriteToFile, out, kDesign, kDesign);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    DrawIcon(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    const bool closed = std::fclose(out) == 0;
    if (status != CAIRO_STATUS_SUCCESS || !closed)
        throw std::runtime_error("cannot write " + file.string());
}

// Lays the icons out as the hicolor theme does: SIZExSIZE/apps/dravelo.png, scalable/apps/dravelo.svg.
void RunIcons(const std::filesystem::path& folder)
{
    for (const int size : kPngSizes)
    {
        const auto dir = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::filesystem::create_directories(dir);
        WritePng(dir / "dravelo.png", size);
    }
    const auto scalable = folder / "scalable" / "apps";
    std::filesystem::create_directories(scalable);
    WriteSvg(scalable / "dravelo.svg");
}

TAssetGeneratorRegistration reg("icons", &RunIcons, true);

} // namespace
