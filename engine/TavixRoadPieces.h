#pragma once

#include <array>
#include <cstdint>

// The road pieces' sizes as the race lays them out and the asset generator draws them: one table
// both read, so a picture and the road built from it never disagree.
constexpr int kPieceKindCount = 7;

// The two half-widths of a road piece: from the road centre at its bottom edge to the left and
// to the right edge of its picture. Right - Left is how far the piece moves the centre line.
struct TPieceWidth
{
    int32_t Left;
    int32_t Right;
};

using TPieceWidths = std::array<TPieceWidth, kPieceKindCount>;

inline constexpr TPieceWidths kPieceWidths{{
    {142, 142},
    {275, 275},
    {347, 347},
    {277, 275},
    {275, 277},
    {349, 347},
    {347, 349},
}};
