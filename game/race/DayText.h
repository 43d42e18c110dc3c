#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Days since 1970-01-01 of a "YYYY-MM-DD" date of the proleptic Gregorian calendar; nothing for
// any other text or an impossible date.
std::optional<int32_t> ParseDay(const std::string& text);
// The "YYYY-MM-DD" of a day number.
std::string DayText(int32_t day);
// The current day, UTC.
int32_t TodayUtc();
