// Every test runs headless, however the test binary is started: no window on a screen, no
// sound device, and message boxes recorded instead of shown (a shown box would wait forever).
#include "platform/MessageBox.h"

#include <cstdlib>

namespace
{
const bool kHeadless = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetMessageBoxesHeadless(true);
    return true;
}();
} // namespace
