// A player at the keyboard for the installed game, which has no harness to drive it:
// preloaded into the real program, it counts the frames the game presents, types a name
// once the first start's name entry is up (the logo takes 450 frames), confirms it with
// Enter and then closes the window, all through SDL's own event queue.
#include <SDL.h>

#include <cstring>
#include <dlfcn.h>

namespace
{
constexpr int kTypeFrame = 600, kEnterFrame = 610, kCloseFrame = 700;

void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}
} // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer)
{
    using TPresent = void (*)(SDL_Renderer*);
    static const auto present = reinterpret_cast<TPresent>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    static int frames = 0;
    present(renderer);
    ++frames;
    SDL_Event event{};
    if (frames == kTypeFrame)
    {
        event.type = SDL_TEXTINPUT;
        std::strcpy(event.text.text, "Ann");
        SDL_PushEvent(&event);
    }
    else if (frames == kEnterFrame)
        PushKey(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    else if (frames == kEnterFrame + 1)
        PushKey(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    else if (frames == kCloseFrame)
    {
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
}
