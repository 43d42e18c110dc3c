#pragma once

#include <SDL.h>

#include <string>
#include <vector>

enum class TMessageButtons
{
    Ok,
    OkCancel,
};

enum class TMessageResult
{
    Ok,
    Cancel,
};

// Something that went wrong, in the words, title and buttons the player is to see it with. A reader
// returns it instead of showing it, so the form alone decides what the player sees
// (TForm1::TellPlayer). No text: nothing went wrong. No title: the application's.
struct TProblem
{
    std::string Text;
    std::string Title;
    TMessageButtons Buttons = TMessageButtons::Ok;
    bool Happened() const { return !Text.empty(); }
};

// Shows a modal message box. In headless mode nothing is shown: the text is recorded
// and the box is answered OK, so tests and the replay harness can see what was said.
TMessageResult ShowMessageBox(const std::string& text, const std::string& title,
                              TMessageButtons buttons = TMessageButtons::Ok);

// The window a box belongs to (the game's main window, or none): the desktop keeps a box above
// its window, even a full-screen one.
void SetMessageBoxParent(SDL_Window* window);

// Headless mode: set by the replay harness, and whenever the video driver has no screen.
void SetMessageBoxesHeadless(bool headless);
bool MessageBoxesHeadless();

// Texts of every box shown (or recorded) since start, oldest first.
const std::vector<std::string>& MessageBoxLog();
void ClearMessageBoxLog();
