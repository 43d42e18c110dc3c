// dravelo-ridestats [--root DIR] [--no-opponents] [--no-fire] FIRST_LEVEL LAST_LEVEL SEEDS
//
// Lets the harness's autopilot ride each level from FIRST_LEVEL to LAST_LEVEL once for each seed
// 1..SEEDS, on the race world alone (no screens, no drawing), and prints per level how many rides
// finished in time, how many fell and how many ran out of time. A fall ends a ride: the count is
// of levels ridden clean, stricter than a game, where the rider has lives to spare.
#include "engine/TavixImageList.h"
#include "engine/TavixSprite.h"
#include "game/race/RaceState.h"
#include "platform/CommandLine.h"
#include "tools/replay/AutopilotRide.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::filesystem::path root = ".";
    TAutopilotRideOptions options;
    std::string rootText = root.string();
    const TCommandLine line{
        "dravelo-ridestats",
        "FIRST_LEVEL LAST_LEVEL SEEDS",
        "Lets the autopilot ride each level from FIRST_LEVEL to LAST_LEVEL once for each seed 1..SEEDS\n"
        "on the race world alone, and prints per level how many rides finished, fell or ran out of time.",
        {{"root", "DIR", "the game root with Data/data2.oil (default .)", TakeText(rootText)},
         {"no-opponents", nullptr, "ride without opponents",
          [&options](const std::string&, std::string&)
          {
              options.Opponents = false;
              return true;
          }},
         {"no-fire", nullptr, "ride without firing",
          [&options](const std::string&, std::string&)
          {
              options.Fire = false;
              return true;
          }}},
        ""};
    TCommandLineResult arguments = ReadCommandLine(line, {argv + 1, argv + argc});
    std::vector<long> numbers;
    for (const std::string& operand : arguments.Operands)
    {
        if (!arguments.Run)
            break;
        char* end = nullptr;
        const long value = std::strtol(operand.c_str(), &end, 10);
        if (end == operand.c_str() || *end != '\0' || value < 1)
            arguments = RefuseCommandLine(line, "not a positive number: '" + operand + "'");
        numbers.push_back(value);
    }
    if (arguments.Run && numbers.size() != 3)
        arguments = RefuseCommandLine(line, "needs FIRST_LEVEL, LAST_LEVEL and SEEDS");
    else if (arguments.Run && numbers[0] > numbers[1])
        arguments = RefuseCommandLine(line, "FIRST_LEVEL is beyond LAST_LEVEL");
    if (!arguments.Run)
        return ReportCommandLine(arguments);
    root = rootText;
    try
    {
        TTavixImageList images;
        if (const TArchiveLoad loaded = images.LoadFromFile((root / "Data" / "data2.oil").string()); !loaded)
        {
            std::fprintf(stderr, "dravelo-ridestats: %s\n", loaded.Problem.Text.c_str());
            return 1;
        }
        RaceImageList = &images;
        for (long level = numbers[0]; level <= numbers[1]; ++level)
        {
            int finished = 0;
            int fell = 0;
            int timedOut = 0;
            long frames = 0;
            long kills = 0;
            for (long seed = 1; seed <= numbers[2]; ++seed)
            {
                TTavixSprite engine;
                Race = {};
                const TAutopilotRideResult ride = RideLevelWithAutopilot(
                    engine, static_cast<int32_t>(level), static_cast<uint64_t>(seed), options);
                finished += ride.Frames > 0 ? 1 : 0;
                fell += ride.Fell ? 1 : 0;
                timedOut += ride.TimedOut ? 1 : 0;
                frames += ride.Frames;
                kills += ride.Kills;
                // The engine frees the race's sprites; the race state must not point at them.
                Race = {};
            }
            std::printf("level %ld: %d of %ld finished, %d fell, %d out of time; %.0f frames per finish, "
                        "%.1f kills per ride\n",
                        level, finished, numbers[2], fell, timedOut,
                        finished > 0 ? double(frames) / finished : 0.0, double(kills) / double(numbers[2]));
            std::fflush(stdout);
        }
        RaceImageList = nullptr;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "dravelo-ridestats: %s\n", error.what());
        return 1;
    }
    return 0;
}
