#pragma once

#include <cstdint>

// What the window delivers to the game, in the shape the game's handlers expect:
// virtual-key codes, code-page-1252 characters and mouse positions in drawing-area pixels.
enum class TMessageKind
{
    KeyDown,
    KeyUp,
    Char,
    MouseMove,
    LButtonDown,
    LButtonUp,
    LButtonDblClk,
    RButtonDown,
    RButtonUp,
    MButtonDown,
    MButtonUp,
    Close,
    // The window lost the keyboard focus or was minimised; it got the focus back.
    FocusLost,
    FocusGained,
    // A game controller was unplugged (its held keys have gone up before this).
    PadRemoved,
    RenderTargetsReset,
    RenderDeviceReset,
};

struct TMessage
{
    TMessageKind Kind = TMessageKind::MouseMove;
    int Key = 0; // virtual-key code (KeyDown, KeyUp) or character code 0..255 (Char)
    int X = 0;   // mouse position in the drawing area
    int Y = 0;
    // Set when the window took the message as its own (its full-screen keys): a recorded game
    // leaves it out, since a re-run has no window to take it and would hand it to the game.
    bool TakenByWindow = false;
};
