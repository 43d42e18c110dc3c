// The frame's quads: transformed and coloured as they are submitted, split where a see-through
// picture has an opaque inside, and cut where later opaque quads hide them before they reach the
// renderer.
#include "engine/TavixScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPixelCentreShift = 0.5 - 1.0 / 64;

uint8_t Modulate(uint32_t color, int shift, uint8_t screen)
{
    return static_cast<uint8_t>(((color >> shift) & 0xFF) * screen / 256);
}
} // namespace

bool TTavixScreen::TDraw::operator==(const TDraw& other) const
{
    // SDL_Vertex has no padding: comparing its bytes compares positions, colours and texture
    // coordinates exactly.
    return Texture == other.Texture && Blend == other.Blend && Scale == other.Scale &&
           IsClear == other.IsClear &&
           std::memcmp(Vertices.data(), other.Vertices.data(), sizeof(Vertices)) == 0;
}

void TTavixScreen::SubmitQuad(const TTavixVertex* vertices, int count)
{
    // Draws outside a scene have no effect, as on a lost device.
    if (!Device || !InScene || !vertices || count < 4 || UsedRenderer != frDevice)
        return;
    const double a = Rotation * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const SDL_BlendMode blend = CurrentSdlBlendMode();
    const SDL_ScaleMode scale = Filtering ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    const TTavixTextureShape* shape = BoundTexture ? TextureShape(BoundTexture) : nullptr;
    const bool opaqueTexture = shape && shape->Opaque;
    for (int q = 0; q + 4 <= count; q += 4)
    {
        TDraw draw;
        draw.Texture = BoundTexture;
        draw.Blend = blend;
        draw.Scale = scale;
        float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (int i = 0; i < 4; ++i)
        {
            const TTavixVertex& v = vertices[q + i];
            SDL_Vertex& out = draw.Vertices[static_cast<size_t>(i)];
            out.color.r = Modulate(v.Color, 16, Red);
            out.color.g = Modulate(v.Color, 8, Green);
            out.color.b = Modulate(v.Color, 0, Blue);
            out.color.a = Modulate(v.Color, 24, Alpha);
            const double dx = v.X - CenterX, dy = v.Y - CenterY;
            const double x = OffsetX + CenterX + ScaleX * c * dx - ScaleY * s * dy;
            const double y = OffsetY + CenterY + ScaleX * s * dx + ScaleY * c * dy;
            // Positions count pixel centres on whole numbers, SDL's lie half a pixel on. A quad's
            // right and bottom edges fall exactly on a pixel centre, which the drawing model
            // leaves out; a sliver less than the half pixel keeps them out whatever the fill
            // convention of the renderer.
            out.position.x = static_cast<float>(x + kPixelCentreShift);
            out.position.y = static_cast<float>(y + kPixelCentreShift);
            // SDL refuses the whole call when a coordinate leaves [0, 1].
            out.tex_coord.x = std::clamp(v.U, 0.0f, 1.0f);
            out.tex_coord.y = std::clamp(v.V, 0.0f, 1.0f);
            minX = std::min(minX, out.position.x);
            maxX = std::max(maxX, out.position.x);
            minY = std::min(minY, out.position.y);
            maxY = std::max(maxY, out.position.y);
        }
        // Most of a race's road and scenery lies above or below the screen at any time; a quad
        // that covers no pixel centre of the drawing area changes nothing on it.
        if (maxX <= 0 || maxY <= 0 || minX >= VisibleWidth || minY >= VisibleHeight)
            continue;
        if (ResampledPictures && shape && scale == SDL_ScaleModeLinear && PixelExact && FlushGl)
            UseResampledCopy(draw, *shape);
        const bool fullAlpha = std::all_of(draw.Vertices.begin(), draw.Vertices.end(),
                                           [](const SDL_Vertex& v) { return v.color.a >= 254; });
        if (UnblendedInteriors && shape && !opaqueTexture && shape->OpaqueTexels &&
            blend == SDL_BLENDMODE_BLEND && fullAlpha && AddWithOpaqueInterior(draw, *shape))
            continue;
        // An opaque picture at full alpha (254 here: the screen colour's 255/256 rule) covers what
        // is under it: it is drawn without blending, at full alpha, which changes its pixels by less
        // than a level and saves blending every one of them.
        if (opaqueTexture && blend == SDL_BLENDMODE_BLEND && fullAlpha)
        {
            draw.Blend = SDL_BLENDMODE_NONE;
            for (SDL_Vertex& v : draw.Vertices)
                v.color.a = 255;
        }
        Draws.push_back(draw);
    }
}

namespace
{
// Interiors smaller than this many texels are not worth drawing a quad as five.
constexpr int kMinInteriorTexels = 48 * 48;
constexpr size_t kMaxTileInteriors = 64;

bool OpaqueAt(const TTavixTextureShape& shape, int x, int y)
{
    return (shape.OpaqueTexels[static_cast<size_t>(y) * shape.OpaqueWords + x / 64] >> (x % 64) & 1) != 0;
}

// The largest rectangle of opaque texels in the tile, one texel in from its sides all round, so
// that filtering, which reads a texel's neighbours, only ever meets opaque ones inside it.
SDL_Rect FindInterior(const TTavixTextureShape& shape, const SDL_Rect& tile)
{
    const int x0 = std::max(tile.x, 0), y0 = std::max(tile.y, 0);
    const int x1 = std::min(tile.x + tile.w, shape.OpaqueWidth),
              y1 = std::min(tile.y + tile.h, shape.OpaqueHeight);
    SDL_Rect best{};
    if (x0 >= x1 || y0 >= y1)
        return best;
    // Row by row, how many opaque texels stand above and at each column; the largest rectangle
    // under that profile, with a stack of rising heights.
    std::vector<int> heights(static_cast<size_t>(x1 - x0), 0);
    std::vector<int> stack;
    long bestArea = 0;
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            int& h = heights[static_cast<size_t>(x - x0)];
            h = OpaqueAt(shape, x, y) ? h + 1 : 0;
        }
        stack.clear();
        for (int i = 0; i <= x1 - x0; ++i)
        {
            const int h = i < x1 - x0 ? heights[static_cast<size_t>(i)] : 0;
            while (!stack.empty() && heights[static_cast<size_t>(stack.back())] >= h)
            {
                const int top = heights[static_cast<size_t>(stack.back())];
                stack.pop_back();
                const int left = stack.empty() ? 0 : stack.back() + 1;
                const long area = static_cast<long>(top) * (i - left);
                if (area > bestArea)
                {
                    bestArea = area;
                    best = {x0 + left, y - top + 1, i - left, top};
                }
            }
            stack.push_back(i);
        }
    }
    best = {best.x + 1, best.y + 1, best.w - 2, best.h - 2};
    if (best.w <= 0 || best.h <= 0 || best.w * best.h < kMinInteriorTexels)
        return {};
    return best;
}
} // namespace

bool TTavixScreen::AddWithOpaqueInterior(const TDraw& draw, const TTavixTextureShape& shape)
{
    const std::array<SDL_Vertex, 4>& v = draw.Vertices;
    for (const SDL_Vertex& corner : v)
        if (std::memcmp(&corner.color, &v[0].color, sizeof corner.color) != 0)
            return false; // colours spread over the two triangles would spread otherwise over the parts
    // Upright on the screen, top-left, top-right, bottom-right, bottom-left, its texture
    // coordinates following its sides (mirrored or flipped, not turned).
    if (v[1].position.y != v[0].position.y || v[3].position.x != v[0].position.x ||
        v[2].position.x != v[1].position.x || v[2].position.y != v[3].position.y ||
        v[1].tex_coord.y != v[0].tex_coord.y || v[3].tex_coord.x != v[0].tex_coord.x ||
        v[2].tex_coord.x != v[1].tex_coord.x || v[2].tex_coord.y != v[3].tex_coord.y ||
        v[1].position.x == v[0].position.x || v[3].position.y == v[0].position.y ||
        v[1].tex_coord.x == v[0].tex_coord.x || v[3].tex_coord.y == v[0].tex_coord.y)
        return false;
    int textureWidth = 0, textureHeight = 0;
    if (SDL_QueryTexture(draw.Texture, nullptr, nullptr, &textureWidth, &textureHeight) != 0)
        return false;
    const float u0 = v[0].tex_coord.x * textureWidth, u1 = v[1].tex_coord.x * textureWidth;
    const float t0 = v[0].tex_coord.y * textureHeight, t1 = v[3].tex_coord.y * textureHeight;
    const int tileX = static_cast<int>(std::lround(std::min(u0, u1)));
    const int tileY = static_cast<int>(std::lround(std::min(t0, t1)));
    const SDL_Rect tile{tileX, tileY, static_cast<int>(std::lround(std::max(u0, u1))) - tileX,
                        static_cast<int>(std::lround(std::max(t0, t1))) - tileY};
    const auto known = std::find_if(shape.TileInteriors.begin(), shape.TileInteriors.end(),
                                    [&](const auto& entry)
                                    {
                                        return entry.first.x == tile.x && entry.first.y == tile.y &&
                                               entry.first.w == tile.w && entry.first.h == tile.h;
                                    });
    SDL_Rect interior;
    if (known != shape.TileInteriors.end())
        interior = known->second;
    else
    {
        interior = FindInterior(shape, tile);
        if (shape.TileInteriors.size() >= kMaxTileInteriors)
            shape.TileInteriors.clear();
        shape.TileInteriors.emplace_back(tile, interior);
    }
    if (interior.w <= 0 || interior.h <= 0)
        return false;
    // The parts' corners come from one lattice of four columns and four rows, so parts that meet
    // share their edges exactly: no pixel is drawn twice or missed.
    const auto along = [](float texel, float from, float to) { return (texel - from) / (to - from); };
    float s[4] = {0, along(static_cast<float>(interior.x), u0, u1),
                  along(static_cast<float>(interior.x + interior.w), u0, u1), 1};
    float t[4] = {0, along(static_cast<float>(interior.y), t0, t1),
                  along(static_cast<float>(interior.y + interior.h), t0, t1), 1};
    if (s[1] > s[2])
        std::swap(s[1], s[2]);
    if (t[1] > t[2])
        std::swap(t[1], t[2]);
    const SDL_FPoint p0 = v[0].position, p2 = v[2].position;
    const SDL_FPoint uv0 = v[0].tex_coord, uv2 = v[2].tex_coord;
    float xs[4], ys[4], us[4], vs[4];
    for (int k = 0; k < 4; ++k)
    {
        xs[k] = k == 0 ? p0.x : k == 3 ? p2.x : p0.x + s[k] * (p2.x - p0.x);
        ys[k] = k == 0 ? p0.y : k == 3 ? p2.y : p0.y + t[k] * (p2.y - p0.y);
        us[k] = k == 0 ? uv0.x : k == 3 ? uv2.x : std::clamp(uv0.x + s[k] * (uv2.x - uv0.x), 0.0f, 1.0f);
        vs[k] = k == 0 ? uv0.y : k == 3 ? uv2.y : std::clamp(uv0.y + t[k] * (uv2.y - uv0.y), 0.0f, 1.0f);
    }
    const auto add = [&](int i0, int i1, int j0, int j1, bool opaque)
    {
        if (xs[i0] == xs[i1] || ys[j0] == ys[j1])
            return;
        TDraw part = draw;
        part.Vertices = {SDL_Vertex{{xs[i0], ys[j0]}, v[0].color, {us[i0], vs[j0]}},
                         SDL_Vertex{{xs[i1], ys[j0]}, v[0].color, {us[i1], vs[j0]}},
                         SDL_Vertex{{xs[i1], ys[j1]}, v[0].color, {us[i1], vs[j1]}},
                         SDL_Vertex{{xs[i0], ys[j1]}, v[0].color, {us[i0], vs[j1]}}};
        if (opaque)
        {
            // As an opaque picture: unblended, at full alpha, which changes it by less than a level.
            part.Blend = SDL_BLENDMODE_NONE;
            for (SDL_Vertex& corner : part.Vertices)
                corner.color.a = 255;
        }
        Draws.push_back(part);
    };
    add(0, 3, 0, 1, false); // the rim above,
    add(0, 1, 1, 2, false); // left,
    add(1, 2, 1, 2, true);  // the interior,
    add(2, 3, 1, 2, false); // right
    add(0, 3, 2, 3, false); // and below
    return true;
}

namespace
{
// Where the pixel centres of a quad drawn on whole pixels fall inside it: the first centre lies this
// far in from the quad's left (top) edge.
constexpr double kFirstCentreInside = 1 - kPixelCentreShift;

// Larger textures (the screen-sized pictures of the menus and the loading screen, 3.8 MB each) get no
// resampled copy: the memory it takes would outweigh the little drawing time they cost.
constexpr long kMaxResampledTexels = 512 * 512;

// Whole within a thousandth: the texture coordinates of a tile's edges, times the texture's size.
bool Whole(double value, long& whole)
{
    whole = std::lround(value);
    return std::fabs(value - static_cast<double>(whole)) < 1e-3;
}

// For each texel column (row) of the texture, the two it is filtered from and the weight of the
// second, where the column lies in a tile of the grid drawn at the tile's own size; the texel itself
// elsewhere.
struct TResampleAxis
{
    std::vector<int> First, Second;
    std::vector<double> Weight;

    TResampleAxis(int size, int origin, int tile)
        : First(static_cast<size_t>(size)), Second(static_cast<size_t>(size)),
          Weight(static_cast<size_t>(size))
    {
        for (int i = 0; i < size; ++i)
        {
            First[static_cast<size_t>(i)] = Second[static_cast<size_t>(i)] = i;
            if (i < origin || tile <= 0)
                continue;
            const int start = origin + (i - origin) / tile * tile;
            if (start + tile > size)
                continue;
            // Texel k of the tile is the pixel k of the tile drawn over tile + 0.5 pixels: filtering
            // reads the texture there, between two texel centres.
            const int k = i - start;
            const double at = start + (k + kFirstCentreInside) * tile / (tile + 0.5) - 0.5;
            const double below = std::floor(at);
            const int first = static_cast<int>(below);
            First[static_cast<size_t>(i)] = std::clamp(first, 0, size - 1);
            Second[static_cast<size_t>(i)] = std::clamp(first + 1, 0, size - 1);
            // The weight as the filter has it: in 256ths.
            Weight[static_cast<size_t>(i)] = std::round((at - below) * 256) / 256;
        }
    }
};
} // namespace

bool TTavixScreen::UseResampledCopy(TDraw& draw, const TTavixTextureShape& shape)
{
    const std::array<SDL_Vertex, 4>& v = draw.Vertices;
    // Upright, top-left, top-right, bottom-right, bottom-left, neither mirrored nor flipped.
    if (v[1].position.y != v[0].position.y || v[3].position.x != v[0].position.x ||
        v[2].position.x != v[1].position.x || v[2].position.y != v[3].position.y ||
        v[1].tex_coord.y != v[0].tex_coord.y || v[3].tex_coord.x != v[0].tex_coord.x ||
        v[2].tex_coord.x != v[1].tex_coord.x || v[2].tex_coord.y != v[3].tex_coord.y)
        return false;
    int width = 0, height = 0;
    if (SDL_QueryTexture(draw.Texture, nullptr, nullptr, &width, &height) != 0 ||
        static_cast<long>(width) * height > kMaxResampledTexels)
        return false;
    long x0, x1, y0, y1;
    if (!Whole(double{v[0].tex_coord.x} * width, x0) || !Whole(double{v[1].tex_coord.x} * width, x1) ||
        !Whole(double{v[0].tex_coord.y} * height, y0) || !Whole(double{v[3].tex_coord.y} * height, y1) ||
        x1 <= x0 || y1 <= y0)
        return false;
    const long w = x1 - x0, h = y1 - y0;
    // At the tile's own size, w texels over w + 0.5 pixels, from a whole pixel.
    const double left = v[0].position.x, top = v[0].position.y;
    const auto onWholePixel = [](double edge)
    { return std::fabs(edge - kPixelCentreShift + 0.5 - std::round(edge - kPixelCentreShift + 0.5)) < 1e-4; };
    if (std::fabs(v[1].position.x - left - (w + 0.5)) > 1e-3 ||
        std::fabs(v[3].position.y - top - (h + 0.5)) > 1e-3 || !onWholePixel(left) || !onWholePixel(top))
        return false;
    if (!shape.Resampled && !shape.ResampleFailed)
    {
        const SDL_Rect grid{static_cast<int>(x0 % w), static_cast<int>(y0 % h), static_cast<int>(w),
                            static_cast<int>(h)};
        shape.Resampled = MakeResampledCopy(draw.Texture, grid);
        shape.ResampleFailed = !shape.Resampled;
        shape.ResampledGrid = grid;
    }
    const SDL_Rect& grid = shape.ResampledGrid;
    if (!shape.Resampled || grid.w != w || grid.h != h || x0 < grid.x || y0 < grid.y ||
        (x0 - grid.x) % w != 0 || (y0 - grid.y) % h != 0)
        return false;
    draw.Texture = shape.Resampled;
    draw.Scale = SDL_ScaleModeNearest;
    return true;
}

SDL_Texture* TTavixScreen::MakeResampledCopy(SDL_Texture* texture, const SDL_Rect& grid)
{
    int width = 0, height = 0;
    if (!SDL_RenderTargetSupported(Device) ||
        SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) != 0)
        return nullptr;
    // The texels come back from the renderer: drawn one to a pixel, unfiltered and unblended, into a
    // target of the texture's size.
    SDL_Texture* target =
        SDL_CreateTexture(Device, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!target)
        return nullptr;
    SDL_Texture* previous = SDL_GetRenderTarget(Device);
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_GetTextureBlendMode(texture, &blend);
    SDL_GetTextureScaleMode(texture, &scale);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    std::vector<uint32_t> texels(static_cast<size_t>(width) * height);
    const bool read =
        SDL_SetRenderTarget(Device, target) == 0 && SDL_RenderCopy(Device, texture, nullptr, nullptr) == 0 &&
        SDL_RenderReadPixels(Device, nullptr, SDL_PIXELFORMAT_ARGB8888, texels.data(), width * 4) == 0;
    SDL_SetRenderTarget(Device, previous);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, scale);
    SDL_DestroyTexture(target);
    if (!read)
        return nullptr;
    // Each channel filtered on its own, as the renderer filters it: along the row, then down.
    const TResampleAxis across(width, grid.x, grid.w), down(height, grid.y, grid.h);
    std::vector<uint32_t> resampled(texels.size());
    for (int y = 0; y < height; ++y)
    {
        const uint32_t* upper = &texels[static_cast<size_t>(down.First[static_cast<size_t>(y)]) * width];
        const uint32_t* lower = &texels[static_cast<size_t>(down.Second[static_cast<size_t>(y)]) * width];
        const double wy = down.Weight[static_cast<size_t>(y)];
        uint32_t* out = &resampled[static_cast<size_t>(y) * width];
        for (int x = 0; x < width; ++x)
        {
            const size_t a = static_cast<size_t>(across.First[static_cast<size_t>(x)]);
            const size_t b = static_cast<size_t>(across.Second[static_cast<size_t>(x)]);
            const double wx = across.Weight[static_cast<size_t>(x)];
            uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                const auto channel = [shift](uint32_t texel)
                { return static_cast<double>(texel >> shift & 0xFF); };
                const double top = channel(upper[a]) + (channel(upper[b]) - channel(upper[a])) * wx;
                const double bottom = channel(lower[a]) + (channel(lower[b]) - channel(lower[a])) * wx;
                const double value = top + (bottom - top) * wy;
                pixel |= static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
            }
            out[x] = pixel;
        }
    }
    SDL_Texture* copy =
        SDL_CreateTexture(Device, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!copy)
        return nullptr;
    if (SDL_UpdateTexture(copy, nullptr, resampled.data(), width * 4) != 0)
    {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    SDL_SetTextureBlendMode(copy, blend);
    SDL_SetTextureScaleMode(copy, SDL_ScaleModeNearest);
    return copy;
}

void TTavixScreen::SetTextureShape(SDL_Texture* texture, const TTavixTextureShape* shape)
{
    if (texture)
        SDL_SetTextureUserData(texture, const_cast<TTavixTextureShape*>(shape));
}

const TTavixTextureShape* TTavixScreen::TextureShape(SDL_Texture* texture)
{
    return texture ? static_cast<const TTavixTextureShape*>(SDL_GetTextureUserData(texture)) : nullptr;
}

void TTavixScreen::ForgetTexture(SDL_Texture* texture)
{
    if (!texture)
        return;
    // Its resampled copy goes with it.
    if (const TTavixTextureShape* shape = TextureShape(texture); shape && shape->Resampled)
    {
        SDL_Texture* copy = shape->Resampled;
        shape->Resampled = nullptr;
        shape->ResampleFailed = false;
        ForgetTexture(copy);
        SDL_DestroyTexture(copy);
    }
    if (BoundTexture == texture)
        BoundTexture = nullptr;
    // A held frame that used it cannot be shown again.
    if (std::any_of(HeldDraws.begin(), HeldDraws.end(),
                    [texture](const TDraw& d) { return d.Texture == texture; }))
        HeldDraws.clear();
    const auto pending = Draws.begin() + static_cast<std::ptrdiff_t>(DrawsRun);
    // Draws already made with it must reach the renderer while it exists.
    if (std::any_of(pending, Draws.end(), [texture](const TDraw& d) { return d.Texture == texture; }))
        RunDraws();
    // Whatever texture is made next may get its address.
    Invalidate();
}

void TTavixScreen::RefuseBlendMode(SDL_BlendMode blend)
{
    // This renderer has no such mode: alpha blending stands in for it.
    if (std::find(RefusedBlendModes.begin(), RefusedBlendModes.end(), blend) == RefusedBlendModes.end())
        RefusedBlendModes.push_back(blend);
}

namespace
{
// Whole pixels of the drawing area, right and bottom exclusive.
struct TPixelBox
{
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
    bool Holds(const TPixelBox& b) const { return X0 <= b.X0 && Y0 <= b.Y0 && b.X1 <= X1 && b.Y1 <= Y1; }
};

// An axis-aligned quad: its edges and the affine map from a point to its texture coordinates and
// colour, read from its corners.
struct TFlatQuad
{
    float X0, Y0, X1, Y1;
    SDL_FPoint Uv0, UvX, UvY; // at (X0, Y0), and the change across the whole width and height
    SDL_Color Color;

    // The pixels whose centres it covers, within the area.
    TPixelBox Pixels(int width, int height) const
    {
        const auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
        return {std::max(0, first(X0)), std::max(0, first(Y0)), std::min(width, first(X1)),
                std::min(height, first(Y1))};
    }
    SDL_Vertex At(float x, float y) const
    {
        const float fx = (x - X0) / (X1 - X0), fy = (y - Y0) / (Y1 - Y0);
        return {{x, y}, Color, {Uv0.x + fx * UvX.x + fy * UvY.x, Uv0.y + fx * UvX.y + fy * UvY.y}};
    }
};

// The quad as a rectangle of the screen with one colour, when it is one.
bool AsFlatQuad(const std::array<SDL_Vertex, 4>& v, TFlatQuad& quad)
{
    float xs[2] = {v[0].position.x, v[0].position.x}, ys[2] = {v[0].position.y, v[0].position.y};
    for (const SDL_Vertex& p : v)
    {
        xs[0] = std::min(xs[0], p.position.x), xs[1] = std::max(xs[1], p.position.x);
        ys[0] = std::min(ys[0], p.position.y), ys[1] = std::max(ys[1], p.position.y);
    }
    const SDL_Vertex* corner[2][2] = {};
    for (const SDL_Vertex& p : v)
    {
        const int cx = p.position.x == xs[0] ? 0 : p.position.x == xs[1] ? 1 : -1;
        const int cy = p.position.y == ys[0] ? 0 : p.position.y == ys[1] ? 1 : -1;
        if (cx < 0 || cy < 0 || corner[cy][cx] || std::memcmp(&p.color, &v[0].color, sizeof p.color) != 0)
            return false;
        corner[cy][cx] = &p;
    }
    if (xs[0] == xs[1] || ys[0] == ys[1])
        return false;
    const auto uv = [](const SDL_Vertex* p) { return p->tex_coord; };
    quad = {xs[0],
            ys[0],
            xs[1],
            ys[1],
            uv(corner[0][0]),
            {uv(corner[0][1]).x - uv(corner[0][0]).x, uv(corner[0][1]).y - uv(corner[0][0]).y},
            {uv(corner[1][0]).x - uv(corner[0][0]).x, uv(corner[1][0]).y - uv(corner[0][0]).y},
            v[0].color};
    // The far corner must follow from the others, or the texture is not spread evenly.
    const SDL_FPoint far = uv(corner[1][1]);
    return std::fabs(far.x - (quad.Uv0.x + quad.UvX.x + quad.UvY.x)) < 1e-5f &&
           std::fabs(far.y - (quad.Uv0.y + quad.UvX.y + quad.UvY.y)) < 1e-5f;
}

// A part of a quad: its edges, each the quad's own or a cut along a pixel border.
struct TPart
{
    float X0, Y0, X1, Y1;
};

// What is left of the part once the pixels of the cover are taken out: up to four parts.
void Subtract(const TPart& part, const TPixelBox& cover, int width, int height, std::vector<TPart>& out)
{
    const TPixelBox pixels =
        TFlatQuad{part.X0, part.Y0, part.X1, part.Y1, {}, {}, {}, {}}.Pixels(width, height);
    const TPixelBox common{std::max(pixels.X0, cover.X0), std::max(pixels.Y0, cover.Y0),
                           std::min(pixels.X1, cover.X1), std::min(pixels.Y1, cover.Y1)};
    if (common.Empty())
    {
        out.push_back(part);
        return;
    }
    const auto f = [](int edge) { return static_cast<float>(edge); };
    if (common.Y0 > pixels.Y0)
        out.push_back({part.X0, part.Y0, part.X1, f(common.Y0)});
    if (common.Y1 < pixels.Y1)
        out.push_back({part.X0, f(common.Y1), part.X1, part.Y1});
    const float y0 = common.Y0 > pixels.Y0 ? f(common.Y0) : part.Y0;
    const float y1 = common.Y1 < pixels.Y1 ? f(common.Y1) : part.Y1;
    if (common.X0 > pixels.X0)
        out.push_back({part.X0, y0, f(common.X0), y1});
    if (common.X1 < pixels.X1)
        out.push_back({f(common.X1), y0, part.X1, y1});
}

// More parts than this and the quad is drawn whole: cutting it would cost more than it saves.
constexpr size_t kMaxParts = 8;

// Whether the boxes together cover every pixel of the area: band by band between the boxes' top
// and bottom edges, the boxes across each band must leave no gap.
bool CoverAll(const std::vector<TPixelBox>& boxes, int width, int height)
{
    std::vector<int> edges{0, height};
    for (const TPixelBox& box : boxes)
    {
        edges.push_back(std::clamp(box.Y0, 0, height));
        edges.push_back(std::clamp(box.Y1, 0, height));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t band = 0; band + 1 < edges.size(); ++band)
    {
        const int top = edges[band], bottom = edges[band + 1];
        spans.clear();
        for (const TPixelBox& box : boxes)
            if (box.Y0 <= top && box.Y1 >= bottom && box.X0 < box.X1)
                spans.emplace_back(box.X0, box.X1);
        std::sort(spans.begin(), spans.end());
        int reached = 0;
        for (const auto& [x0, x1] : spans)
        {
            if (x0 > reached)
                break;
            reached = std::max(reached, x1);
        }
        if (reached < width)
            return false;
    }
    return true;
}
} // namespace

std::vector<TTavixScreen::TDraw> TTavixScreen::VisibleParts(size_t first) const
{
    std::vector<TDraw> shown;
    if (!PixelExact)
    {
        shown.assign(Draws.begin() + static_cast<std::ptrdiff_t>(first), Draws.end());
        return shown;
    }
    const int width = BackBufferWidth, height = BackBufferHeight;
    // The pixels that opaque draws later in the frame cover.
    std::vector<TPixelBox> covers;
    std::vector<TPart> parts, rest;
    for (size_t i = Draws.size(); i-- > first;)
    {
        const TDraw& draw = Draws[i];
        if (draw.IsClear)
        {
            // A clear hides every draw before it, and opaque draws that cover the whole area hide
            // the clear.
            if (!CoverAll(covers, width, height))
                shown.push_back(draw);
            break;
        }
        TFlatQuad quad{};
        if (!AsFlatQuad(draw.Vertices, quad))
        {
            shown.push_back(draw);
            continue;
        }
        const TPixelBox pixels = quad.Pixels(width, height);
        if (pixels.Empty() ||
            std::any_of(covers.begin(), covers.end(), [&](const TPixelBox& c) { return c.Holds(pixels); }))
            continue;
        parts.assign(1, {quad.X0, quad.Y0, quad.X1, quad.Y1});
        for (const TPixelBox& cover : covers)
        {
            rest.clear();
            for (const TPart& part : parts)
                Subtract(part, cover, width, height, rest);
            parts.swap(rest);
            if (parts.size() > kMaxParts)
                break;
        }
        if (parts.size() == 1 && parts[0].X0 == quad.X0 && parts[0].Y0 == quad.Y0 && parts[0].X1 == quad.X1 &&
            parts[0].Y1 == quad.Y1)
            shown.push_back(draw);
        else if (parts.size() > kMaxParts)
            shown.push_back(draw);
        else
            for (const TPart& part : parts)
            {
                TDraw cut = draw;
                cut.Vertices = {quad.At(part.X0, part.Y0), quad.At(part.X1, part.Y0),
                                quad.At(part.X1, part.Y1), quad.At(part.X0, part.Y1)};
                shown.push_back(cut);
            }
        if (draw.Blend == SDL_BLENDMODE_NONE && draw.Texture)
            covers.push_back(pixels);
    }
    std::reverse(shown.begin(), shown.end());
    return shown;
}

void TTavixScreen::RunDraws()
{
    static constexpr int indices[6] = {0, 1, 2, 0, 2, 3};
    if (DrawsRun >= Draws.size())
        return;
    if (CanvasInUse && SDL_GetRenderTarget(Device) != Canvas)
        SDL_SetRenderTarget(Device, Canvas);
    const std::vector<TDraw> shown = VisibleParts(DrawsRun);
    DrawsRun = Draws.size();
    for (const TDraw& draw : shown)
    {
        if (draw.IsClear)
        {
            const SDL_Color& c = draw.Vertices[0].color;
            SDL_SetRenderDrawColor(Device, c.r, c.g, c.b, c.a);
            SDL_RenderClear(Device);
            continue;
        }
        if (draw.Texture)
        {
            SDL_BlendMode have;
            if (SDL_GetTextureBlendMode(draw.Texture, &have) == 0 && have != draw.Blend &&
                SDL_SetTextureBlendMode(draw.Texture, draw.Blend) != 0)
            {
                RefuseBlendMode(draw.Blend);
                SDL_SetTextureBlendMode(draw.Texture, SDL_BLENDMODE_BLEND);
            }
            SDL_ScaleMode scale;
            if (SDL_GetTextureScaleMode(draw.Texture, &scale) == 0 && scale != draw.Scale)
                SDL_SetTextureScaleMode(draw.Texture, draw.Scale);
        }
        else if (SDL_SetRenderDrawBlendMode(Device, draw.Blend) != 0)
        {
            RefuseBlendMode(draw.Blend);
            SDL_SetRenderDrawBlendMode(Device, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(Device, draw.Texture, draw.Vertices.data(), 4, indices, 6);
    }
}
