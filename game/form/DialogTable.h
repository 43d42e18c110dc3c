#pragma once

#include <cstdint>

// Where a table stands inside a dialog picture: rows of one height from its top, each as wide
// as the band that marks a chosen or the newest row.
struct TDialogTable
{
    int32_t Left;
    int32_t Top;
    int32_t Width;
    int32_t RowHeight;

    // The top of a row, counted from 0.
    constexpr int32_t RowY(int32_t row) const { return Top + RowHeight * row; }
};
