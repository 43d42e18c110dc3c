/*
 * Keeps sprites in a list sorted by Z and runs their movement, drawing and collision tests. A
 * sprite enters its engine's list on construction and leaves it on destruction. Move and Draw walk
 * that list by index, so a sprite created during a pass can be held back until the pass ends, and
 * one marked by Dead stays allocated until ClearDead frees it. The position setters derive the
 * corners, the centre and the whole-pixel collision box; Collision compares those boxes first and
 * looks at texels where the sprites ask for it.
 */
#include "engine/TavixSprite.h"

#include "engine/TavixImageList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Rounds halves away from zero, with a tolerance: the shifted value is first rounded to four
// decimals, so a float a hair under a half still counts as one. 2.49999 becomes 2.99999, then
// 30000 ten-thousandths, and gives 3; 2.4999 gives 29999 and so 2; -2.5 gives -3.
int32_t RoundCoord(double value)
{
    const double shifted = value < 0 ? value - 0.5 : value + 0.5;
    // A position gone wild (an infinity from the physics) must not become undefined behaviour.
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    if (std::isnan(shifted))
    {
        return 0;
    }
    // The cut-off also keeps the product below within int64_t. The negative limit is minus the
    // maximum, not the minimum, so the result can be negated without overflow.
    if (std::fabs(shifted) >= kLimit)
    {
        return shifted < 0 ? -std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::max();
    }
    // Integer division truncates toward zero, which is the last step of the rounding.
    const auto tenThousandths = static_cast<int64_t>(std::nearbyint(shifted * 10000.0));
    return static_cast<int32_t>(tenThousandths / 10000);
}

// ---------------------------------------------------------------------------------------------
// TSprite

TSprite::TSprite(TTavixSprite* engine) : Engine(engine)
{
    // The engine deletes the sprites in its list, so a sprite has to come from new, and the engine
    // has to outlive it because the destructor and SetZ call back into it.
    Engine->Insert(this);
}

TSprite::~TSprite()
{
    Engine->Remove(this);
}

namespace
{

// Whole tiles across and down the image's picture. A tile size below 1 exists only until the
// image's texture is made; no tile fits then.
struct TTileGrid
{
    int32_t Columns = 0;
    int32_t Rows = 0;
};

TTileGrid TileGrid(const TImageListItem& image)
{
    if (image.TileWidth < 1 || image.TileHeight < 1)
    {
        return {};
    }
    // Integer division drops a partial tile at the right or bottom edge: a picture 100 wide with
    // tiles of 32 has 3 columns.
    return {image.PictureWidth / image.TileWidth, image.PictureHeight / image.TileHeight};
}

} // namespace

TRect TSprite::GetPatternRect()
{
    if (Image == nullptr)
    {
        return {};
    }
    const TTileGrid grid = TileGrid(*Image);
    if (grid.Columns < 1 || grid.Rows < 1)
    {
        return {};
    }
    // The clamped index is written back, so this getter can change the sprite. In a grid of 4 by 2
    // tiles, index 8 becomes 7 and a negative one becomes 0.
    PatternIndex = std::min(std::max(PatternIndex, 0), grid.Columns * grid.Rows - 1);
    TRect rect;
    // Tiles are numbered row by row. With 4 columns of 32 by 32 tiles, index 5 is column 1 of row
    // 1, so Left and Top are both 32.
    rect.Left = Image->TileWidth * (PatternIndex % grid.Columns);
    rect.Right = rect.Left + Image->TileWidth;
    rect.Top = Image->TileHeight * (PatternIndex / grid.Columns);
    rect.Bottom = rect.Top + Image->TileHeight;
    return rect;
}

void TSprite::SetName(const std::string& value)
{
    Name = value;
}

// Fills all the vertices with one colour, so changing any component through its setter discards
// colours given to single vertices. The fields keep the full value: a Red of 300 stays 300 but is
// drawn as 44.
void TSprite::UpdateVertexColors()
{
    // Only the low byte of each component counts.
    VertexColors.fill(ARGB(static_cast<uint8_t>(Red), static_cast<uint8_t>(Green), static_cast<uint8_t>(Blue),
                           static_cast<uint8_t>(Alpha)));
}

void TSprite::SetRed(int32_t value)
{
    Red = value;
    UpdateVertexColors();
}

void TSprite::SetGreen(int32_t value)
{
    Green = value;
    UpdateVertexColors();
}

void TSprite::SetBlue(int32_t value)
{
    Blue = value;
    UpdateVertexColors();
}

void TSprite::SetAlpha(int32_t value)
{
    Alpha = value;
    UpdateVertexColors();
}

void TSprite::SetPatternIndex(int32_t value)
{
    PatternIndex = value;
    if (Image == nullptr)
    {
        return;
    }
    const TTileGrid grid = TileGrid(*Image);
    if (grid.Columns > 0)
    {
        // TileX and TileY are the tile's top left texel in the picture, which TexelSetUnder adds
        // its offsets to.
        TileX = (value % grid.Columns) * Image->TileWidth;
        TileY = (value / grid.Columns) * Image->TileHeight;
    }
    else
    {
        TileX = 0;
        TileY = 0;
    }
    // One past the last tile is kept as it is; drawing shows the last tile for it.
    if (value > grid.Columns * grid.Rows)
    {
        PatternIndex = grid.Columns * grid.Rows;
    }
}

void TSprite::SetX(float value)
{
    X = value;
    Corners[cnTopRight].X = static_cast<float>(value + static_cast<double>(Width));
    Corners[cnBottomRight].X = Corners[cnTopRight].X;
    Corners[cnBottomLeft].X = value;
    CollideRect.Left = RoundCoord(value);
    // Width is added after rounding so the box keeps its exact size. At X -0.5 with Width 1 the
    // box runs from -1 to 0; rounding the right edge by itself would give 1 and a box two wide.
    CollideRect.Right = RoundCoord(value) + Width;
    CenterX = static_cast<float>(Width / 2.0 + value);
}

void TSprite::SetY(float value)
{
    Y = value;
    Corners[cnTopRight].Y = value;
    Corners[cnBottomRight].Y = static_cast<float>(value + static_cast<double>(Height));
    Corners[cnBottomLeft].Y = Corners[cnBottomRight].Y;
    CollideRect.Top = RoundCoord(value);
    CollideRect.Bottom = RoundCoord(value) + Height;
    CenterY = static_cast<float>(Height / 2.0 + value);
}

void TSprite::SetZ(int32_t value)
{
    // Re-inserting with the same Z would put the sprite in front of its equals.
    if (value == Z)
    {
        return;
    }
    // The new Z must be stored before Insert, whose binary search reads it; Remove finds the
    // sprite by pointer and does not depend on Z.
    Z = value;
    Engine->Remove(this);
    Engine->Insert(this);
}

void TSprite::SetImage(TImageListItem* value)
{
    Image = value;
    // Without an item there is no tile size to take over.
    if (Image == nullptr)
    {
        return;
    }
    // The tile size replaces any width and height set before. SetX and SetY then run with the
    // unchanged position, because the corners and the centre depend on the size.
    Width = Image->TileWidth;
    Height = Image->TileHeight;
    CollideRect.Right = CollideRect.Left + Width;
    CollideRect.Bottom = CollideRect.Top + Height;
    SetX(X);
    SetY(Y);
}

void TSprite::SetWidth(int32_t value)
{
    // Moves only the right edge of the box; the corners and CenterX take up the new width at the
    // next SetX.
    Width = value;
    CollideRect.Right = CollideRect.Left + value;
}

void TSprite::SetHeight(int32_t value)
{
    Height = value;
    CollideRect.Bottom = CollideRect.Top + value;
}

void TSprite::Assign(const TSprite& other)
{
    Name = other.Name;
    X = other.X;
    Y = other.Y;
    Corners = other.Corners;
    SetZ(other.Z);
    SetRed(other.Red);
    SetGreen(other.Green);
    SetBlue(other.Blue);
    SetAlpha(other.Alpha);
    // Comes after the colour setters, each of which refills the array, so that differing vertex
    // colours of the source survive.
    VertexColors = other.VertexColors;
    SetPatternIndex(other.PatternIndex);
    Collisioned = other.Collisioned;
    PixelCheck = other.PixelCheck;
    PixelCheckOnly = other.PixelCheckOnly;
    Angle = other.Angle;
    // Has to follow X and Y, from which it rebuilds the box and the centre. The size comes from
    // the image's tile, not from the other sprite's Width and Height.
    SetImage(other.Image);
    ScaleX = other.ScaleX;
    ScaleY = other.ScaleY;
    DrawOffsetX = other.DrawOffsetX;
    DrawOffsetY = other.DrawOffsetY;
    RotationCenterX = other.RotationCenterX;
    RotationCenterY = other.RotationCenterY;
    MirrorY = other.MirrorY;
    MirrorX = other.MirrorX;
    BlendMode = other.BlendMode;
    Visible = other.Visible;
    ScreenFixed = other.ScreenFixed;
}

void TSprite::Collision(TSprite& other)
{
    if (!Collisioned || !other.Collisioned || IsDead || other.IsDead)
    {
        return;
    }
    const TRect& a = CollideRect;
    const TRect& b = other.CollideRect;
    const TRect overlap{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                        std::min(a.Bottom, b.Bottom)};
    // Right and bottom edges are exclusive, so boxes that merely touch do not collide: one ending
    // at 32 and one starting at 32 leave an empty overlap.
    if (overlap.Right <= overlap.Left || overlap.Bottom <= overlap.Top)
    {
        return;
    }
    // Boxes alone decide unless both sprites have PixelCheck or either has PixelCheckOnly.
    // PixelsOverlap itself still demands PixelCheck on both, so PixelCheckOnly without it means no
    // collision at all.
    if (!PixelCheckOnly && !other.PixelCheckOnly && !(PixelCheck && other.PixelCheck))
    {
        DoCollision(other, 0, 0);
        other.DoCollision(*this, 0, 0);
        return;
    }
    int32_t hitX = 0;
    int32_t hitY = 0;
    if (!PixelsOverlap(other, overlap, hitX, hitY))
    {
        return;
    }
    // Each handler gets the hit relative to its own box: a hit at x 40 is 10 for a box starting at
    // 30 and 2 for one starting at 38.
    DoCollision(other, hitX - CollideRect.Left, hitY - CollideRect.Top);
    other.DoCollision(*this, hitX - other.CollideRect.Left, hitY - other.CollideRect.Top);
}

// Takes coordinates in the space of CollideRect, before any scrolling, and ignores angle and
// scale. The caller must ensure that Image is set and that the point is not left of or above the
// box, as PixelsOverlap does by scanning only the overlap.
bool TSprite::TexelSetUnder(int32_t screenX, int32_t screenY) const
{
    int32_t column = screenX - CollideRect.Left;
    int32_t row = screenY - CollideRect.Top;
    // A collision box wider than the tile must not reach into the neighbouring tiles.
    if (column >= Image->TileWidth || row >= Image->TileHeight)
    {
        return false;
    }
    if (MirrorX)
    {
        // Undoes the mirroring to find the stored texel: in a tile 32 wide, column 3 on screen is
        // column 28 in the picture.
        column = Image->TileWidth - 1 - column;
    }
    if (MirrorY)
    {
        row = Image->TileHeight - 1 - row;
    }
    return Image->TexelSet(TileX + column, TileY + row);
}

bool TSprite::PixelsOverlap(const TSprite& other, const TRect& overlap, int32_t& hitX, int32_t& hitY) const
{
    if (!PixelCheck || !other.PixelCheck || Image == nullptr || other.Image == nullptr)
    {
        return false;
    }
    const int32_t texelBytes = Image->TexelBytes();
    if (texelBytes != other.Image->TexelBytes() || (texelBytes != 4 && texelBytes != 2))
    {
        return false;
    }
    // Scans row by row and stops at the first texel set in both, so the hit reported is the
    // topmost one, and the leftmost within that row.
    for (int32_t y = overlap.Top; y < overlap.Bottom; ++y)
    {
        for (int32_t x = overlap.Left; x < overlap.Right; ++x)
        {
            if (TexelSetUnder(x, y) && other.TexelSetUnder(x, y))
            {
                hitX = x;
                hitY = y;
                return true;
            }
        }
    }
    return false;
}

void TSprite::Dead()
{
    if (IsDead)
    {
        return;
    }
    IsDead = true;
    // Deletion is left to ClearDead because the caller may be one of this sprite's own methods, or
    // a pass still walking the list.
    Engine->DeadSprites.push_back(this);
}

void TSprite::DoCollision(TSprite& /*sprite*/, int32_t /*hitX*/, int32_t /*hitY*/) {}

void TSprite::DoMove(float /*moveCount*/) {}

void TSprite::DoDraw()
{
    if (!Visible || Image == nullptr)
    {
        return;
    }
    if (Image->Renderer == nullptr)
    {
        // Every frame would say it again: once is enough for the player to know.
        if (!std::exchange(ListMissingTold, true))
            Engine->Problem = {"No TavixImageList assigned to sprite!", "Error", TMessageButtons::OkCancel};
        return;
    }
    ListMissingTold = false;
    int32_t x = RoundCoord(static_cast<double>(X) + DrawOffsetX);
    int32_t y = RoundCoord(static_cast<double>(Y) + DrawOffsetY);
    if (!ScreenFixed)
    {
        // Position and scroll are rounded separately, so scrolled sprites all shift by the same
        // whole number of pixels and keep their spacing.
        x -= RoundCoord(Engine->ScrollX);
        y -= RoundCoord(Engine->ScrollY);
    }
    const TTavixSprite& e = *Engine;
    // Four zeros mean that no draw area is set. Otherwise a sprite wholly outside is skipped, with
    // touching edges still drawn: for an area starting at 0 and a Width of 32, x -32 is drawn and
    // -33 is not.
    if (e.DrawAreaX1 != 0 || e.DrawAreaY1 != 0 || e.DrawAreaX2 != 0 || e.DrawAreaY2 != 0)
    {
        if (!(e.DrawAreaX1 <= x + Width && x <= e.DrawAreaX2 && e.DrawAreaY1 <= y + Height &&
              y <= e.DrawAreaY2))
        {
            return;
        }
    }
    Image->DrawSprite(x, y, Angle, RotationCenterX, RotationCenterY, ScaleX, ScaleY, VertexColors[0],
                      VertexColors[1], VertexColors[2], VertexColors[3], MirrorY, MirrorX, PatternIndex,
                      BlendMode);
}

// ---------------------------------------------------------------------------------------------
// TTavixSprite

TTavixSprite::~TTavixSprite()
{
    // Each destructor takes its sprite out of the list.
    while (!Sprites.empty())
    {
        delete Sprites.back();
    }
}

// Finds the first place whose Z is not below the sprite's, so it goes ahead of its equals and is
// drawn before them. Inserting 3 into 1, 3, 3, 5 puts it at index 1.
void TTavixSprite::Insert(TSprite* sprite)
{
    int32_t lo = 0;
    int32_t hi = Count() - 1;
    while (hi >= lo)
    {
        const int32_t mid = (lo + hi) / 2;
        if (Sprites[mid]->Z < sprite->Z)
        {
            lo = mid + 1;
        }
        else
        {
            hi = mid - 1;
        }
    }
    Sprites.insert(Sprites.begin() + lo, sprite);
}

void TTavixSprite::Remove(TSprite* sprite)
{
    // Clearing all three lists keeps a freed sprite from being reached again, and it is what ends
    // the delete loops in ClearDead and the engine's destructor.
    std::erase(Sprites, sprite);
    std::erase(DeadSprites, sprite);
    std::erase(HeldSprites, sprite);
}

// For a sprite created during a pass: its constructor has already inserted it, which may have
// shifted the sprite being handled to a higher index, to be visited twice. Taking it out again
// restores the indices. Outside a pass it simply stays in the list.
void TTavixSprite::JoinAfterPass(TSprite* sprite)
{
    if (PassDepth == 0)
    {
        return;
    }
    std::erase(Sprites, sprite);
    HeldSprites.push_back(sprite);
}

void TTavixSprite::JoinHeldSprites()
{
    std::vector<TSprite*> held;
    held.swap(HeldSprites);
    for (TSprite* sprite : held)
    {
        Insert(sprite);
    }
}

// Counts the running Move and Draw passes, and lets the held sprites join when the last one
// ends; an exception from a sprite (a sound error) may end a pass early.
class TTavixSprite::TPassGuard
{
public:
    explicit TPassGuard(TTavixSprite& engine) : Engine(engine) { ++Engine.PassDepth; }
    ~TPassGuard()
    {
        // A pass started inside another leaves the count above zero, so the held sprites wait for
        // the outer loop, whose indices they would shift.
        if (--Engine.PassDepth == 0)
        {
            Engine.JoinHeldSprites();
        }
    }
    TPassGuard(const TPassGuard&) = delete;
    TPassGuard& operator=(const TPassGuard&) = delete;

private:
    TTavixSprite& Engine;
};

void TTavixSprite::Move(float moveCount)
{
    const TPassGuard guard(*this);
    // The count is taken once, so growth of the list does not lengthen the pass.
    const int32_t count = Count();
    // The list only grows during a pass, but a sprite freed against the rules must not make the
    // pass read beyond its end.
    for (int32_t i = 0; i < count && i < Count(); ++i)
    {
        Sprites[i]->DoMove(moveCount);
    }
}

void TTavixSprite::Draw()
{
    if (Unseen)
        return;
    const TPassGuard guard(*this);
    const int32_t count = Count();
    bool overlayDrawn = !Overlay;
    for (int32_t i = 0; i < count && i < Count(); ++i)
    {
        // The list ascends in Z, so the overlay goes just before the first sprite above OverlayZ:
        // with OverlayZ 5 and sprites at 1, 5 and 8 it comes between 5 and 8. If no sprite lies
        // above, it is drawn after the loop.
        if (!overlayDrawn && Sprites[i]->Z > OverlayZ)
        {
            overlayDrawn = true;
            Overlay();
        }
        Sprites[i]->DoDraw();
    }
    if (!overlayDrawn)
    {
        Overlay();
    }
}

void TTavixSprite::ClearDead()
{
    // Freeing a sprite in mid-pass would shift the indices and might destroy the one whose method
    // is running; the dead stay listed for a later call.
    if (PassDepth > 0)
    {
        return;
    }
    while (!DeadSprites.empty())
    {
        delete DeadSprites.back();
    }
}

TSprite* TTavixSprite::GetSprite(int32_t index) const
{
    if (index < 0 || index >= Count())
    {
        return nullptr;
    }
    return Sprites[index];
}

int32_t TTavixSprite::Count() const
{
    return static_cast<int32_t>(Sprites.size());
}
