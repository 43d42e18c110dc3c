#pragma once

#include <cstdint>

// An integer rectangle in pixels; Right and Bottom lie just outside it.
struct TRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// A point in pixels with fractional coordinates.
struct TPointF
{
    float X = 0;
    float Y = 0;

    friend bool operator==(const TPointF&, const TPointF&) = default;
};
