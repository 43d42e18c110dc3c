#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One scripted input or request of the replay harness, at a frame.
struct TReplayEvent
{
    enum class TVerb
    {
        Down,
        Up,
        Press,
        Text,
        Mouse,
        Click,
        Shot,
        State,
        Focus,
        PadAttach,
        PadDetach,
        PadDown,
        PadUp,
        Axis,
        Resize,
        // The replay viewer's controls while a replay is watched.
        Seek,
        Speed,
        Pause,
    };

    int64_t Frame = 0;
    TVerb Verb = TVerb::State;
    int Key = 0; // Down, Up, Press; Focus: 1 gained, 0 lost; PadDown, PadUp, Axis: SDL's number; Seek: the
                 // step; Speed: the index of the viewer's speed
    int X = 0, Y = 0; // Mouse, Click (window pixels); Axis: X is the value; Resize (the new width and height)
    std::string Text; // Text (the characters), Shot (the picture's name)
    int Line = 0;     // where it stands in the script
};

// The last frame a script may name: more than three years of play at 90 frames a second, and far
// enough below the integer's end that a release on the next frame stays exact.
constexpr int64_t kMaxScriptFrame = 9'999'999'999;

// The window sizes "resize" accepts: the window's own minimum, and the largest offscreen canvas.
inline constexpr std::pair<int, int> kMinResize{320, 240};
inline constexpr int kMaxResize = 2400;

struct TReplayScriptError
{
    int Line = 0;
    std::string Reason;
};

// Parses a script: one event per line, "FRAME VERB ARGS", "#" starts a comment, blank lines
// are skipped. Frame numbers may repeat but never go backwards nor pass kMaxScriptFrame. On the first bad
// line the result is empty and Error says where and why.
std::vector<TReplayEvent> ParseReplayScript(const std::string& text,
                                            std::optional<TReplayScriptError>& error);
