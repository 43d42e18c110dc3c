#include "engine/TavixRenderer.h"

#include <cmath>

TTavixRenderer::TTavixRenderer()
{
    for (auto& v : Vertices)
    {
        v.Z = 0;
        v.Rhw = 1;
    }
}

TTavixRenderer::~TTavixRenderer()
{
    Destroyed = true;
}

void TTavixRenderer::Attach(TTavixScreen* screen)
{
    Screen = screen;
    if (Screen && Screen->Renderer())
        Device = Screen->Renderer();
    FlipVertical = false;
    FlipHorizontal = false;
    SetPositions({0, 0}, {100, 0}, {100, 100}, {0, 100});
    SetTexCoords({0, 0}, {1, 0}, {1, 1}, {0, 1});
    SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

void TTavixRenderer::SetTexCoords(const TTexCoord& t0, const TTexCoord& t1, const TTexCoord& t2,
                                  const TTexCoord& t3)
{
    TexCoords = {t0, t1, t2, t3};
    ApplyTexCoords();
}

void TTavixRenderer::ApplyTexCoords()
{
    // Which stored pair each vertex takes: a mirror swaps left and right, a flip top and
    // bottom, both a half turn.
    static constexpr int kOrder[2][2][4] = {
        {{0, 1, 2, 3}, {1, 0, 3, 2}}, // not flipped vertically: plain, mirrored
        {{3, 2, 1, 0}, {2, 3, 0, 1}}, // flipped vertically: plain, mirrored
    };
    const int* order = kOrder[FlipVertical ? 1 : 0][FlipHorizontal ? 1 : 0];
    for (int i = 0; i < 4; ++i)
    {
        Vertices[i].U = TexCoords[order[i]].U;
        Vertices[i].V = TexCoords[order[i]].V;
    }
}

void TTavixRenderer::SetFlipVertical(bool value)
{
    FlipVertical = value;
    ApplyTexCoords();
}

void TTavixRenderer::SetFlipHorizontal(bool value)
{
    FlipHorizontal = value;
}

void TTavixRenderer::SetPositions(const TQuadPoint& p0, const TQuadPoint& p1, const TQuadPoint& p2,
                                  const TQuadPoint& p3)
{
    // Callers pass every corner half a pixel up and left; the right and bottom edges take
    // the half pixel back, so the quad ends exactly on the box's far edges.
    Vertices[0].X = p0.X;
    Vertices[0].Y = p0.Y;
    Vertices[1].X = p1.X + 0.5f;
    Vertices[1].Y = p1.Y;
    Vertices[2].X = p2.X + 0.5f;
    Vertices[2].Y = p2.Y + 0.5f;
    Vertices[3].X = p3.X;
    Vertices[3].Y = p3.Y + 0.5f;
}

void TTavixRenderer::SetColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    Vertices[0].Color = c0;
    Vertices[1].Color = c1;
    Vertices[2].Color = c2;
    Vertices[3].Color = c3;
}

void TTavixRenderer::RotateScale(float cx, float cy, float angle, float sx, float sy)
{
    const double a = angle * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (auto& v : Vertices)
    {
        const double dx = v.X - cx, dy = v.Y - cy;
        v.X = static_cast<float>(cx + sx * c * dx - sy * s * dy);
        v.Y = static_cast<float>(cy + sx * s * dx + sy * c * dy);
    }
}

void TTavixRenderer::Rotate(float cx, float cy, float angle)
{
    RotateScale(cx, cy, angle, 1, 1);
}

void TTavixRenderer::SetTexture(SDL_Texture* texture)
{
    if (Screen)
        Screen->SetTexture(texture);
}

void TTavixRenderer::Flush()
{
    if (Screen)
        Screen->SubmitQuad(Vertices.data(), 4);
}
