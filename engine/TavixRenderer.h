#pragma once

#include "engine/TavixScreen.h"

#include <SDL.h>

#include <array>

// A texture coordinate pair.
struct TTexCoord
{
    float U = 0;
    float V = 0;
};

// A corner position in screen pixels.
struct TQuadPoint
{
    float X = 0;
    float Y = 0;
};

// The quad builder of an image list or a bitmap font: one textured, coloured quad that it
// places, mirrors, rotates and scales, then hands to its screen.
class TTavixRenderer
{
public:
    TTavixRenderer();
    ~TTavixRenderer();
    TTavixRenderer(const TTavixRenderer&) = delete;
    TTavixRenderer& operator=(const TTavixRenderer&) = delete;

    void Attach(TTavixScreen* screen);
    // Corners top-left, top-right, bottom-right, bottom-left; written to the vertices
    // according to the flips.
    void SetTexCoords(const TTexCoord& t0, const TTexCoord& t1, const TTexCoord& t2, const TTexCoord& t3);
    void SetFlipVertical(bool value);
    // Takes effect at the next SetTexCoords.
    void SetFlipHorizontal(bool value);
    void SetPositions(const TQuadPoint& p0, const TQuadPoint& p1, const TQuadPoint& p2, const TQuadPoint& p3);
    void SetColors(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
    // Scales, then rotates (degrees, clockwise on screen) every corner about (cx, cy).
    void RotateScale(float cx, float cy, float angle, float sx, float sy);
    void Rotate(float cx, float cy, float angle);
    void SetTexture(SDL_Texture* texture);
    void Flush();

    bool Destroyed = false;
    std::array<TTexCoord, 4> TexCoords{};
    bool FlipVertical = false;
    bool FlipHorizontal = false;
    SDL_Renderer* Device = nullptr;
    TTavixScreen* Screen = nullptr;
    std::array<TTavixVertex, 4> Vertices{};

private:
    void ApplyTexCoords();
};
