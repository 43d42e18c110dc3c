#pragma once

#include <SDL.h>

#include <string>

// Windows virtual-key codes: the game's key tables are indexed by them.
enum : int
{
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_F11 = 122,
};

// The virtual-key code of an SDL key, or 0 for a key the game has no code for.
int SdlKeyToVirtualKey(SDL_Keycode key);

// Keys whose characters text input never delivers, but the window system does after the
// key-down: Backspace, Tab, Enter and Escape.
bool KeyProducesChar(int vk);

// Decodes UTF-8 text into code-page-1252 bytes; characters that page lacks are dropped.
std::string Utf8ToCp1252(const char* text);
