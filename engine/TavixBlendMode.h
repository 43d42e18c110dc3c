#pragma once

#include <cstdint>

// The blend modes of SetBlendMode, each named by what it does with the source and destination
// factors it sets (given beside it). bmAlpha is the game's only mode; bmKeep leaves the mode in
// force; a number outside the table blends as bmAlpha.
enum TBlendMode : int32_t
{
    bmKeep = -1,
    bmAlpha = 0,             // source alpha, inverse source alpha
    bmAdd = 1,               // one, one
    bmAddAlpha = 2,          // source alpha, one
    bmSrcColor = 3,          // source colour, inverse source colour
    bmAddSrcColor = 4,       // source colour, one
    bmMultiply = 5,          // zero, source colour
    bmMultiplyAlpha = 6,     // zero, source alpha
    bmMultiplyInvColor = 7,  // zero, inverse source colour
    bmMultiplyInvAlpha = 8,  // zero, inverse source alpha
    bmInvert = 9,            // inverse destination colour, zero
    bmSrcColorBoth = 10,     // source colour, source colour
    bmDestColorBoth = 11,    // destination colour, destination colour
    bmInvSrcColorBoth = 12,  // inverse source colour, inverse source colour
    bmInvDestColorBoth = 13, // inverse destination colour, inverse destination colour
};
