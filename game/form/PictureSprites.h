#pragma once

#include "engine/TavixSprite.h"

#include <cstdint>
#include <string>

class TTavixImageList;

// A full-screen or dialog picture of a menu screen, from the menu images.
class TMenuScreen : public TSprite
{
public:
    TMenuScreen(TTavixSprite* engine, double x, double y, int32_t z, const std::string& imageName,
                const std::string& name, int32_t alpha, bool visible);

    // Shows another picture of the same list in place, at its own size (the help pages).
    void ShowPicture(TTavixImageList* images, const std::string& imageName);

protected:
    TMenuScreen(TTavixImageList* images, TTavixSprite* engine, double x, double y, int32_t z,
                const std::string& imageName, const std::string& name, int32_t alpha, bool visible);
};

// The picture of an in-race dialog, from the race images.
class TGameMenuScreen final : public TMenuScreen
{
public:
    TGameMenuScreen(TTavixSprite* engine, double x, double y, int32_t z, const std::string& imageName,
                    const std::string& name, int32_t alpha, bool visible);
};

// The drawn mouse pointer: follows the mouse in drawing-area pixels and cycles its six
// patterns, one step every five frames.
class TCursor final : public TSprite
{
public:
    explicit TCursor(TTavixSprite* engine);
    void DoMove(float moveCount) override;

    int32_t AnimTicks = 1;
};
