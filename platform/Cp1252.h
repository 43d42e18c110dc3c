#pragma once

#include <string>
#include <string_view>

// The game keeps every text in code page 1252, as the player's keyboard gave it; the outside world
// (fonts, JSON, web pages) wants Unicode. One table serves both directions.
namespace Cp1252
{
// The character a byte stands for. The five bytes the page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 control of the same value, as Windows converts them.
char32_t CodePoint(unsigned char byte);

// Whether the byte is a character a player can type: not a control and not one of the five holes.
bool IsPrintable(unsigned char byte);

// The byte for a character, or -1 when the page has none (the five holes included).
int FromCodePoint(char32_t codePoint);

// Each byte as its character in UTF-8.
std::string ToUtf8(std::string_view text);
} // namespace Cp1252
