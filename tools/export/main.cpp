// dravelo-export: writes a replay as a WebM video, rendered off-screen by the game's own loop. The
// game runs it for `dravelo --replay FILE --export VIDEO` and the viewer's "Export video", so a
// player who never exports needs none of FFmpeg's libraries.
#include "platform/CommandLine.h"
#include "platform/GameFolders.h"
#include "tools/export/VideoExport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    int64_t fps = 60;
    const TCommandLine line{
        "dravelo-export",
        "REPLAY VIDEO",
        "Writes the run in the REPLAY file as a WebM video (VP9, Vorbis), rendered faster than it plays.",
        {{"fps", "N", "pictures a second, 60 or 90 (default 60)",
          TakeWholeNumber(60, 90, [&fps](int64_t n) { fps = n; })}},
        ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    if (arguments.Run && arguments.Operands.size() != 2)
    {
        arguments.Run = false;
        arguments.ExitCode = 2;
        arguments.Message = "dravelo-export: needs a replay and a video file; see --help";
    }
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    const std::string replayPath = arguments.Operands[0];
    std::error_code ec;
    // Both are named as the user meant them before the data folder becomes the working directory.
    const std::string output = std::filesystem::absolute(arguments.Operands[1], ec).string();
    TReplay replay;
    std::string error;
    if (!ReadReplayFile(replayPath, replay, error))
    {
        std::fprintf(stderr, "dravelo-export: %s: %s\n", replayPath.c_str(), error.c_str());
        return 1;
    }
    const TGameFolders folders =
        ChooseGameFolders(CurrentGameFolderClues(DRAVELO_INSTALLED_DATA_RELATIVE), error);
    if (folders.User.empty() || !UseGameFolders(folders, error))
    {
        std::fprintf(stderr, "dravelo-export: %s\n", error.c_str());
        return 1;
    }
    TVideoExportOptions options;
    options.FramesPerSecond = static_cast<int>(fps);
    // On a terminal one line that keeps itself up to date; elsewhere (the game reads it) a line
    // for each whole per cent.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    int64_t shown = -1;
    const std::string name = arguments.Operands[1];
    options.Progress = [&](int64_t done, int64_t steps)
    {
        const int64_t percent = done * 100 / steps;
        if (percent == shown)
            return;
        shown = percent;
        std::fprintf(stderr, terminal ? "\r%s" : "%s\n", ExportProgressLine(name, done, steps).c_str());
        std::fflush(stderr);
    };
    const bool ok = ExportReplayVideo(replay, output, options, error);
    if (terminal && shown >= 0)
        std::fputc('\n', stderr);
    if (!ok)
    {
        std::fprintf(stderr, "dravelo-export: %s\n", error.c_str());
        return 1;
    }
    std::printf("dravelo-export: wrote %s\n", output.c_str());
    return 0;
}
