// The score line (the inf parameter of a score request) is the first thing the server reads of a
// score. Whatever it holds, reading it ends without a crash, and a line it takes is one the game
// could have sent.
#include "server/ScoreRequests.h"

#include "game/BitTextCoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    const auto submission = ScoreRules::ParseScoreCode(code);
    if (!submission)
        return 0;
    Require(code.size() <= ScoreRules::kMaxCodeLength);
    Require(!submission->Name.empty() && submission->Name.size() <= ScoreRules::kMaxTextLength);
    Require(submission->AddText.size() <= ScoreRules::kMaxTextLength);
    Require(submission->Score >= 0 && submission->Score <= ScoreRules::kMaxScore &&
            submission->Score % 10 == 0);
    Require(submission->Token.size() == 32);
    // Written again as the game writes its line (padded with zeros to whole groups of five), it
    // reads back as the same score.
    std::string line = "type=0|name=" + submission->Name + "|score=" + std::to_string(submission->Score) +
                       "|key=" + ScoreRules::kKey + "|p=" + submission->Token +
                       "|add=" + submission->AddText + "|z=";
    line.append((5 - line.size() % 5) % 5, '0');
    const auto again = ScoreRules::ParseScoreCode(BitTextCoder::Encode(line));
    Require(again && again->Name == submission->Name && again->Score == submission->Score &&
            again->Token == submission->Token && again->AddText == submission->AddText);
    return 0;
}
