#pragma once

#include <cstdint>
#include <string>

class TForm1;

// The harness's state line: one JSON object describing the running game.
std::string BuildStateLine(const TForm1& form, int64_t frame);

// The race clock as the state line shows it, "M:SS.HH" ("1:20.00").
std::string FormatRaceClock(int32_t minutes, int32_t seconds, int32_t hundredths);

// A JSON string literal for any byte string (code-page-1252 bytes above 127 become \u escapes).
std::string JsonString(const std::string& text);
