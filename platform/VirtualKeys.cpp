/*
 * Translates between SDL's keyboard input and the codes the game uses. Keys go through ranges
 * where both numberings run in step and through a switch for the rest; typed text is decoded from
 * UTF-8 and re-encoded byte by byte. The functions keep no state.
 */
#include "platform/VirtualKeys.h"

#include "platform/Cp1252.h"

#include <cstdint>

int SdlKeyToVirtualKey(SDL_Keycode key)
{
    // SDL names letter keys by their lower-case character, virtual-key codes by the capital: 'h'
    // (104) becomes 'H' (72).
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so it cannot join this range and has its own case below.
    // Keypad 7 gives 96 + 1 + 6 = 103.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    switch (key)
    {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    // Left and right modifiers share one code, so the game cannot tell them apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_MINUS:
        return 189;
    case SDLK_EQUALS:
        return 187;
    case SDLK_COMMA:
        return 188;
    case SDLK_PERIOD:
        return 190;
    case SDLK_SLASH:
        return 191;
    case SDLK_SEMICOLON:
        return 186;
    case SDLK_QUOTE:
        return 222;
    case SDLK_LEFTBRACKET:
        return 219;
    case SDLK_RIGHTBRACKET:
        return 221;
    case SDLK_BACKSLASH:
        return 220;
    case SDLK_BACKQUOTE:
        return 192;
    default:
        return 0;
    }
}

bool KeyProducesChar(int vk)
{
    return vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE;
}

// The text must be non-null and end in a zero byte. The first byte of a character tells how many
// follow and gives the top bits; each following byte adds six. For "é", C3 A9, that is 3, then (3
// << 6) | 0x29 = 0xE9.
std::string Utf8ToCp1252(const char* text)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        uint32_t cp;
        int extra;
        if (*p < 0x80)
        {
            cp = *p;
            extra = 0;
        }
        else if ((*p & 0xE0) == 0xC0)
        {
            cp = *p & 0x1F;
            extra = 1;
        }
        else if ((*p & 0xF0) == 0xE0)
        {
            cp = *p & 0x0F;
            extra = 2;
        }
        else if ((*p & 0xF8) == 0xF0)
        {
            cp = *p & 0x07;
            extra = 3;
        }
        else
        {
            ++p; // a stray continuation byte
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p)
        {
            // The closing zero fails this test too, so text cut off inside a character is not read
            // past its end.
            if ((*p & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        // p still stands on the byte that broke the sequence, which is now read as a new start: C3
        // 41 drops the C3 and yields "A".
        if (!ok)
            continue;
        const int c = Cp1252::FromCodePoint(cp);
        // A negative result marks a character the code page lacks.
        if (c >= 0)
            out.push_back(static_cast<char>(c));
    }
    return out;
}
