#include "server/ScoreRequests.h"

#include "game/BitTextCoder.h"
#include "game/race/DayText.h"
#include "game/replay/ReplayFile.h"
#include "platform/Cp1252.h"
#include "server/Log.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace ScoreRules
{
namespace
{
// Lengths count the game's bytes, as its edit fields do.
bool IsText(std::string_view text, size_t minLength)
{
    if (text.size() < minLength || text.size() > kMaxTextLength)
        return false;
    for (const unsigned char c : text)
        if (!Cp1252::IsPrintable(c))
            return false;
    return true;
}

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
    int64_t score = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (error != std::errc() || end != text.data() + text.size() || score < 0 || score > kMaxScore ||
        score % 10 != 0)
        return std::nullopt;
    return score;
}

bool TakePrefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// "|score=S|key=K|p=T|add=" and the text after it, from where the name ends.
std::optional<TScoreSubmission> MiddleAndAdd(std::string_view rest)
{
    TScoreSubmission submission;
    if (!TakePrefix(rest, "|score="))
        return std::nullopt;
    const size_t scoreEnd = rest.find('|');
    const std::optional<int64_t> score = ScoreOf(rest.substr(0, scoreEnd));
    if (!score || scoreEnd == std::string_view::npos)
        return std::nullopt;
    rest.remove_prefix(scoreEnd);
    if (!TakePrefix(rest, "|key=") || !TakePrefix(rest, kKey) || !TakePrefix(rest, "|p=") ||
        !IsToken(rest.substr(0, 32)))
        return std::nullopt;
    submission.Token = std::string(rest.substr(0, 32));
    rest.remove_prefix(32);
    if (!TakePrefix(rest, "|add=") || !IsText(rest, 0))
        return std::nullopt;
    submission.Score = *score;
    submission.AddText = std::string(rest);
    return submission;
}
} // namespace

std::optional<TScoreSubmission> ParseScoreCode(std::string_view code)
{
    if (code.empty() || code.size() > kMaxCodeLength || code.size() % 8 != 0)
        return std::nullopt;
    for (const char c : code)
        if (BitTextCoder::kAlphabet.find(c) == std::string_view::npos)
            return std::nullopt;
    const std::string decoded = BitTextCoder::Decode(code);

    // The game joins its fields as they are, so a name or text may itself hold "|" and "=". The
    // line is still read one way only: z is the last field and only zeros, the fixed middle holds
    // a 32-digit token no 12-byte name can contain, and the name and the text are what is left.
    std::string_view line = decoded;
    if (!TakePrefix(line, "type=0|name="))
        return std::nullopt;
    const size_t z = line.rfind("|z=");
    if (z == std::string_view::npos || line.size() - z - 3 > 4 ||
        line.substr(z + 3).find_first_not_of('0') != std::string_view::npos)
        return std::nullopt;
    line = line.substr(0, z);
    std::optional<TScoreSubmission> found;
    for (size_t at = line.find("|score="); at != std::string_view::npos; at = line.find("|score=", at + 1))
    {
        std::optional<TScoreSubmission> submission = MiddleAndAdd(line.substr(at));
        if (!submission)
            continue;
        if (found)
            return std::nullopt;
        submission->Name = std::string(line.substr(0, at));
        found = std::move(submission);
    }
    if (!found || !IsText(found->Name, 1))
        return std::nullopt;
    return found;
}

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
            html += static_cast<char>(c);
        }
    }
    return html;
}

std::string NewToken()
{
    std::array<unsigned char, 16> bytes{};
    // The first six bytes are the time in milliseconds: tokens made one after the other sit side
    // by side in the store's index, so the tokens written together share its pages. The other
    // ten, 80 bits from the kernel's random source, are what no one can guess.
    const uint64_t ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count());
    for (size_t i = 0; i < 6; ++i)
        bytes[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
    size_t filled = 6;
    while (filled < bytes.size())
    {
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

TScoreService::TScoreService(TScoreStore& store, int64_t tokenLifeMs, TNow now, TReplayVerifier verifier,
                             TScoreLimits limits)
    : Store(store), TokenLifeMs(tokenLifeMs), Now(std::move(now)), Verifier(std::move(verifier)),
      Limits(limits), TokenRate(limits.TokensPerMinute), ScoreRate(limits.ScoresPerMinute)
{
}

namespace
{
TScoreAnswer TooMany()
{
    return {429, "text/plain", "ERROR|too many requests|"};
}

TScoreAnswer Banned()
{
    return {403, "text/plain", "ERROR|banned|"};
}

TScoreAnswer Refused(const std::string& reason)
{
    return {400, "text/plain", "ERROR|" + reason + "|"};
}

// Work for the store's workers; a store that does not answer in time makes it a 503.
TScoreAnswer OnStore(std::function<TScoreAnswer(const std::atomic<bool>& cancelled)> work)
{
    THttpAnswer answer;
    answer.Lane = TLaterLane::Store;
    answer.Later = [work = std::move(work)](const std::atomic<bool>& cancelled) -> THttpAnswer
    {
        try
        {
            return work(cancelled);
        }
        catch (const TStoreUnavailable& e)
        {
            ServerLog::Event("store-error", {{"message", e.what()}});
            return {503, "text/plain", "ERROR|the score store did not answer, try again later|"};
        }
    };
    return answer;
}

bool IsScorePath(std::string_view target)
{
    return target.substr(0, target.find('?')) == "/cgi/version.pl";
}
} // namespace

THeadCheck TScoreService::CheckHead(const THttpRequest& head)
{
    THeadCheck check;
    if (head.Method != "POST" || !IsScorePath(head.Target))
        return check;
    const std::optional<TParams> params = ScoreRules::ParseQuery(head.Target);
    if (!params || params->size() != 3 || params->count("hs") != 1 || params->count("inf") != 1 ||
        params->count("prg") != 1 || params->find("prg")->second != ScoreRules::kProgram)
        return check; // the handler refuses it, with a small body at most
    check.BodyLimit = kMaxReplayBytes;
    // A score is counted, its line read and its token looked up from the head: a flood of
    // replays, or of uploads that stall, costs no body unless each comes with a token of its own.
    const std::string client = ClientOf(head);
    if (!ScoreRate.Allow(client, Now()))
    {
        ServerLog::RateLimited(client, "scores", Now());
        check.Answer = TooMany();
        return check;
    }
    // A banned client is told so whatever it sends; the bans and the count all servers share are
    // the store's, so they are looked at by the store's workers with the token.
    check.Answer = ServerLog::Submission(
        client,
        OnStore(
            [this, client, code = params->find("inf")->second](const std::atomic<bool>&) -> TScoreAnswer
            {
                if (Bans.Contains(Store, client))
                    return {403, "text/plain", "ERROR|banned|"};
                if (std::optional<TScoreAnswer> refused = SharedLimit(client, "scores"))
                    return *refused;
                const std::optional<TScoreSubmission> submission = ScoreRules::ParseScoreCode(code);
                if (!submission)
                    return Refused("malformed score");
                if (!Store.TokenUsable(submission->Token, Now()))
                    return Refused("unknown or used token");
                TScoreAnswer proceed;
                proceed.Proceed = true;
                return proceed;
            }));
    return check;
}

namespace
{
// One IPv6 client usually holds a whole /64 and can pick any address in it, so the network
// counts as one client.
std::string ClientNetwork(const std::string& address)
{
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1 || IN6_IS_ADDR_V4MAPPED(&v6))
        return address;
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}
} // namespace

bool IsLoopbackAddress(const std::string& address)
{
    return address == "::1" || address.starts_with("127.") || address.starts_with("::ffff:127.");
}

std::string TScoreService::ClientOf(const THttpRequest& request) const
{
    if (Limits.BehindProxy && IsLoopbackAddress(request.Peer))
        if (const std::string* real = request.Header("x-real-ip");
            real && !real->empty() && real->size() < 64)
            return ClientNetwork(*real);
    return ClientNetwork(request.Peer);
}

TScoreAnswer TScoreService::Handle(const THttpRequest& request)
{
    const std::string_view target = request.Target;
    if (!IsScorePath(target))
        return {404, "text/plain", "ERROR|not found|"};
    if (request.Method != "GET" && request.Method != "POST")
        return {405, "text/plain", "ERROR|method not allowed|"};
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
            if (value && params.find(name)->second != value)
                return false;
        }
        return true;
    };
    using ScoreRules::kProgram;
    // A score comes with its replay as the body of a POST, and only a score does.
    const bool score = exactly({{"hs", ""}, {"prg", kProgram}, {"inf", nullptr}});
    if ((request.Method == "POST") != score)
        return {400, "text/plain", score ? "ERROR|a score needs its replay|" : "ERROR|bad request|"};
    if (score)
    {
        const std::string client = ClientOf(request);
        return ServerLog::Submission(client, Submit(client, params.find("inf")->second, request.Body));
    }
    if (exactly({{"version", ""}, {"prg", kProgram}}))
        return Version(ClientOf(request));
    if (exactly({{"prg", kProgram}, {"show", ""}, {"type", "0"}}))
        return Table(std::nullopt);
    if (exactly({{"prg", kProgram}, {"show", ""}, {"type", "0"}, {"day", nullptr}}))
    {
        const std::optional<int32_t> day = ScoreRules::QueryDay(params.find("day")->second);
        if (!day)
            return Refused("no such day");
        return Table(day);
    }
    if (exactly({{"prg", kProgram}, {"leader", nullptr}}))
    {
        const std::optional<int32_t> day = ScoreRules::QueryDay(params.find("leader")->second);
        if (!day)
            return Refused("no such day");
        return Leader(*day);
    }
    if (exactly({{"prg", kProgram}, {"replay", nullptr}}))
        return Replay(params.find("replay")->second);
    return {400, "text/plain", "ERROR|bad request|"};
}

std::optional<TScoreAnswer> TScoreService::SharedLimit(const std::string& client, std::string_view asked)
{
    const int perMinute = asked == "tokens" ? Limits.TokensPerMinute : Limits.ScoresPerMinute;
    if (perMinute <= 0)
        return std::nullopt;
    const int64_t now = Now();
    if (Store.TakeAllowance(client, asked, perMinute, now))
        return std::nullopt;
    (asked == "tokens" ? TokenRate : ScoreRate).GiveBack(client);
    ServerLog::RateLimited(client, asked, now);
    return TooMany();
}

std::optional<bool> TBanList::Known(const std::string& client)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(Lock);
    if (!Bans || (now - ReadAt >= std::chrono::milliseconds(kRefreshMs) && !Reading))
        return std::nullopt;
    return Bans->contains(client);
}

bool TBanList::Contains(TScoreStore& store, const std::string& client)
{
    const auto now = std::chrono::steady_clock::now();
    std::shared_ptr<const TSet> bans;
    {
        std::lock_guard guard(Lock);
        bans = Bans;
        const bool due = !Bans || now - ReadAt >= std::chrono::milliseconds(kRefreshMs);
        if (due && (!Reading || !Bans))
            Reading = true;
        else
            return bans->contains(client);
    }
    try
    {
        const std::vector<std::string> clients = store.BannedClients();
        bans = std::make_shared<const TSet>(clients.begin(), clients.end());
    }
    catch (...)
    {
        std::lock_guard guard(Lock);
        Reading = false;
        throw;
    }
    std::lock_guard guard(Lock);
    Bans = bans;
    ReadAt = now;
    Reading = false;
    return bans->contains(client);
}

TScoreAnswer TScoreService::Version(const std::string& client)
{
    const int64_t asked = Now();
    if (!TokenRate.Allow(client, asked))
    {
        ServerLog::RateLimited(client, "tokens", asked);
        return TooMany();
    }
    // A store that writes tokens on a thread of its own is handed the token from the loop, when
    // the copy of the bans answers without a look at the store.
    if (Store.WritesTokensApart())
        if (const std::optional<bool> banned = Bans.Known(client))
            return *banned ? Banned() : NewToken(client);
    return OnStore([this, client](const std::atomic<bool>&) -> TScoreAnswer
                   { return Bans.Contains(Store, client) ? Banned() : NewToken(client); });
}

TScoreAnswer TScoreService::NewToken(const std::string& client)
{
    TScoreAnswer answer;
    answer.Lane = TLaterLane::Store;
    answer.Elsewhere = [this, client](THttpReply reply)
    {
        const int64_t now = Now();
        std::string token = ScoreRules::NewToken();
        TTokenAsk ask{token, now + TokenLifeMs, now, client, Limits.TokensPerMinute};
        {
            std::lock_guard guard(WritesLock);
            ++Writes;
        }
        Store.AddTokenSoon(
            std::move(ask),
            [this, client, token = std::move(token), now, reply = std::move(reply)](const TTokenAdded& added)
            {
                reply(TokenAnswer(client, token, now, added));
                std::lock_guard guard(WritesLock);
                if (--Writes == 0)
                    WritesDone.notify_all();
            });
    };
    return answer;
}

TScoreAnswer TScoreService::TokenAnswer(const std::string& client, const std::string& token, int64_t now,
                                        const TTokenAdded& added)
{
    switch (added.What)
    {
    case TTokenAdded::Stored:
        // The game takes the fifth piece; the ones between name the program, the exchange's
        // version and how many seconds the token lasts.
        return {200, "text/plain",
                "OK|" + std::string(ScoreRules::kProgram) + "|1|" + std::to_string(TokenLifeMs / 1000) + "|" +
                    token + "|"};
    case TTokenAdded::NoAllowance:
        // Spent by all servers sharing the store: given back to this process's count.
        TokenRate.GiveBack(client);
        ServerLog::RateLimited(client, "tokens", now);
        return TooMany();
    case TTokenAdded::Unavailable:
        ServerLog::Event("store-error", {{"message", added.Reason}});
        return {503, "text/plain", "ERROR|the score store did not answer, try again later|"};
    case TTokenAdded::Failed:
        break;
    }
    ServerLog::StoreError(added.Reason);
    return {500, "text/plain", "ERROR|server error|"};
}

TScoreService::~TScoreService()
{
    // A token's writer answers through this service, so it waits for the writes it began.
    std::unique_lock guard(WritesLock);
    WritesDone.wait(guard, [this] { return Writes == 0; });
}

namespace
{
// The game writes "|" and "=" of a name as "/" and "-" in its score line, and the name unchanged
// into its replay; other clients may send them as they are.
bool SameName(std::string_view lineName, std::string_view replayName)
{
    if (lineName == replayName)
        return true;
    if (lineName.size() != replayName.size())
        return false;
    for (size_t i = 0; i < lineName.size(); ++i)
    {
        const char c = replayName[i];
        if (lineName[i] != (c == '|' ? '/' : c == '=' ? '-' : c))
            return false;
    }
    return true;
}
} // namespace

bool ScoreRules::IsDegenerateStart(const std::array<uint32_t, 4>& state)
{
    int bits = 0;
    for (const uint32_t word : state)
        bits += std::popcount(word);
    return bits < kMinStartBits || bits > 128 - kMinStartBits;
}

ScoreRules::TDayWindow ScoreRules::DayWindow(int32_t day)
{
    const int64_t starts = static_cast<int64_t>(day) * kDayMs;
    return {starts - kEarliestZoneMs, starts + kDayMs + kLatestZoneMs};
}

int32_t ScoreRules::DayOfMs(int64_t ms)
{
    // Floor division, so a moment before 1970 still names its own day.
    return static_cast<int32_t>(ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs));
}

std::string ScoreRules::UtcMinuteText(int64_t ms)
{
    const int64_t day = DayOfMs(ms);
    const int64_t minutes = (ms - day * kDayMs) / 60000;
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d UTC", static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return DayText(static_cast<int32_t>(day)) + time;
}

std::optional<int32_t> ScoreRules::QueryDay(const std::string& text)
{
    const std::optional<int32_t> day = ParseDay(text);
    if (!day || *day < 1 || static_cast<uint32_t>(*day) > kMaxReplayDay)
        return std::nullopt;
    return day;
}

TScoreAnswer TScoreService::Submit(const std::string& client, const std::string& code,
                                   const std::string& replay)
{
    const std::optional<TScoreSubmission> submission = ScoreRules::ParseScoreCode(code);
    if (!submission)
        return Refused("malformed score");
    // The token goes first, whatever the replay turns out to be: a refused replay costs its
    // sender a token as a stored one does, so each re-run costs a version request.
    return OnStore(
        [this, client, submission = *submission, replay](const std::atomic<bool>&) -> TScoreAnswer
        {
            if (Bans.Contains(Store, client))
                return {403, "text/plain", "ERROR|banned|"};
            if (!Store.UseToken(submission.Token, Now()))
                return Refused("unknown or used token");
            // What the file says is checked here, cheaply; the re-run then proves it.
            TReplay decoded;
            std::string error;
            if (replay.empty())
                return Refused("a score needs its replay");
            if (!DecodeReplay(replay, decoded, error))
                return Refused(error);
            // A practice game started past the levels that earn the score: it is a real game, but
            // not one to rank beside games from level 1.
            if (decoded.StartLevel > 1)
                return Refused("a practice game does not enter the table");
            if (!SameName(submission.Name, decoded.Name) || decoded.Score != submission.Score)
                return Refused("the replay is not of this score");
            if (ScoreRules::IsDegenerateStart(decoded.RandomState))
                return Refused("the replay does not start from a state the game makes");
            int32_t day = 0;
            if (decoded.PlayMode == TPlayMode::Daily)
            {
                // Checked as the run comes, before its re-run: a run sent within its day is
                // kept even when the re-run ends after it.
                day = static_cast<int32_t>(decoded.Day);
                const ScoreRules::TDayWindow window = ScoreRules::DayWindow(day);
                const int64_t now = Now();
                if (now < window.OpensMs)
                    return Refused("the road of " + DayText(day) + " takes no runs before " +
                                   ScoreRules::UtcMinuteText(window.OpensMs));
                if (now >= window.ClosesMs)
                    return Refused("the table of " + DayText(day) + " closed at " +
                                   ScoreRules::UtcMinuteText(window.ClosesMs));
            }
            const std::string startState = StartStateOf(replay);
            if (Store.StartStateTaken(startState))
                return Refused("this game was sent before");
            THttpAnswer rerun;
            rerun.Lane = TLaterLane::Rerun;
            rerun.Key = client;
            rerun.Later = [this, submission, replay, startState, client, day,
                           level = decoded.Level](const std::atomic<bool>& cancelled) -> THttpAnswer
            {
                const auto started = std::chrono::steady_clock::now();
                const TReplayVerdict verdict = Verifier.Verify(replay, submission.Score, cancelled);
                const auto rerunMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count();
                // A re-run cut short by the server's stop or the client's leaving says nothing
                // against the score.
                if (cancelled)
                    return {503, "text/plain", "ERROR|the server is stopping|"};
                if (!verdict.Ok)
                    return Refused(verdict.Reason);
                // The page and the database hold UTF-8; the game sends code page 1252.
                TStoredScore stored;
                stored.Name = Cp1252::ToUtf8(submission.Name);
                stored.Score = submission.Score;
                stored.AddText = Cp1252::ToUtf8(submission.AddText);
                stored.Replay = replay;
                stored.StartState = startState;
                stored.Client = client;
                stored.Day = day;
                std::optional<int64_t> id;
                try
                {
                    id = Store.AddScore(Now(), stored);
                }
                catch (const TStoreUnavailable& e)
                {
                    ServerLog::Event("store-error", {{"message", e.what()}});
                    return {503, "text/plain", "ERROR|the score store did not answer, try again later|"};
                }
                if (!id)
                    return Refused("this game was sent before");
                ServerLog::Event("stored", {{"id", std::to_string(*id)},
                                            {"name", stored.Name},
                                            {"score", std::to_string(stored.Score)},
                                            {"level", std::to_string(level)},
                                            {"table", day ? DayText(day) : std::string("classic")},
                                            {"client", client},
                                            {"rerun-ms", std::to_string(rerunMs)}});
                return {200, "text/plain", "OK|"};
            };
            if (!Verifier.Slow)
            {
                const std::atomic<bool> running{false};
                return rerun.Later(running);
            }
            return rerun;
        });
}

TScoreAnswer TScoreService::Replay(const std::string& id)
{
    int64_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (id.empty() || error != std::errc() || end != id.data() + id.size() || number <= 0)
        return Refused("bad request");
    return OnStore(
        [this, number](const std::atomic<bool>&) -> TScoreAnswer
        {
            std::optional<std::string> bytes = Store.ReplayOf(number);
            if (!bytes)
                return {404, "text/plain", "ERROR|no such replay|"};
            THttpAnswer answer{200, "application/octet-stream", std::move(*bytes)};
            answer.Headers.emplace_back("Content-Disposition", "attachment; filename=\"dravelo-" +
                                                                   std::to_string(number) + ".dvr\"");
            return answer;
        });
}

TScoreAnswer TScoreService::Leader(int32_t day)
{
    return OnStore(
        [this, day](const std::atomic<bool>&) -> TScoreAnswer
        {
            // Every run of a day came with its replay; the first with one leads all the same.
            for (const TStoredScore& score : Store.TopScoresOfDay(day, ScoreRules::kTableSize))
            {
                if (!score.HasReplay)
                    continue;
                std::optional<std::string> bytes = Store.ReplayOf(score.Id);
                if (!bytes)
                    continue;
                THttpAnswer answer{200, "application/octet-stream", std::move(*bytes)};
                answer.Headers.emplace_back("Content-Disposition", "attachment; filename=\"dravelo-" +
                                                                       DayText(day) + "-leader.dvr\"");
                return answer;
            }
            return {404, "text/plain", "ERROR|no run on the road of " + DayText(day) + " yet|"};
        });
}

namespace
{
std::string TableHtml(const std::vector<TStoredScore>& scores)
{
    using ScoreRules::HtmlText;
    if (scores.empty())
        return "<p class=\"empty\">No run yet.</p>\n";
    std::string html =
        "<table>\n<tr><th>Rank</th><th>Name</th><th>Score</th><th>Text</th><th>Replay</th></tr>\n";
    int rank = 0;
    for (const TStoredScore& score : scores)
    {
        html += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>" + HtmlText(score.Name) +
                "</td><td class=\"n\">" + std::to_string(score.Score) + "</td><td>" +
                HtmlText(score.AddText) + "</td><td>";
        // Scores stored before the server kept replays have none.
        if (score.HasReplay)
            html += "<a href=\"/cgi/version.pl?prg=Dravelo&amp;replay=" + std::to_string(score.Id) +
                    "\">replay</a>";
        html += "</td></tr>\n";
    }
    return html + "</table>\n";
}

// A day's table with its name as the page's reader sees it from the server's today, and whether
// it still takes runs.
std::string DaySection(int32_t day, int32_t today, int64_t nowMs, const std::vector<TStoredScore>& scores)
{
    const std::string date = DayText(day);
    const std::string name = day == today       ? "Today's road"
                             : day == today - 1 ? "Yesterday's road"
                                                : "The road of " + date;
    const ScoreRules::TDayWindow window = ScoreRules::DayWindow(day);
    const std::string state =
        nowMs < window.OpensMs    ? "takes runs from " + ScoreRules::UtcMinuteText(window.OpensMs)
        : nowMs < window.ClosesMs ? "takes runs until " + ScoreRules::UtcMinuteText(window.ClosesMs)
                                  : "closed at " + ScoreRules::UtcMinuteText(window.ClosesMs);
    const std::string id = day == today ? "today" : day == today - 1 ? "yesterday" : "day-" + date;
    std::string html = "<section id=\"" + id + "\">\n<h2>" + name + " <span class=\"day\">" + date +
                       "</span></h2>\n<p class=\"state\">The table of this road " + state +
                       ".</p>\n<p><a href=\"/cgi/version.pl?prg=Dravelo&amp;leader=" + date +
                       "\">The leader's replay</a></p>\n";
    return html + TableHtml(scores) + "</section>\n";
}
} // namespace

TScoreAnswer TScoreService::Table(std::optional<int32_t> day)
{
    return OnStore(
        [this, day](const std::atomic<bool>&) -> TScoreAnswer
        {
            const int64_t now = Now();
            const int32_t today = ScoreRules::DayOfMs(now);
            const int32_t shown = day.value_or(today);
            std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                               "<title>Dravelo high scores</title>\n"
                               "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
                               "td,th{padding:.2em .8em;border-bottom:1px solid #ccd}td.n{text-align:right}"
                               "section{margin-bottom:2em}.day,.state{color:#556}</style>\n"
                               "</head>\n<body>\n<h1>Dravelo high scores</h1>\n";
            html += DaySection(shown, today, now, Store.TopScoresOfDay(shown, ScoreRules::kTableSize));
            if (shown > 1)
                html += DaySection(shown - 1, today, now,
                                   Store.TopScoresOfDay(shown - 1, ScoreRules::kTableSize));
            html += "<section id=\"classic\">\n<h2>Classic</h2>\n<p class=\"state\">Every game on a road "
                    "of its own.</p>\n" +
                    TableHtml(Store.TopScores(ScoreRules::kTableSize)) + "</section>\n</body>\n</html>\n";
            return {200, "text/html; charset=utf-8", html};
        });
}
