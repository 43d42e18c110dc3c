#include "game/ScoreClient.h"

#include "game/BitTextCoder.h"

#include <curl/curl.h>

#include <limits>
#include <memory>

namespace ScoreClient
{
namespace
{
// curl calls this repeatedly during a transfer, and a non-zero return aborts it, so a cancel
// reaches HttpRequest as an ordinary failure. A null flag means the request cannot be cancelled.
int StopWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    return flag != nullptr && flag->load() ? 1 : 0;
}

// One request with the game's headers; a body makes it a POST.
bool HttpRequest(const std::string& url, const std::string* body, long totalSeconds, std::string& reply,
                 long* status, const std::atomic<bool>* cancel, size_t maxBytes);

// Where a reply goes, and how long it may grow.
struct TReplySink
{
    std::string* Reply;
    size_t Max;
};

size_t AppendReply(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TReplySink*>(user);
    const size_t bytes = size * count;
    if (sink->Reply->size() + bytes > sink->Max)
        return 0; // makes curl fail the transfer
    sink->Reply->append(data, bytes);
    return bytes;
}
} // namespace

std::string TokenOf(std::string_view reply)
{
    std::string_view piece;
    // Each round cuts one piece off the front: "OK|a|b|c|T7|x" leaves "T7" after the fifth.
    // "OK|a|b|c|T7" gives an empty token, because the fifth bar is missing.
    for (int i = 0; i < 5; ++i)
    {
        const size_t bar = reply.find('|');
        if (bar == std::string_view::npos)
            return {};
        piece = reply.substr(0, bar);
        reply.remove_prefix(bar + 1);
    }
    return std::string(piece);
}

std::string FieldText(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
    {
        if (c == '|')
            c = '/';
        else if (c == '=')
            c = '-';
    }
    return result;
}

std::string ScoreLine(std::string_view name, int32_t score, std::string_view token, std::string_view addText)
{
    std::string line = "type=0";
    line += "|name=" + FieldText(name);
    line += "|score=" + std::to_string(score);
    line += "|key=" + std::string(kKey);
    line += "|p=" + std::string(token);
    line += "|add=" + FieldText(addText);
    line += "|z=";
    // At most four zeros are added: name "Al", score 50, token "T" and no added text make 41
    // characters, padded to 45.
    while (line.size() % 5 != 0)
        line += '0';
    return line;
}

std::string UrlEncode(std::string_view text)
{
    // curl takes the length as an int, so a longer text would not survive the cast below.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};
    // libcurl ignores the handle here since 7.82 (Debian 12 has 7.88), so none is made.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    return escaped ? std::string(escaped.get()) : std::string();
}

bool HttpGet(const std::string& url, std::string& reply, const std::atomic<bool>* cancel)
{
    return HttpRequest(url, nullptr, kTotalTimeoutSeconds, reply, nullptr, cancel, kMaxReplySize);
}

bool HttpGetFile(const std::string& url, std::string& reply, long& status, const std::atomic<bool>* cancel)
{
    return HttpRequest(url, nullptr, kTotalTimeoutSeconds, reply, &status, cancel, kMaxFileSize);
}

bool HttpPost(const std::string& url, const std::string& body, long totalSeconds, std::string& reply,
              long& status, const std::atomic<bool>* cancel)
{
    return HttpRequest(url, &body, totalSeconds, reply, &status, cancel, kMaxReplySize);
}

namespace
{
bool HttpRequest(const std::string& url, const std::string* body, long totalSeconds, std::string& reply,
                 long* status, const std::atomic<bool>* cancel, size_t maxBytes)
{
    TReplySink sink{&reply, maxBytes};
    reply.clear();
    if (status)
        *status = 0;
    // Once, and thread-safe: the score server's tests ask from several threads.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady)
        return false;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return false;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(curl_slist_append(nullptr, "Accept: text/html, */*"),
                          body ? "Content-Type: application/octet-stream" : "Content-Type: text/html"),
        &curl_slist_free_all);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // cookies on, kept for this request only
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, totalSeconds);
    if (body)
    {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        // No "Expect: 100-continue" round trip for a body of a few KiB.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &StopWhenCancelled);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    // A caller that reads the status reads the body of a refusal too: it holds the reason.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, status ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(c) != CURLE_OK)
    {
        reply.clear();
        return false;
    }
    if (status)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, status);
    return true;
}

// The "|"-separated piece after the first, as the server's answers carry their detail.
std::string_view SecondPiece(std::string_view reply)
{
    const size_t first = reply.find('|');
    if (first == std::string_view::npos)
        return {};
    reply.remove_prefix(first + 1);
    return reply.substr(0, reply.find('|'));
}

// A reason from the server is shown as text: printable ASCII only, and not a page of it.
std::string ShownText(std::string_view text)
{
    constexpr size_t kLongest = 100;
    std::string shown;
    for (const char c : text.substr(0, kLongest))
        shown += c >= ' ' && c <= '~' ? c : '?';
    return shown;
}

} // namespace

TSendOutcome ScoreAnswerOutcome(bool answered, long status, std::string_view reply)
{
    if (answered && status == 200 && reply.starts_with("OK|"))
    {
        const std::string_view place = SecondPiece(reply);
        const bool named = !place.empty() && place.size() <= 9 &&
                           place.find_first_not_of("0123456789") == std::string_view::npos && place != "0";
        return {TSendResult::Sent, named
                                       ? std::string(kScoreSent) + ": place " + std::string(place) + " online"
                                       : std::string(kScoreSent)};
    }
    if (answered && reply.starts_with("ERROR|") && !SecondPiece(reply).empty())
        return {TSendResult::Refused, kScoreRefused + ShownText(SecondPiece(reply))};
    if (answered)
        return {TSendResult::Refused,
                kScoreRefused + std::string("the server answered ") + std::to_string(status)};
    return {TSendResult::Refused, kNoAnswer};
}

TSendOutcome Exchange(const std::string& server, std::string_view name, int32_t score,
                      std::string_view addText, const std::string& replay, const std::atomic<bool>* cancel)
{
    // 1. Ask the server for its version and a token.
    std::string reply;
    if (!server.empty())
        HttpGet(server + kVersionPath, reply, cancel);
    // 2. No answer, or not ours.
    if (reply.rfind("OK", 0) != 0)
        return {};
    // 3. - 5. The coded score line with the token, and the replay that proves it.
    const std::string code = BitTextCoder::Encode(ScoreLine(name, score, TokenOf(reply), addText));
    // 6. The answer: taken, with the place when the server tells it, or refused with its reason.
    std::string answer;
    long status = 0;
    const bool answered =
        HttpPost(server + kScorePath + UrlEncode(code), replay, kScoreTimeoutSeconds, answer, status, cancel);
    return ScoreAnswerOutcome(answered, status, answer);
}

TScoreSender::TScoreSender(std::string server, std::string name, int32_t score, std::string addText,
                           std::string replay)
{
    // Started in the body, when the flags and the result are already initialised. The thread owns
    // its strings, so the caller's may go away.
    Worker = std::thread(
        [this, server = std::move(server), name = std::move(name), score, addText = std::move(addText),
         replay = std::move(replay)]
        {
            Outcome = Exchange(server, name, score, addText, replay, &Cancel);
            // Stored after the result, with release order: a caller that sees Finished return true
            // can then read the plain Outcome without a race.
            Done.store(true, std::memory_order_release);
        });
}

TScoreSender::~TScoreSender()
{
    // Set before the join, which would otherwise last until the requests end by themselves. The
    // join is required because the thread still uses this object's members.
    Cancel = true;
    Worker.join();
}
} // namespace ScoreClient
