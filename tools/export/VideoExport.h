#pragma once

#include "game/replay/ReplayFile.h"

#include <cstdint>
#include <functional>
#include <string>

struct TVideoExportOptions
{
    // 60 or 90 pictures a second: the game's 90 steps, every step or two of every three.
    int FramesPerSecond = 60;
    // Told after every step of the run.
    std::function<void(int64_t stepsDone, int64_t steps)> Progress;
};

// The picture and the sound of an export.
inline constexpr int kExportWidth = 800;
inline constexpr int kExportHeight = 600;
inline constexpr int kExportSampleRate = 44100;

// Plays the replay in the game's own loop, headless on the virtual clock (an off-screen canvas of
// 800 x 600, the game's own mix of effects and music through a disk audio device that this process
// reads back step by step), and writes it as a WebM file: VP9 video and Vorbis sound. The file is
// written aside and renamed once complete. Call it in the game root before SDL's video or audio
// has started. False with the reason when the run or the file fails.
bool ExportReplayVideo(const TReplay& replay, const std::string& output, const TVideoExportOptions& options,
                       std::string& error);

// What a terminal shows while an export runs: "Exporting run.webm: 42 % (1:02 of 2:28)".
std::string ExportProgressLine(const std::string& output, int64_t stepsDone, int64_t steps);
