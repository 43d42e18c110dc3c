// What a ghost costs before it rides: reading a 10-minute run's path from its file and readying
// each of its levels.
#include "game/race/Ghost.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Ten minutes of steps over three levels, the bike weaving up the road at riding speed.
TGhostPath TenMinutePath()
{
    TGhostPath path;
    path.Day = 20818;
    constexpr int kSteps = 10 * 60 * 90;
    for (int level = 1; level <= 3; ++level)
    {
        std::vector<TGhostPoint>& points = path.Levels[level];
        float y = 80000;
        for (int s = 0; s <= kSteps / 3; ++s)
        {
            y -= 6.0f + 0.5f * std::sin(s / 50.0f);
            points.push_back({static_cast<float>(40 * std::sin(s / 130.0)), y,
                              static_cast<float>(-90 + 8 * std::sin(s / 40.0)), 3 + (s / 60) % 3});
        }
    }
    return path;
}

void BM_PrepareGhost(benchmark::State& state)
{
    const std::string bytes = EncodeGhostPath(TenMinutePath());
    for (auto _ : state)
    {
        TGhostPath path;
        std::string error;
        if (!DecodeGhostPath(bytes, path, error))
            state.SkipWithError(error.c_str());
        TGhostRider ghost(std::move(path));
        for (int level = 1; level <= 3; ++level)
            ghost.StartLevel(level, {});
        benchmark::DoNotOptimize(ghost.Place());
    }
    state.counters["file_kib"] = static_cast<double>(bytes.size()) / 1024;
}
} // namespace

BENCHMARK(BM_PrepareGhost)->Unit(benchmark::kMillisecond);
