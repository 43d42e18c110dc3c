// dravelo-ridestats [--root DIR] [--no-opponents] [--no-fire] FIRST_LEVEL LAST_LEVEL SEEDS
//
// Lets the harness's autopilot ride each level from FIRST_LEVEL to LAST_LEVEL once for each seed
// 1..SEEDS, on the race world alone (no screens, no drawing), and prints per level how many rides
// finished in time, how many fell and how many ran out of time. A fall ends a ride: the count is
// of levels ridden clean, stricter than a game, where the rider has lives to spare.
#include "engine/TavixImageList.h"
#include "engine/TavixSprite.h"
#include "game/race/RaceState.h"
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
    std::vector<long> numbers;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg == "--no-opponents")
            options.Opponents = false;
        else if (arg == "--no-fire")
            options.Fire = false;
        else
        {
            char* end = nullptr;
            const long value = std::strtol(arg.c_str(), &end, 10);
            if (end == arg.c_str() || *end != '\0' || value < 1)
            {
                std::fprintf(stderr, "dravelo-ridestats: not a positive number: %s\n", arg.c_str());
                return 2;
            }
            numbers.push_back(value);
        }
    }
    if (numbers.size() != 3 || numbers[0] > numbers[1])
    {
        std::fprintf(stderr, "usage: dravelo-ridestats [--root DIR] [--no-opponents] [--no-fire] FIRST_LEVEL "
                             "LAST_LEVEL SEEDS\n");
        return 2;
    }
    try
    {
        TTavixImageList images;
        images.LoadFromFile((root / "Data" / "data2.oil").string());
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
