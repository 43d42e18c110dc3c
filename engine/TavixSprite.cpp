#include "engine/TavixSprite.h"

#include <algorithm>
#include <cmath>

int32_t RoundCoord(double value)
{
    const double shifted = value < 0 ? value - 0.5 : value + 0.5;
    // Integer division truncates toward zero, which is the last step of the rounding.
    const auto tenThousandths = static_cast<int64_t>(std::nearbyint(shifted * 10000.0));
    return static_cast<int32_t>(tenThousandths / 10000);
}

// ---------------------------------------------------------------------------------------------
// TSprite

TSprite::TSprite(TTavixSprite* engine) : Engine(engine)
{
    Engine->Insert(this);
}

TSprite::~TSprite()
{
    Engine->Remove(this);
}

TRect TSprite::GetPatternRect()
{
    // Needs the image's tile layout, which comes with the image list.
    return {};
}

void TSprite::SetName(const std::string& value)
{
    Name = value;
}

void TSprite::UpdateVertexColors()
{
    const uint32_t color = (static_cast<uint32_t>(Alpha & 0xFF) << 24) |
                           (static_cast<uint32_t>(Red & 0xFF) << 16) |
                           (static_cast<uint32_t>(Green & 0xFF) << 8) | static_cast<uint32_t>(Blue & 0xFF);
    VertexColors.fill(color);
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
}

void TSprite::SetX(float value)
{
    X = value;
    Corners[cnTopRight].X = static_cast<float>(value + static_cast<double>(Width));
    Corners[cnBottomRight].X = Corners[cnTopRight].X;
    Corners[cnBottomLeft].X = value;
    CollideRect.Left = RoundCoord(value);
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
    SetX(X);
    SetY(Y);
}

void TSprite::SetWidth(int32_t value)
{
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
    VertexColors = other.VertexColors;
    SetPatternIndex(other.PatternIndex);
    Collisioned = other.Collisioned;
    PixelCheck = other.PixelCheck;
    PixelCheckOnly = other.PixelCheckOnly;
    Angle = other.Angle;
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
    if (overlap.Right <= overlap.Left || overlap.Bottom <= overlap.Top)
    {
        return;
    }
    if (!PixelCheckOnly && !other.PixelCheckOnly && !(PixelCheck && other.PixelCheck))
    {
        DoCollision(other, 0, 0);
        other.DoCollision(*this, 0, 0);
        return;
    }
    // The pixel comparison needs the decoded pictures of the image list; until then it never hits.
}

void TSprite::Dead()
{
    if (IsDead)
    {
        return;
    }
    IsDead = true;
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
    std::erase(Sprites, sprite);
    std::erase(DeadSprites, sprite);
}

// Counts the running Move and Draw passes; an exception from a sprite (a sound error) may end
// a pass early.
class TTavixSprite::TPassGuard
{
public:
    explicit TPassGuard(int32_t& depth) : Depth(depth) { ++Depth; }
    ~TPassGuard() { --Depth; }
    TPassGuard(const TPassGuard&) = delete;
    TPassGuard& operator=(const TPassGuard&) = delete;

private:
    int32_t& Depth;
};

void TTavixSprite::Move(float moveCount)
{
    const TPassGuard guard(PassDepth);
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
    const TPassGuard guard(PassDepth);
    const int32_t count = Count();
    for (int32_t i = 0; i < count && i < Count(); ++i)
    {
        Sprites[i]->DoDraw();
    }
}

void TTavixSprite::ClearDead()
{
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
