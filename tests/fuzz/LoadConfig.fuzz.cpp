// Config.cfg is read at every start; whatever bytes it holds, reading must end without a
// crash, a hang or an allocation the file decides, and must keep the table's limits.
#include "game/Config.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TGameOptions options;
    THighScoreTable scores;
    ResetHighScores(scores);
    TPlayerProfiles profiles;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ReadConfig(in, {options, scores, profiles});
    if (profiles.PlayerCount < 0 || profiles.PlayerCount > kMaxPlayers)
        std::abort();
    if (profiles.CurrentPlayer < 0 || profiles.CurrentPlayer >= std::max(profiles.PlayerCount, 1))
        std::abort();
    return 0;
}
