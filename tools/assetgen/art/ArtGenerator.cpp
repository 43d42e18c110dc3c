// Draws every picture of the game and writes the two image archives into the game root,
// with a contact sheet per archive for reviewing the art.
#include "engine/OilFormat.h"
#include "tools/assetgen/Generators.h"
#include "tools/assetgen/art/ArtCatalogue.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Cairo may deliver a PNG in several chunks, so each call appends to the vector passed as the
// closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Encodes in memory, so the same bytes can go into an archive item or a plain file. Any cairo
// failure, including a surface already in an error state, becomes an exception.
std::vector<uint8_t> EncodePng(cairo_surface_t* surface)
{
    std::vector<uint8_t> png;
    if (cairo_surface_write_to_png_stream(surface, &AppendBytes, &png) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot encode a picture as PNG");
    return png;
}

// Every picture of one archive at its own size, shelf-packed, each with its name above it
// and its tile grid drawn over it, on a checkerboard that shows transparency.
void WriteContactSheet(const TArtLibrary& library, TArtArchive archive, const std::filesystem::path& file)
{
    constexpr int kSheetWidth = 2000, kGap = 14, kLabel = 16;
    struct TPlace
    {
        const TArtImage* Image;
        int X, Y;
    };
    std::vector<TPlace> places;
    int x = kGap, y = kGap, shelf = 0;
    for (const auto& image : library.Images())
    {
        if (image.Entry->Archive != archive)
            continue;
        // Narrow pictures still reserve 110 pixels, which leaves room for the label above a sprite
        // only 4 pixels wide.
        const int w = std::max(image.Entry->Width(), 110), h = image.Entry->Height() + kLabel;
        // Starts a new shelf when the picture would cross the right margin. Three 800-pixel
        // pictures in a row would get x = 14 and 828, and the third, at 1642, would wrap. The
        // second test keeps an overwide picture from leaving an empty shelf before it.
        if (x + w + kGap > kSheetWidth && x > kGap)
        {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        // Points into the library's own list, which must not change until the sheet is drawn.
        places.push_back({&image, x, y});
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    // The last shelf was never added to y, so its height is added here.
    const int height = y + shelf + kGap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
    cairo_paint(cr);
    for (const auto& p : places)
    {
        const TArtEntry& e = *p.Image->Entry;
        const int top = p.Y + kLabel;
        // Checkerboard under the picture.
        for (int cy = 0; cy < e.Height(); cy += 8)
            for (int cx = 0; cx < e.Width(); cx += 8)
            {
                const bool dark = ((cx / 8) + (cy / 8)) % 2 != 0;
                cairo_set_source_rgb(cr, dark ? 0.55 : 0.7, dark ? 0.55 : 0.7, dark ? 0.58 : 0.73);
                // Cells at the right and bottom edges are cut to the picture: at a width of 150
                // the last cell starts at 144 and is 6 wide.
                cairo_rectangle(cr, p.X + cx, top + cy, std::min(8, e.Width() - cx),
                                std::min(8, e.Height() - cy));
                cairo_fill(cr);
            }
        cairo_set_source_surface(cr, p.Image->Surface, p.X, top);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 1, 0.2, 0.6, 0.8);
        cairo_set_line_width(cr, 1);
        for (int c = 0; c <= e.Columns; ++c)
        {
            // The half pixel centres the one-pixel line on a pixel column; on a whole coordinate
            // it would smear over two. Counting up to and including Columns also draws the right
            // border.
            cairo_move_to(cr, p.X + c * e.TileWidth + 0.5, top);
            cairo_line_to(cr, p.X + c * e.TileWidth + 0.5, top + e.Height());
        }
        for (int r = 0; r <= e.Rows; ++r)
        {
            cairo_move_to(cr, p.X, top + r * e.TileHeight + 0.5);
            cairo_line_to(cr, p.X + e.Width(), top + r * e.TileHeight + 0.5);
        }
        cairo_stroke(cr);
        TTextStyle label;
        label.Size = 11;
        label.Color = {0.95, 0.95, 0.85};
        DrawText(cr,
                 std::string(e.Name) + "  " + std::to_string(e.TileWidth) + "x" +
                     std::to_string(e.TileHeight) + " x" + std::to_string(e.TileCount()),
                 p.X, p.Y + 1, label);
    }
    cairo_destroy(cr);
    const auto png = EncodePng(sheet);
    cairo_surface_destroy(sheet);
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    // A short write, such as on a full disk, counts as a failure just like a file that cannot be
    // opened.
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size())
    {
        if (f)
            std::fclose(f);
        throw std::runtime_error("cannot write " + file.string());
    }
    std::fclose(f);
}

// One archive: every picture of it as an embedded PNG with its tile size, in catalogue order.
void WriteArchive(const TArtLibrary& library, TArtArchive archive, const std::filesystem::path& file)
{
    // Images() is already in table order after PaintAll, so filtering by archive keeps the item
    // order the game relies on.
    std::vector<TOilItem> items;
    for (const auto& image : library.Images())
    {
        if (image.Entry->Archive != archive)
            continue;
        TOilItem item;
        item.Name = image.Entry->Name;
        item.Picture = TOilPicture{kOilPngClass, EncodePng(image.Surface)};
        // The PNG knows only the size of the whole sheet, so the tile size is stored beside it to
        // let a reader cut the sheet up.
        item.TileHeight = image.Entry->TileHeight;
        item.TileWidth = image.Entry->TileWidth;
        items.push_back(std::move(item));
    }
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    if (!WriteOilArchiveFile(file.string(), items, error))
        throw std::runtime_error(error);
}

// PaintAll has to finish first, since both writers just read the stored pictures. Contact sheets
// are extra output, made only when a review folder is set.
void RunArt(const std::filesystem::path& gameRoot)
{
    TArtLibrary library;
    library.PaintAll();
    WriteArchive(library, TArtArchive::Menus, gameRoot / "Data" / "data1.oil");
    WriteArchive(library, TArtArchive::Race, gameRoot / "Data" / "data2.oil");
    if (const auto& review = ReviewFolder(); !review.empty())
    {
        std::filesystem::create_directories(review);
        WriteContactSheet(library, TArtArchive::Menus, review / "contact-data1.png");
        WriteContactSheet(library, TArtArchive::Race, review / "contact-data2.png");
    }
}

// RunArt is local to this file, so this object is what hands it out, under the name "art".
TAssetGeneratorRegistration reg("art", &RunArt);

} // namespace
