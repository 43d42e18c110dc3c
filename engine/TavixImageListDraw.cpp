/*
 * Places one textured quad per draw request on the screen. The operations with long parameter
 * lists only fill a TImageDraw and hand it to Draw, which wraps DrawQuad in a temporary change of
 * the destination blend factor when the request asks for one. DrawQuad makes a texture that is
 * still missing, works out texture coordinates and corners, and passes them to the list's
 * renderer, ending with a flush. Renderer and screen are shared with the list's other items, so a
 * draw sets its own colours, flips, coordinates and texture instead of relying on what is there.
 */
#include "engine/TavixImageList.h"

#include <algorithm>

// The image list's drawing: one call that turns an item's tile (or part of its picture) into a quad
// for the list's renderer, and the design's draw operations over it.

void TImageListItem::Draw(const TImageDraw& draw)
{
    // Tests whether the setting is present, not its value: Additive holding false still goes
    // through the switch and the restore below.
    if (!draw.Additive)
    {
        DrawQuad(draw);
        return;
    }
    // The switch needs the screen before DrawQuad makes its own checks, so the same pointers are
    // tested here first.
    if (!Renderer || !Renderer->Screen)
        return;
    Renderer->Screen->SetDestBlendOne(*draw.Additive);
    // DrawQuad may return without drawing, for example when no texture could be made; the restore
    // still follows, so the switch never outlives this call.
    DrawQuad(draw);
    // The switch is this draw's alone: left set, every later draw in the same mode would add.
    Renderer->Screen->RestoreBlendFactors();
}

void TImageListItem::DrawQuad(const TImageDraw& draw)
{
    // A texture left to its first draw is made now.
    if (!Texture && Renderer && Device && Device != RefusedBy)
        CreateTexture();
    // Tested after the attempt above, because CreateTexture can leave Texture null when the
    // renderer refuses the picture.
    if (!Renderer || !Texture || !Renderer->Screen)
        return;
    // Each axis is replaced on its own: ScaleX 0 with ScaleY 2 draws at 1 by 2.
    const float scaleX = draw.ScaleX == 0 ? 1 : draw.ScaleX;
    const float scaleY = draw.ScaleY == 0 ? 1 : draw.ScaleY;
    // With bmKeep the quad is drawn in whatever mode the screen already has, so the result depends
    // on earlier draws.
    if (draw.BlendMode != bmKeep)
        Renderer->Screen->SetBlendMode(draw.BlendMode);
    Renderer->SetColors(draw.Colors[0], draw.Colors[1], draw.Colors[2], draw.Colors[3]);
    Renderer->SetFlipVertical(draw.FlipVertical);
    Renderer->SetFlipHorizontal(draw.FlipHorizontal);

    // Coordinates are fractions of the texture, not of the picture: a picture 100 wide in a
    // texture 128 wide ends at u = 0.78125. The floats also keep the divisions below from
    // truncating to whole numbers.
    const float texW = static_cast<float>(TextureWidth), texH = static_cast<float>(TextureHeight);
    float u0, v0, u1, v1;
    // The quad's corners, and the size its centre is measured in.
    int32_t x0, y0, x1, y1;
    float w, h;
    if (draw.Part)
    {
        // In a 64 by 64 texture, the part (16, 8, 48, 24) gives u 0.25 to 0.75 and v 0.125 to
        // 0.375, and a quad of 32 by 16. The rectangle is not clamped to the picture.
        const TRect& part = *draw.Part;
        u0 = part.Left / texW;
        u1 = part.Right / texW;
        v0 = part.Top / texH;
        v1 = part.Bottom / texH;
        const int32_t partWidth = part.Right - part.Left, partHeight = part.Bottom - part.Top;
        x0 = draw.X;
        y0 = draw.Y;
        x1 = draw.X + partWidth;
        y1 = draw.Y + partHeight;
        w = static_cast<float>(partWidth);
        h = static_cast<float>(partHeight);
    }
    else
    {
        if (draw.Pattern == -1)
        {
            u0 = 0;
            v0 = 0;
            u1 = PictureWidth / texW;
            v1 = PictureHeight / texH;
        }
        else
        {
            // A pattern past the last tile draws the last tile. Tiles larger than the picture
            // leave no tile at all; tile 0 then stands for it, so nothing divides by zero.
            const int32_t count = Rows * Columns;
            // With 3 rows of 4 columns and 32 by 32 tiles, pattern 6 starts at (64, 32), and
            // pattern 20 becomes 11, at (96, 64). The outer max must come last: a count of 0 makes
            // the inner result -1. It also turns negatives other than -1 into tile 0.
            const int32_t pattern = std::max(0, std::min(draw.Pattern, count - 1));
            const int32_t tx = Columns > 0 ? (pattern % Columns) * TileWidth : 0;
            const int32_t ty = Columns > 0 ? (pattern / Columns) * TileHeight : 0;
            u0 = tx / texW;
            v0 = ty / texH;
            u1 = (tx + TileWidth) / texW;
            v1 = (ty + TileHeight) / texH;
        }
        // Stretch changes only where the quad lands; the texture coordinates stay those of the
        // tile. The rectangle (0, 0, 100, 20) with X 10 and Y 5 covers (10, 5) to (110, 25).
        if (draw.Stretch)
        {
            x0 = draw.Stretch->Left + draw.X;
            y0 = draw.Stretch->Top + draw.Y;
            x1 = draw.Stretch->Right + draw.X;
            y1 = draw.Stretch->Bottom + draw.Y;
        }
        else
        {
            x0 = draw.X;
            y0 = draw.Y;
            x1 = draw.X + TileWidth;
            y1 = draw.Y + TileHeight;
        }
        // The centre is measured in the unstretched size: a tile 32 wide stretched to 100 with
        // RotationCenterX 0.5 turns about x0 + 16.
        w = static_cast<float>(draw.Pattern == -1 ? PictureWidth : TileWidth);
        h = static_cast<float>(draw.Pattern == -1 ? PictureHeight : TileHeight);
    }
    // Corners run top-left, top-right, bottom-right, bottom-left, the same order as Colors and
    // SetPositions; changing one means changing all three.
    Renderer->SetTexCoords({u0, v0}, {u1, v0}, {u1, v1}, {u0, v1});
    Renderer->SetTexture(Texture);

    // Moving every corner by half a pixel keeps the size: X 10 and width 32 span 9.5 to 41.5,
    // which is pixels 10 to 41 where whole coordinates name pixel centres.
    const float fx0 = x0 - 0.5f, fy0 = y0 - 0.5f, fx1 = x1 - 0.5f, fy1 = y1 - 0.5f;
    Renderer->SetPositions({fx0, fy0}, {fx1, fy0}, {fx1, fy1}, {fx0, fy1});
    // Comes after SetPositions because it turns and scales the corners just placed.
    Renderer->RotateScale(x0 + w * draw.RotationCenterX, y0 + h * draw.RotationCenterY, draw.Angle, scaleX,
                          scaleY);
    // Flushed per quad, before Draw puts the blend factors back or another item changes the shared
    // renderer's settings.
    Renderer->Flush();
}

// The remaining settings keep their defaults, so this also switches the screen to bmAlpha.
void TImageListItem::Draw(int32_t x, int32_t y, int32_t pattern)
{
    Draw(TImageDraw{.X = x, .Y = y, .Pattern = pattern});
}

void TImageListItem::DrawRotated(int32_t x, int32_t y, float angle, float rotationCenterX,
                                 float rotationCenterY, float scaleX, float scaleY, uint32_t color,
                                 bool flipVertical, bool flipHorizontal, int32_t pattern,
                                 TBlendMode blendMode)
{
    Draw({.X = x,
          .Y = y,
          .Pattern = pattern,
          .Angle = angle,
          .RotationCenterX = rotationCenterX,
          .RotationCenterY = rotationCenterY,
          .ScaleX = scaleX,
          .ScaleY = scaleY,
          .Colors = {color, color, color, color},
          .FlipVertical = flipVertical,
          .FlipHorizontal = flipHorizontal,
          .BlendMode = blendMode});
}

// The one operation here that sets Additive, so even additive = false takes the path that sets and
// restores the blend factors. It has no flip parameters and draws unflipped.
void TImageListItem::DrawColored(int32_t x, int32_t y, float angle, float rotationCenterX,
                                 float rotationCenterY, float scaleX, float scaleY, uint8_t red,
                                 uint8_t green, uint8_t blue, uint8_t alpha, bool additive, int32_t pattern,
                                 TBlendMode blendMode)
{
    const uint32_t c = ARGB(red, green, blue, alpha);
    Draw({.X = x,
          .Y = y,
          .Pattern = pattern,
          .Angle = angle,
          .RotationCenterX = rotationCenterX,
          .RotationCenterY = rotationCenterY,
          .ScaleX = scaleX,
          .ScaleY = scaleY,
          .Colors = {c, c, c, c},
          .BlendMode = blendMode,
          .Additive = additive});
}

// The four colours go clockwise from the top-left corner, so differing values give a gradient
// across the quad.
void TImageListItem::DrawSprite(int32_t x, int32_t y, float angle, float rotationCenterX,
                                float rotationCenterY, float scaleX, float scaleY, uint32_t color0,
                                uint32_t color1, uint32_t color2, uint32_t color3, bool flipVertical,
                                bool flipHorizontal, int32_t pattern, TBlendMode blendMode)
{
    Draw({.X = x,
          .Y = y,
          .Pattern = pattern,
          .Angle = angle,
          .RotationCenterX = rotationCenterX,
          .RotationCenterY = rotationCenterY,
          .ScaleX = scaleX,
          .ScaleY = scaleY,
          .Colors = {color0, color1, color2, color3},
          .FlipVertical = flipVertical,
          .FlipHorizontal = flipHorizontal,
          .BlendMode = blendMode});
}

// The rectangle is relative to (x, y); pass 0 for both when it already holds screen coordinates.
void TImageListItem::DrawStretched(const TRect& rect, int32_t x, int32_t y, float angle,
                                   float rotationCenterX, float rotationCenterY, float scaleX, float scaleY,
                                   uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, bool flipVertical,
                                   bool flipHorizontal, int32_t pattern, TBlendMode blendMode)
{
    const uint32_t c = ARGB(red, green, blue, alpha);
    Draw({.X = x,
          .Y = y,
          .Pattern = pattern,
          .Stretch = rect,
          .Angle = angle,
          .RotationCenterX = rotationCenterX,
          .RotationCenterY = rotationCenterY,
          .ScaleX = scaleX,
          .ScaleY = scaleY,
          .Colors = {c, c, c, c},
          .FlipVertical = flipVertical,
          .FlipHorizontal = flipHorizontal,
          .BlendMode = blendMode});
}

// The source rectangle also fixes the drawn size before scaling: a 32 by 16 part covers 64 by 32
// only with both scales at 2.
void TImageListItem::DrawPart(const TRect& sourceRect, int32_t x, int32_t y, float angle,
                              float rotationCenterX, float rotationCenterY, float scaleX, float scaleY,
                              uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, bool flipVertical,
                              bool flipHorizontal, int32_t /*pattern: a part is not a tile*/,
                              TBlendMode blendMode)
{
    const uint32_t c = ARGB(red, green, blue, alpha);
    Draw({.X = x,
          .Y = y,
          .Part = sourceRect,
          .Angle = angle,
          .RotationCenterX = rotationCenterX,
          .RotationCenterY = rotationCenterY,
          .ScaleX = scaleX,
          .ScaleY = scaleY,
          .Colors = {c, c, c, c},
          .FlipVertical = flipVertical,
          .FlipHorizontal = flipHorizontal,
          .BlendMode = blendMode});
}
