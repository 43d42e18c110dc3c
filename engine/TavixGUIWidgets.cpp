#include "engine/TavixBitmapFont.h"
#include "engine/TavixGUI.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint16_t kCharBackspace = 8;

// The code-page-1252 letters the filter knows besides A..Z: Ä Ñ Ö Ü and ä ñ ö ü.
constexpr uint16_t kUpperExtra[] = {196, 209, 214, 220};
constexpr uint16_t kLowerExtra[] = {228, 241, 246, 252};
} // namespace

bool IsUpperLetter1252(uint16_t code)
{
    return (code >= 'A' && code <= 'Z') || std::ranges::find(kUpperExtra, code) != std::end(kUpperExtra);
}

bool IsLowerLetter1252(uint16_t code)
{
    return (code >= 'a' && code <= 'z') || std::ranges::find(kLowerExtra, code) != std::end(kLowerExtra);
}

uint16_t ToUpper1252(uint16_t code)
{
    if (code >= 'a' && code <= 'z')
        return static_cast<uint16_t>(code - 'a' + 'A');
    for (size_t i = 0; i < std::size(kLowerExtra); ++i)
        if (code == kLowerExtra[i])
            return kUpperExtra[i];
    return code;
}

uint16_t ToLower1252(uint16_t code)
{
    if (code >= 'A' && code <= 'Z')
        return static_cast<uint16_t>(code - 'A' + 'a');
    for (size_t i = 0; i < std::size(kUpperExtra); ++i)
        if (code == kUpperExtra[i])
            return kLowerExtra[i];
    return code;
}

// ---------------------------------------------------------------------------------------------
// TTavixButton

TTavixButton::TTavixButton(TTavixGUIList* list) : TTavixGUIComponent(list)
{
    Caption = std::to_string(Id);
    Focusable = true;
}

void TTavixButton::Click()
{
    TTavixGUIComponent::Click();
}

void TTavixButton::KeyInput(bool /*isChar*/, uint16_t& key)
{
    // Enter and Space press the button when they are released (the manager's focus keys), as
    // a mouse click does: a key held down never presses one button after another.
    FireKey(key);
}

// ---------------------------------------------------------------------------------------------
// TTavixEdit

TTavixEdit::TTavixEdit(TTavixGUIList* list) : TTavixGUIComponent(list)
{
    Focusable = true;
    if (Font)
    {
        TextScaleX = Font->ScaleX;
        TextScaleY = Font->ScaleY;
    }
}

void TTavixEdit::Click()
{
    TTavixGUIComponent::Click();
    if (TTavixGUI* gui = Gui())
        gui->FocusId = Id;
}

bool TTavixEdit::TakesKey(int32_t key) const
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END || key == VK_DELETE;
}

void TTavixEdit::Unfocus()
{
    if (TTavixGUI* gui = Gui())
        gui->FocusId = -1;
}

void TTavixEdit::KeyInput(bool isChar, uint16_t& key)
{
    FireKey(key);
    if (ReadOnly)
        return;
    CursorPos = std::clamp(CursorPos, 0, TextLength());
    if (!isChar)
    {
        switch (key)
        {
        case VK_END:
            CursorPos = TextLength();
            break;
        case VK_HOME:
            CursorPos = 0;
            break;
        case VK_LEFT:
            CursorPos = std::max(0, CursorPos - 1);
            break;
        case VK_RIGHT:
            CursorPos = std::min(TextLength(), CursorPos + 1);
            break;
        case VK_DELETE:
            if (CursorPos < TextLength())
                Text.erase(static_cast<size_t>(CursorPos), 1);
            break;
        default:
            break;
        }
        return;
    }
    if (key == kCharBackspace)
    {
        if (CursorPos > 0)
        {
            Text.erase(static_cast<size_t>(CursorPos - 1), 1);
            --CursorPos;
        }
        return;
    }
    if (key == VK_RETURN)
        return;
    InsertChar(key);
}

void TTavixEdit::InsertChar(uint16_t code)
{
    if (MaxLength >= 0 && TextLength() >= MaxLength)
        return;
    switch (CharFilter)
    {
    case 1:
        if (!IsUpperLetter1252(code))
            return;
        break;
    case 2:
        if (!IsLowerLetter1252(code))
            return;
        break;
    case 3:
        if (code < '0' || code > '9')
            return;
        break;
    case 4:
        code = ToUpper1252(code);
        break;
    case 5:
        code = ToLower1252(code);
        break;
    default:
        break;
    }
    // A handler may have turned the key into something beyond one byte; the text holds
    // code-page-1252 bytes, so such a key is refused like a character the font lacks.
    if (code > 255 || (Font && !Font->HasCharacter(code)))
        return;
    Text.insert(Text.begin() + CursorPos, static_cast<char>(code));
    ++CursorPos;
}

// ---------------------------------------------------------------------------------------------
// TTavixBar

TTavixBar::TTavixBar(TTavixGUIList* list) : TTavixGUIComponent(list) {}

bool TTavixBar::TakesKey(int32_t key) const
{
    return Focusable && (Vertical ? key == VK_UP || key == VK_DOWN : key == VK_LEFT || key == VK_RIGHT);
}

void TTavixBar::KeyInput(bool isChar, uint16_t& key)
{
    // The handler sees the key first and may take it (key 0) or step the value itself.
    FireKey(key);
    if (isChar || !TakesKey(key))
        return;
    const bool up = key == VK_RIGHT || key == VK_UP;
    Position = std::clamp(Position + (up ? 1 : -1), std::min(Min, Max), std::max(Min, Max));
}

void TTavixBar::Click()
{
    if (!Clickable)
        return;
    const TTavixGUI* gui = Gui();
    const double cells = static_cast<double>(Max) - Min + 1;
    const int32_t size = Vertical ? Height : Width;
    // An empty range or a bar without size has no cell to click on.
    if (!gui || cells <= 0 || size <= 0)
        return;
    double value;
    if (!Vertical)
        value = std::nearbyint((gui->MouseX - X) / (Width / cells) + Min);
    else
        value = std::trunc(Max - (gui->MouseY - Y) / (Height / cells));
    Position = static_cast<int32_t>(std::clamp(value, static_cast<double>(Min), static_cast<double>(Max)));
}

// ---------------------------------------------------------------------------------------------
// TTavixScrollBar

TTavixScrollBar::TTavixScrollBar(TTavixGUIList* list) : TTavixBar(list) {}

void TTavixScrollBar::Click()
{
    const TTavixGUI* gui = Gui();
    const int64_t cells = static_cast<int64_t>(Max) - Min + 1;
    if (!gui || cells <= 0)
        return;
    const int64_t cell = (Vertical ? Height : Width) / cells;
    // Narrower than one pixel per cell: no cell can be told apart, so the click is ignored.
    if (cell <= 0)
        return;
    int64_t value;
    if (!Vertical)
        value = Min + (gui->MouseX - X) / cell;
    else
        value = Max - (gui->MouseY - Y) / cell;
    Position = static_cast<int32_t>(std::clamp<int64_t>(value, Min, Max));
}
