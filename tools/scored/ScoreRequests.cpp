/*
 * Answers the three requests of the high score exchange: handing out a token, taking a score and
 * showing the table. Handle splits the query into parameters, matches them against the three
 * accepted forms and passes control on; whatever fits none gets a 400. A token from Version comes
 * back inside the coded score given to Submit, where its shape is checked before the store decides
 * whether it still counts. Tokens and scores are kept in the store, and time comes from the clock
 * passed to the constructor.
 */
#include "tools/scored/ScoreRequests.h"

#include "game/BitTextCoder.h"

#include <sys/random.h>

#include <array>
#include <charconv>
#include <set>
#include <stdexcept>

namespace ScoreRules
{
namespace
{
// Refuses control bytes, 0x7F and the range 0x80 to 0x9F. HtmlText writes a high byte as the code
// point of the same number, and in that range those are control characters.
bool IsPrintable(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c >= 0xA0;
}

bool IsText(std::string_view text, size_t minLength)
{
    if (text.size() < minLength || text.size() > kMaxTextLength)
        return false;
    for (const unsigned char c : text)
        if (!IsPrintable(c))
            return false;
    return true;
}

// Matches the shape NewToken produces, 32 lower-case hex digits. Whether the token was ever handed
// out is for the store to say.
bool IsToken(std::string_view text)
{
    if (text.size() != 32)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<int64_t> ScoreOf(std::string_view text)
{
    // Digits only, as the game writes a score: no sign, no blanks, no leading zeros.
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    // At most eight digits arrive here, so the parse cannot overflow. Scores come in tens: 1230
    // and 0 pass this rule, while 1235 is refused.
    int64_t score = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (error != std::errc() || end != text.data() + text.size() || score < 0 || score > kMaxScore ||
        score % 10 != 0)
        return std::nullopt;
    return score;
}
} // namespace

// Works from the outside in: length and alphabet first, so that Decode only sees characters it
// knows, then the fields, then their values. Any failed check gives nullopt, without saying which
// one.
std::optional<TScoreSubmission> ParseScoreCode(std::string_view code)
{
    if (code.empty() || code.size() > kMaxCodeLength || code.size() % 8 != 0)
        return std::nullopt;
    for (const char c : code)
        if (BitTextCoder::kAlphabet.find(c) == std::string_view::npos)
            return std::nullopt;
    const std::string line = BitTextCoder::Decode(code);

    std::map<std::string, std::string, std::less<>> fields;
    std::string_view rest = line;
    // Only the first equals sign divides a piece, so a value may hold more of them. A bar at the
    // very end leaves an empty piece, which has no equals sign and is refused.
    while (true)
    {
        const size_t bar = rest.find('|');
        const std::string_view field = rest.substr(0, bar);
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        if (!fields.emplace(std::string(field.substr(0, equals)), std::string(field.substr(equals + 1)))
                 .second)
            return std::nullopt;
        if (bar == std::string_view::npos)
            break;
        rest.remove_prefix(bar + 1);
    }
    static const std::set<std::string, std::less<>> kFields = {"type", "name", "score", "key",
                                                               "p",    "add",  "z"};
    // The names are already distinct, so an equal count and no unknown name together prove that
    // every field is there, and the lookups by name below add no empty entries.
    if (fields.size() != kFields.size())
        return std::nullopt;
    for (const auto& [name, value] : fields)
        if (!kFields.contains(name))
            return std::nullopt;

    const std::string& z = fields["z"];
    if (fields["type"] != "0" || fields["key"] != kKey || z.size() > 4 ||
        z.find_first_not_of('0') != std::string::npos)
        return std::nullopt;
    const std::optional<int64_t> score = ScoreOf(fields["score"]);
    if (!score || !IsText(fields["name"], 1) || !IsText(fields["add"], 0) || !IsToken(fields["p"]))
        return std::nullopt;
    return TScoreSubmission{fields["name"], *score, fields["p"], fields["add"]};
}

// Gives an empty map for a target without a question mark, and nullopt for a bad escape or a
// repeated name. Names are compared after decoding, so a and %61 count as the same one.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view target)
{
    auto decode = [](std::string_view text) -> std::optional<std::string>
    {
        std::string result;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] != '%')
            {
                result += text[i];
                continue;
            }
            unsigned value = 0;
            // Both hex digits must exist and both must be consumed: %41 becomes A, while %4G stops
            // after one digit and is refused. A plus sign is not an escape and stays a plus.
            if (i + 2 >= text.size() ||
                std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr !=
                    text.data() + i + 3)
                return std::nullopt;
            result += static_cast<char>(value);
            i += 2;
        }
        return result;
    };
    std::map<std::string, std::string> params;
    const size_t question = target.find('?');
    if (question == std::string_view::npos)
        return params;
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty())
    {
        const size_t amp = rest.find('&');
        const std::string_view part = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const size_t equals = part.find('=');
        const auto name = decode(part.substr(0, equals));
        const auto value =
            decode(equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1));
        if (!name || !value || !params.emplace(*name, *value).second)
            return std::nullopt;
    }
    return params;
}

std::string HtmlText(std::string_view text)
{
    std::string html;
    for (const unsigned char c : text)
    {
        switch (c)
        {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        case '\'':
            html += "&#39;";
            break;
        default:
            if (c < 0x80)
                html += static_cast<char>(c);
            else
            {
                // Two-byte UTF-8 of the code point equal to the byte: 0xE9 becomes 0xC3 0xA9.
                html += static_cast<char>(0xC0 | (c >> 6));
                html += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return html;
}

std::string NewToken()
{
    std::array<unsigned char, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size())
    {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from where it stopped. Other errors throw, so no token is made from a partly
        // filled array.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random bytes");
        }
        filled += static_cast<size_t>(got);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes)
    {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}
} // namespace ScoreRules

TScoreService::TScoreService(TScoreStore& store, int64_t tokenLifeMs, TNow now)
    : Store(store), TokenLifeMs(tokenLifeMs), Now(std::move(now))
{
}

TScoreAnswer TScoreService::Handle(std::string_view target)
{
    const std::optional<TParams> parsed = ScoreRules::ParseQuery(target);
    if (!parsed)
        return {400, "text/plain", "ERROR|bad request|"};
    const TParams& params = *parsed;
    // Each parameter once, with the value each query needs and no other parameter.
    auto exactly = [&](std::initializer_list<std::pair<const char*, const char*>> expected)
    {
        if (params.size() != expected.size())
            return false;
        for (const auto& [name, value] : expected)
        {
            if (params.count(name) != 1)
                return false;
            // A nullptr accepts any value, as for inf, whose content Submit checks. The comparison
            // is by content, because the left side is a std::string.
            if (value && params.find(name)->second != value)
                return false;
        }
        return true;
    };
    using ScoreRules::kProgram;
    if (exactly({{"version", ""}, {"prg", kProgram}}))
        return Version();
    if (exactly({{"hs", ""}, {"prg", kProgram}, {"inf", nullptr}}))
        return Submit(params.find("inf")->second);
    if (exactly({{"prg", kProgram}, {"show", ""}, {"type", "0"}}))
        return Table();
    return {400, "text/plain", "ERROR|bad request|"};
}

TScoreAnswer TScoreService::Version()
{
    const std::string token = ScoreRules::NewToken();
    const int64_t now = Now();
    // The token is stored before it is sent, so the store knows it by the time the game can use
    // it. Its life is held in milliseconds but reported in whole seconds: 90500 gives 90.
    Store.AddToken(token, now + TokenLifeMs, now);
    // The game takes the fifth piece; the ones between name the program, the exchange's version
    // and how many seconds the token lasts.
    return {200, "text/plain",
            "OK|" + std::string(ScoreRules::kProgram) + "|1|" + std::to_string(TokenLifeMs / 1000) + "|" +
                token + "|"};
}

TScoreAnswer TScoreService::Submit(const std::string& code)
{
    // A malformed code is refused before the store is touched, so it cannot use up a token.
    const std::optional<TScoreSubmission> submission = ScoreRules::ParseScoreCode(code);
    if (!submission)
        return {400, "text/plain", "ERROR|malformed score|"};
    if (!Store.AddScore(submission->Token, Now(), {submission->Name, submission->Score, submission->AddText}))
        return {400, "text/plain", "ERROR|unknown or used token|"};
    return {200, "text/plain", "OK|"};
}

TScoreAnswer TScoreService::Table()
{
    using ScoreRules::HtmlText;
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Dravelo high scores</title>\n"
                       "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
                       "td,th{padding:.2em .8em;border-bottom:1px solid #ccd}td.n{text-align:right}</style>\n"
                       "</head>\n<body>\n<h1>Dravelo high scores</h1>\n<table>\n"
                       "<tr><th>Rank</th><th>Name</th><th>Score</th><th>Text</th></tr>\n";
    int rank = 0;
    // Ranks count up in the order the store returns, so equal scores get different ranks. Names
    // and texts come from submissions and go through HtmlText, so markup in them shows as plain
    // characters.
    for (const TStoredScore& score : Store.TopScores(ScoreRules::kTableSize))
        html += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>" + HtmlText(score.Name) +
                "</td><td class=\"n\">" + std::to_string(score.Score) + "</td><td>" +
                HtmlText(score.AddText) + "</td></tr>\n";
    html += "</table>\n</body>\n</html>\n";
    return {200, "text/html; charset=utf-8", html};
}
