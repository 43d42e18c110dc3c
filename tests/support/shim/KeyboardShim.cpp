// A player at the keyboard for the installed game, which has no harness to drive it:
// preloaded into the real program, it counts the frames the game runs and sends its keys
// through SDL's own event queue. By default it types a name once the first start's name entry
// is up (the logo takes 450 frames), confirms it with Enter and then closes the window.
// DRAVELO_SHIM_SCRIPT names a file of its own instead: one event a line, "FRAME VERB ARG", with
// the verbs text STRING, down KEY, up KEY, press KEY (down, and up a frame later) and quit; KEY
// is an SDL key name ("Return", "Space", "Left").
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
int Frames = 0;

struct TEvent
{
    std::string Verb;
    std::string Argument;
};

std::multimap<int, TEvent> ReadScript()
{
    std::multimap<int, TEvent> events;
    const char* path = std::getenv("DRAVELO_SHIM_SCRIPT");
    if (path == nullptr || *path == '\0')
    {
        events.insert({600, {"text", "Ann"}});
        events.insert({610, {"press", "Return"}});
        events.insert({700, {"quit", ""}});
        return events;
    }
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        int frame = 0;
        TEvent event;
        if (!(words >> frame >> event.Verb))
            continue;
        std::getline(words >> std::ws, event.Argument);
        events.insert({frame, event});
    }
    return events;
}

void PushKey(Uint32 type, const std::string& name)
{
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN)
    {
        std::fprintf(stderr, "keyboard shim: no key \"%s\"\n", name.c_str());
        return;
    }
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
}

void Deliver(int frame, const TEvent& event, std::multimap<int, TEvent>& events)
{
    SDL_Event sdl{};
    if (event.Verb == "text")
    {
        sdl.type = SDL_TEXTINPUT;
        std::strncpy(sdl.text.text, event.Argument.c_str(), sizeof sdl.text.text - 1);
        SDL_PushEvent(&sdl);
    }
    else if (event.Verb == "down")
        PushKey(SDL_KEYDOWN, event.Argument);
    else if (event.Verb == "up")
        PushKey(SDL_KEYUP, event.Argument);
    else if (event.Verb == "press")
    {
        PushKey(SDL_KEYDOWN, event.Argument);
        events.insert({std::max(frame, Frames) + 1, {"up", event.Argument}});
    }
    else if (event.Verb == "quit")
    {
        sdl.type = SDL_QUIT;
        SDL_PushEvent(&sdl);
    }
}
} // namespace

// Called once as every frame's scene begins, whether or not the frame is presented: a frame
// that repeats the picture on the screen is not presented at all.
extern "C" void SDL_RenderGetViewport(SDL_Renderer* renderer, SDL_Rect* rect)
{
    using TGetViewport = void (*)(SDL_Renderer*, SDL_Rect*);
    static const auto getViewport = reinterpret_cast<TGetViewport>(dlsym(RTLD_NEXT, "SDL_RenderGetViewport"));
    static std::multimap<int, TEvent> events = ReadScript();
    getViewport(renderer, rect);
    ++Frames;
    while (!events.empty() && events.begin()->first <= Frames)
    {
        const auto [frame, event] = *events.begin();
        events.erase(events.begin());
        Deliver(frame, event, events);
    }
}
