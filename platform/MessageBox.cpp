/*
 * Shows SDL message boxes and remembers their texts. Parent window, headless flag and log live in
 * one static object that State() builds on first use, so no order of start-up matters.
 * ShowMessageBox records the text, then answers at once in headless mode or hands the box to SDL.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

namespace
{
struct TMessageBoxState
{
    bool Headless = false;
    SDL_Window* Parent = nullptr;
    std::vector<std::string> Log;
};

TMessageBoxState& State()
{
    static TMessageBoxState state;
    return state;
}
} // namespace

void SetMessageBoxParent(SDL_Window* window)
{
    State().Parent = window;
}

void SetMessageBoxesHeadless(bool headless)
{
    State().Headless = headless;
}

bool MessageBoxesHeadless()
{
    return State().Headless;
}

const std::vector<std::string>& MessageBoxLog()
{
    return State().Log;
}

void ClearMessageBoxLog()
{
    State().Log.clear();
}

TMessageResult ShowMessageBox(const std::string& text, const std::string& title, TMessageButtons buttons)
{
    // Recorded before the headless check, so both modes fill the log; the title is not kept.
    State().Log.push_back(text);
    if (State().Headless)
        return TMessageResult::Ok;

    SDL_MessageBoxButtonData buttonData[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = title == "Error" ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.window = State().Parent;
    data.title = title.c_str();
    data.message = text.c_str();
    // With a count of 1 SDL never sees the Cancel entry.
    data.numbuttons = buttons == TMessageButtons::OkCancel ? 2 : 1;
    data.buttons = buttonData;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
    {
        // No way to show a box (no display at all): the terminal is the last place left.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return TMessageResult::Ok;
    }
    // Button ids are 0 for OK and 1 for Cancel; a result other than 1 counts as OK.
    return pressed == 1 ? TMessageResult::Cancel : TMessageResult::Ok;
}
