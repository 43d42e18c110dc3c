// Every test runs headless, however the test binary is started.
#include <cstdlib>

namespace
{
const bool kHeadless = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
} // namespace
