#pragma once

#include <string>
#include <string_view>

// The game's own reversible coding of text into letters and digits: every line of Config.cfg
// and the score request pass through it, so the file is not readable by eye. Each 5 bits of
// the text become one character of the alphabet.
namespace BitTextCoder
{
// Position v of the alphabet stands for the 5-bit value v. The letters I and O and the digits
// 0 and 1 are left out so that a code copied by hand cannot be misread. This order is part of
// every Config.cfg ever written and of the score server's decoder: it must never change.
inline constexpr std::string_view kAlphabet = "K7DMX3QFW9BRT5HZN2CVJ8LAGP4YE6US";

// Every byte as 8 bits, most significant first, with "0" bits put in front up to a multiple
// of 5; each group of 5 bits is one alphabet character. n bytes give ceil(8n / 5) characters.
std::string Encode(std::string_view text);

// The reverse: 5 bits per alphabet character (other characters add nothing), "0" bits put in
// front up to a multiple of 8, one byte per 8 bits. A text whose length was not a multiple of
// 5 comes back with one zero byte in front.
std::string Decode(std::string_view code);
} // namespace BitTextCoder
