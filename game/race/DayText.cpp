/*
 * Converts between date text and a day count through the chrono calendar types, so parsing,
 * formatting and reading the clock all share one numbering.
 */
#include "game/race/DayText.h"

#include <chrono>
#include <cstdio>

std::optional<int32_t> ParseDay(const std::string& text)
{
    // The length is tested first, which keeps every fixed index below inside the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int value[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < lengths[f]; ++i)
        {
            const char c = text[static_cast<size_t>(starts[f] + i)];
            if (c < '0' || c > '9')
                return std::nullopt;
            value[f] = value[f] * 10 + (c - '0');
        }
    using namespace std::chrono;
    const year_month_day date{year{value[0]}, month{static_cast<unsigned>(value[1])},
                              day{static_cast<unsigned>(value[2])}};
    // This has to precede the conversion: sys_days would carry 2023-02-30 over to 2 March instead
    // of failing.
    if (!date.ok())
        return std::nullopt;
    // 1970-01-01 gives 0 and 1970-02-01 gives 31; earlier dates come out negative.
    return static_cast<int32_t>(sys_days{date}.time_since_epoch().count());
}

std::string DayText(int32_t dayNumber)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{days{dayNumber}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

int32_t TodayUtc()
{
    using namespace std::chrono;
    // floor drops the time of day, so the number changes at midnight UTC.
    return static_cast<int32_t>(floor<days>(system_clock::now()).time_since_epoch().count());
}
