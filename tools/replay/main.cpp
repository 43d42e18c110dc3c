// dravelo-replay: runs the real game headless on a virtual clock, driven by a script.
#include "tools/replay/Replay.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Exit code 2 means that the script could not be opened or parsed, and the game is then not
// started. Without a script path the event list stays empty and the replay runs with no scripted
// input.
int main(int argc, char** argv)
{
    TReplayOptions options;
    const TCommandLineResult line = ParseReplayArguments({argv + 1, argv + argc}, options);
    if (!line.Run)
        return ReportCommandLine(line);
    std::vector<TReplayEvent> events;
    if (!options.ScriptPath.empty())
    {
        // Binary mode hands the parser the file's bytes as they are, with no line-end translation.
        std::ifstream in(options.ScriptPath, std::ios::binary);
        if (!in)
        {
            std::fprintf(stderr, "%s: cannot be read\n", options.ScriptPath.c_str());
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::optional<TReplayScriptError> scriptError;
        events = ParseReplayScript(text.str(), scriptError);
        if (scriptError)
        {
            std::fprintf(stderr, "%s:%d: %s\n", options.ScriptPath.c_str(), scriptError->Line,
                         scriptError->Reason.c_str());
            return 2;
        }
    }
    return RunReplay(options, events);
}
