// The score server under clients that misbehave and under load: a real process on a free
// loopback port, every test bounded in count and time.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "server/ScoreStore.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
using TClock = std::chrono::steady_clock;

// The blank line at the end completes the request head, so the server can answer it as it stands.
// It can also be joined in front of another request, as the keep-alive test does.
const std::string kVersion = "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nHost: x\r\n\r\n";

// The steady clock keeps a change of the system time out of the measurements. The cast drops
// fractions, so 999.9 ms counts as 999.
int64_t MsSince(TClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

// Connections that cost the server without asking anything of it: some silent, some sending one
// byte of a request head every few hundred milliseconds. Whichever the server cuts off is opened
// again, so the whole crowd stays in place until the object goes.
class TBadCrowd
{
public:
    // Connects everyone before the thread starts, the silent ones first: with 200 idle and 20
    // slow, entries 0 to 199 stay silent and 200 to 219 trickle. A connection that fails here
    // keeps a negative descriptor, and Keep() tries it again on its first pass.
    TBadCrowd(int port, int idle, int slow) : Port(port)
    {
        for (int i = 0; i < idle + slow; ++i)
            Held.push_back({ConnectLoopback(Port), i >= idle, 0});
        Keeper = std::thread([this] { Keep(); });
    }
    ~TBadCrowd()
    {
        // The order matters. Without Done the join would never return, and until the join Keep()
        // may still be using or replacing the descriptors closed below. The join can take as long
        // as the thread's 300 ms sleep, so a timed section should end before the crowd is
        // destroyed.
        Done = true;
        Keeper.join();
        for (const THeld& held : Held)
            if (held.Fd >= 0)
                close(held.Fd);
    }
    // Refreshed once at the end of each pass of Keep(), and 0 until the first pass is through, so
    // a test has to wait a little before it relies on this.
    int Open() const { return OpenNow; }
    int Reopened() const { return ReopenCount; }

private:
    // One place in the crowd. A negative Fd marks a place without a connection, to be filled on
    // the next pass; Sent is how far a slow client has got in its request head.
    struct THeld
    {
        int Fd;
        bool Slow;
        size_t Sent;
    };
    void Keep()
    {
        // At one byte per pass of about 300 ms, the 4,000 filler bytes alone would take some 20
        // minutes, so a slow client does not reach the end of its head while a test runs.
        const std::string head =
            "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nX-Slow: " + std::string(4000, 'a') +
            "\r\n\r\n";
        while (!Done)
        {
            int open = 0;
            for (THeld& held : Held)
            {
                pollfd state{held.Fd, POLLIN, 0};
                char buffer[512];
                // Poll with no waiting keeps one quiet connection from holding up the rest. A
                // readable socket whose read gives 0 or an error has been closed or reset by the
                // server. Bytes of an answer are read and dropped, and the close behind them is
                // noticed on a later pass.
                if (held.Fd < 0 || (poll(&state, 1, 0) > 0 && read(held.Fd, buffer, sizeof buffer) <= 0))
                {
                    if (held.Fd >= 0)
                        close(held.Fd);
                    // Sent goes back to 0 because the new connection knows nothing of the old
                    // one's bytes: a slow client starts its head again. The count includes
                    // attempts that fail to connect.
                    held = {ConnectLoopback(Port), held.Slow, 0};
                    ++ReopenCount;
                }
                else if (held.Slow && held.Sent < head.size() &&
                         send(held.Fd, head.data() + held.Sent, 1, MSG_NOSIGNAL) == 1)
                    ++held.Sent;
                open += held.Fd >= 0;
            }
            OpenNow = open;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    int Port;
    // Has no lock: the constructor fills it before the thread starts, the thread alone uses it
    // while running, and the destructor touches it only after the join. Tests read the atomic
    // counters below instead.
    std::vector<THeld> Held;
    std::atomic<bool> Done{false};
    std::atomic<int> OpenNow{0};
    std::atomic<int> ReopenCount{0};
    std::thread Keeper;
};

// Pads the line with zeros to a multiple of five characters before encoding it: 43 characters get
// two zeros, 45 get none. The lines built in these tests end in "|z=", so the padding lands in the
// value of that last field and leaves the others alone.
std::string Code(std::string line)
{
    while (line.size() % 5 != 0)
        line += '0';
    return BitTextCoder::Encode(line);
}

// A client that keeps its connection between requests.
class TKeptAliveClient
{
public:
    TKeptAliveClient() : Curl(curl_easy_init(), &curl_easy_cleanup) {}
    std::pair<long, std::string> Get(const std::string& url)
    {
        // Needed because options stay set on a curl handle: after a Post() the next request would
        // otherwise be a POST again.
        curl_easy_setopt(Curl.get(), CURLOPT_HTTPGET, 1L);
        return Perform(url);
    }
    std::pair<long, std::string> Post(const std::string& url, const std::string& requestBody)
    {
        // Curl keeps only the pointer, so requestBody has to outlive the transfer; it does, as
        // Perform() returns only when the request is over. The size is given explicitly because
        // curl would otherwise measure the body up to its first zero byte.
        curl_easy_setopt(Curl.get(), CURLOPT_POSTFIELDS, requestBody.data());
        curl_easy_setopt(Curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(requestBody.size()));
        return Perform(url);
    }

private:
    std::pair<long, std::string> Perform(const std::string& url)
    {
        std::string body;
        const long status = PerformRequest(Curl.get(), url, 30L, body);
        return {status, body};
    }

    // The open connection lives in this handle, so reusing it for each request is what keeps the
    // connection alive. A curl handle must not be used by two threads at once, hence the separate
    // clients per thread in the tests.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> Curl;
};

// Becomes the last part of the test's name. GoogleTest accepts only letters, digits and
// underscores here, and each parameter needs a name of its own.
std::string StoreName(const ::testing::TestParamInfo<TStoreKind>& param)
{
    return param.param == TStoreKind::Postgres ? "PostgreSQL" : "SQLite";
}

// Looks at the store alone and not at the number of servers, so the names are right only for the
// pairs instantiated below. A second pair with the same store would get a duplicate name, which
// GoogleTest rejects.
std::string ServersName(const ::testing::TestParamInfo<std::pair<TStoreKind, int>>& param)
{
    return param.param.first == TStoreKind::Postgres ? "TwoServersOnPostgreSQL" : "OneServerOnSQLite";
}

struct TRawServer : ::testing::Test
{
    // Started as the fixture is constructed, before SetUp(), and GoogleTest builds a new fixture
    // for each test, so no test sees connections or limits used up by another.
    TScoreServerProcess Server;
    void SetUp() override
    {
        // The tests hold their client sockets in this process, up to 8,000 at once, which can be
        // more than the usual limit on open descriptors.
        RaiseDescriptorLimitForTests();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        ASSERT_FALSE(Server.Address.empty()) << "the server did not start";
    }
};
} // namespace

TEST_F(TRawServer, IdleAndSlowClientsLeaveOthersAnsweredWithinASecond)
{
    TBadCrowd crowd(Server.Port, 200, 20);
    // Let the crowd settle in, then ask as a normal client would, one request after another.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // A precondition rather than a result: with fewer than 200 + 20 connections in place, the
    // times below would say nothing about a crowded server.
    ASSERT_EQ(crowd.Open(), 220);
    std::vector<int64_t> times;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = TClock::now();
        EXPECT_EQ(StatusOf(RawExchange(Server.Port, kVersion, 5000)), 200);
        times.push_back(MsSince(start));
    }
    std::sort(times.begin(), times.end());
    // Index 198 of 200 sorted times is the second largest, so a single slow request does not fail
    // the test but two do.
    const int64_t p99 = times[198];
    std::printf("version requests beside 200 idle and 20 slow clients: median %lld ms, p99 %lld ms\n",
                static_cast<long long>(times[100]), static_cast<long long>(p99));
    EXPECT_LT(p99, 1000);
    EXPECT_EQ(crowd.Open(), 220) << "the crowd was held open throughout";
}

TEST_F(TRawServer, ARequestHeadThatTricklesIsCutOffByItsDeadline)
{
    // One byte every 200 ms would keep a read time-out that restarts with every byte waiting
    // for ever; the whole request has a few seconds.
    const int fd = ConnectLoopback(Server.Port);
    ASSERT_GE(fd, 0);
    // There is no blank line at the end, so the request stays incomplete even if every byte is
    // sent. Its 253 bytes at 200 ms each would take about 50 seconds, well past the 15 seconds at
    // which the loop gives up.
    const std::string head =
        "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nX: " + std::string(200, 'a');
    const auto start = TClock::now();
    std::string answer;
    for (const char c : head)
    {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1)
            break;
        // Waiting for an answer also sets the pace of the trickle, and it picks up the refusal as
        // soon as it arrives instead of after the last byte.
        answer = ReadAnswer(fd, 200);
        if (!answer.empty() || MsSince(start) > 15000)
            break;
    }
    close(fd);
    EXPECT_EQ(StatusOf(answer), 408) << answer;
    // The two bounds belong together: an end before 4.5 s would mean the client was cut off for
    // something other than the deadline, and one after 8 s that the trickling bytes had stretched
    // it.
    EXPECT_GE(MsSince(start), 4500);
    EXPECT_LT(MsSince(start), 8000);
}

TEST_F(TRawServer, OverLargeOrUnsupportedRequestsAreRefusedAndTheServerStaysUp)
{
    // Builds header lines of a chosen number and size, so a case can go over the limit on lines or
    // the limit on bytes. The blank line that ends a head is left to the caller.
    auto lines = [](int count, size_t each)
    {
        std::string headers;
        for (int i = 0; i < count; ++i)
            headers += "X-" + std::to_string(i) + ": " + std::string(each, 'v') + "\r\n";
        return headers;
    };
    const std::string start = "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\n";
    struct TCase
    {
        const char* What;
        std::string Request;
        int Status;
    };
    // The first two cases straddle the line limit: 99 lines plus Host make 100 and pass, 100 plus
    // Host make 101 and fail. Two lines of 5 + 8700 + 2 bytes make 17,414, so there only the size
    // can be at fault. The never-ending head has no closing blank line, so it must be refused
    // before it is complete. The replay case announces 1,048,577 bytes, one more than 1 MiB, and
    // sends none of them: the refusal has to come from the announced length.
    const TCase cases[] = {
        {"100 header lines", start + lines(99, 10) + "Host: x\r\n\r\n", 200},
        {"101 header lines", start + lines(100, 10) + "Host: x\r\n\r\n", 431},
        {"header of 17 KiB in few lines", start + lines(2, 8700) + "\r\n", 431},
        {"never-ending head, 8 MiB", start + lines(8 * 1024, 1000), 431},
        {"body beyond the limit", start + "Content-Length: 5000\r\n\r\n" + std::string(5000, 'b'), 413},
        {"replay beyond 1 MiB",
         "POST /cgi/version.pl?hs&prg=Dravelo&inf=K HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", 413},
        {"chunked body", start + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"broken request line", "GET\r\n\r\n", 400},
        {"other protocol", "GET /cgi/version.pl?version&prg=Dravelo HTTP/2.0\r\n\r\n", 400},
        {"other path", "GET /other HTTP/1.1\r\n\r\n", 404},
        {"other method", "DELETE /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\n\r\n", 405},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        const auto begin = TClock::now();
        EXPECT_EQ(StatusOf(RawExchange(Server.Port, c.Request, 5000)), c.Status);
        // Less than the five seconds a whole request may take, so a refusal that came only from
        // the deadline would fail here.
        EXPECT_LT(MsSince(begin), 3000);
    }
    // Asked of the same process after all the cases, which shows that none of them ended it or
    // left it unable to answer.
    EXPECT_EQ(StatusOf(RawExchange(Server.Port, kVersion)), 200);
}

TEST_F(TRawServer, KeptAliveConnectionsAnswerInTurnAndCloseWhenIdle)
{
    const int fd = ConnectLoopback(Server.Port);
    ASSERT_GE(fd, 0);
    // Two requests in one send: two answers, in order, on the same connection.
    const std::string two = kVersion + "GET /cgi/version.pl?prg=Dravelo&show&type=0 HTTP/1.1\r\n\r\n";
    ASSERT_EQ(send(fd, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
    std::string both = ReadAnswer(fd, 5000);
    const auto idleFrom = TClock::now();
    // One read may bring both answers or only the first. The search starts at 1 to pass over the
    // status line at the front. Reading again when both are already here would only wait through
    // the idle time that is measured below.
    if (both.find("HTTP/1.1 ", 1) == std::string::npos)
        both += ReadAnswer(fd, 5000);
    const size_t second = both.find("HTTP/1.1 ", 1);
    ASSERT_NE(second, std::string::npos) << both;
    EXPECT_EQ(StatusOf(both), 200);
    EXPECT_LT(both.find("OK|Dravelo|"), second) << both;
    EXPECT_EQ(StatusOf(both.substr(second)), 200);
    EXPECT_GT(both.find("<table>"), second);
    // Then silence: the server closes the connection after its idle limit.
    char byte = 0;
    pollfd state{fd, POLLIN, 0};
    ASSERT_EQ(poll(&state, 1, 10000), 1);
    // Exactly 0 means an orderly close. Further bytes would give 1 and a reset would give -1.
    EXPECT_EQ(read(fd, &byte, 1), 0);
    EXPECT_GE(MsSince(idleFrom), 4000);
    EXPECT_LT(MsSince(idleFrom), 8000);
    close(fd);
}

TEST_F(TRawServer, ABurstOfAThousandConnectionsIsAnsweredEveryOne)
{
    constexpr int kBurst = 1000;
    // Every connection is opened before any request is sent, so they all wait in the listen queue
    // and the loops at the same time.
    std::vector<int> fds;
    for (int i = 0; i < kBurst; ++i)
    {
        // Non-blocking, so connect() below returns without waiting for the handshake and all
        // thousand attempts are under way together. Its result is not needed: poll() reports later
        // whether the socket became writable or failed.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << "descriptor " << i;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(Server.Port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fds.push_back(fd);
    }
    const auto start = TClock::now();
    std::vector<std::string> answers(kBurst);
    std::vector<bool> sent(kBurst, false), done(kBurst, false);
    int finished = 0;
    while (finished < kBurst && MsSince(start) < 20000)
    {
        // Rebuilt each round from the connections still unfinished. One that has not sent its
        // request waits to become writable, which is also the sign that its connect has ended; one
        // that has sent waits for its answer.
        std::vector<pollfd> waiting;
        for (int i = 0; i < kBurst; ++i)
            if (!done[static_cast<size_t>(i)])
                waiting.push_back({fds[static_cast<size_t>(i)],
                                   static_cast<short>(sent[static_cast<size_t>(i)] ? POLLIN : POLLOUT), 0});
        poll(waiting.data(), waiting.size(), 100);
        for (const pollfd& p : waiting)
        {
            if (p.revents == 0)
                continue;
            // Finding the index by descriptor works because no descriptor is closed before the
            // loop is over, so no number can be handed out twice.
            const size_t i = static_cast<size_t>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
            if (!sent[i])
            {
                // A request sent only in part counts as failed. The connection is then finished
                // with an empty answer, so the loop does not wait for it until the time limit.
                sent[i] = send(p.fd, kVersion.data(), kVersion.size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(kVersion.size());
                if (!sent[i])
                    done[i] = true, ++finished;
                continue;
            }
            char buffer[1024];
            const ssize_t got = read(p.fd, buffer, sizeof buffer);
            if (got > 0)
                answers[i].append(buffer, static_cast<size_t>(got));
            // The end of the head is enough, as only the status is checked; the body is not waited
            // for. A close or an error also finishes the connection, with whatever has arrived.
            if (got <= 0 || answers[i].find("\r\n\r\n") != std::string::npos)
                done[i] = true, ++finished;
        }
    }
    int answered = 0;
    for (int i = 0; i < kBurst; ++i)
    {
        answered += StatusOf(answers[static_cast<size_t>(i)]) == 200;
        close(fds[static_cast<size_t>(i)]);
    }
    std::printf("burst of %d connections: %d answered in %lld ms\n", kBurst, answered,
                static_cast<long long>(MsSince(start)));
    EXPECT_EQ(answered, kBurst);
}

namespace
{
// The memory the server holds now, in MiB, from its /proc status: its anonymous pages (heap,
// stacks, buffers), not the pages of its program file, which a sanitized build makes large.
int64_t HeldMib(pid_t pid, const char* field = "RssAnon:")
{
    const std::string status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field);
    return at == std::string::npos
               ? -1
               : std::strtoll(status.c_str() + at + std::strlen(field), nullptr, 10) / 1024;
}

// Version requests one after another from another loopback address, while something else goes
// on: the time of each, in milliseconds, and how many were answered 200.
struct THonestClient
{
    std::vector<int64_t> Times;
    int Answered = 0;
    // Times a request whether or not it is answered, so failures weigh on P99() too. The members
    // are plain, so when this runs on another thread they may be read only after that thread is
    // joined.
    void Ask(int port, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto start = TClock::now();
            Answered += StatusOf(RawExchange(port, kVersion, 5000, "127.0.0.2")) == 200;
            Times.push_back(MsSince(start));
        }
    }
    int64_t P99() const
    {
        std::vector<int64_t> sorted = Times;
        std::sort(sorted.begin(), sorted.end());
        // Takes the nearest rank. For 100 times, 99 less 1 gives index 98, so one time may be
        // slower; for 200, 198 less 1 gives 197, so two may. For 150 the division already rounds
        // 148.5 down to 148 and nothing is taken off.
        return sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100 - (sorted.size() % 100 == 0)];
    }
};
} // namespace

// A server whose sanitizer keeps few freed blocks for its checks, so that what it holds is
// what the server itself holds, as in a build without the sanitizer.
struct TLeanServer : ::testing::Test
{
    static std::unique_ptr<TScoreServerProcess> Start()
    {
        // Set before the server is started, because a process takes its environment over at its
        // start, and removed afterwards so that processes started later are not affected.
        setenv("ASAN_OPTIONS", "quarantine_size_mb=4", 1);
        auto server = std::make_unique<TScoreServerProcess>();
        unsetenv("ASAN_OPTIONS");
        return server;
    }
    void SetUp() override
    {
        RaiseDescriptorLimitForTests();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        ASSERT_FALSE(Lean->Address.empty()) << "the server did not start";
    }
    std::unique_ptr<TScoreServerProcess> Lean = Start();
};

TEST_F(TLeanServer, StalledUploadsWithTokensKeepTheServerSmallAndOthersAnswered)
{
    TScoreServerProcess& Server = *Lean;
    // Each upload has a token of its own, so only the server's budget for bodies stands in its
    // way: it sends all but one byte of a 1 MiB replay and stalls.
    constexpr int kUploads = 1000;
    // One byte under 1 MiB, so each upload is within the size limit and cannot be refused for its
    // length. If the server kept all thousand in full it would hold about 1,000 MiB, five times
    // what the test allows.
    constexpr size_t kBody = (1u << 20) - 1;
    TKeptAliveClient tokens;
    std::vector<std::string> heads;
    for (int i = 0; i < kUploads; ++i)
    {
        const std::string token =
            ScoreClient::TokenOf(tokens.Get(Server.Address + "/cgi/version.pl?version&prg=Dravelo").second);
        ASSERT_EQ(token.size(), 32u);
        // All heads are made ready before the first upload starts, so that fetching tokens takes
        // nothing from the few seconds the uploads have.
        heads.push_back(
            "POST /cgi/version.pl?hs&prg=Dravelo&inf=" +
            Code("type=0|name=s" + std::to_string(i) + "|score=10|key=D|p=" + token + "|add=|z=") +
            " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n");
    }
    // Measured after the tokens are issued, so whatever the server keeps for them is already in
    // the starting value.
    const int64_t before = HeldMib(Server.Pid);
    const std::string filler(kBody - 1, 'x');
    std::atomic<bool> attacking{true};
    std::atomic<int64_t> peak{before};
    std::thread watcher(
        [&]
        {
            while (attacking)
            {
                // Reading and then storing in two steps is sound only because this thread is the
                // sole writer of peak. Sampling every 20 ms can miss a shorter rise.
                peak = std::max(peak.load(), HeldMib(Server.Pid));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    THonestClient honest;
    std::thread asking([&] { honest.Ask(Server.Port, 100); });
    {
        // Non-blocking, so one stalled reader holds up none of the others.
        struct TUpload
        {
            int Fd;
            size_t Sent;
        };
        std::vector<TUpload> uploads;
        for (const std::string& head : heads)
        {
            const int fd = ConnectLoopback(Server.Port);
            ASSERT_GE(fd, 0);
            // The head goes out while the socket still blocks, so it is sent whole; only then is
            // the socket made non-blocking for the body. The other way round, a full buffer could
            // cut the head short.
            ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
            fcntl(fd, F_SETFL, O_NONBLOCK);
            uploads.push_back({fd, 0});
        }
        // Within the server's 5 s for a whole request, or it would cut them off by time alone.
        const auto start = TClock::now();
        size_t open = uploads.size();
        while (open > 0 && MsSince(start) < 4000)
        {
            open = 0;
            for (TUpload& upload : uploads)
            {
                if (upload.Fd < 0 || upload.Sent == filler.size())
                    continue;
                // At most 256 KiB per turn lets the uploads grow side by side. EAGAIN only means
                // that the buffer is full, so the upload is tried again on the next pass; another
                // error means the connection is gone, and it is given up.
                const ssize_t put =
                    send(upload.Fd, filler.data() + upload.Sent,
                         std::min<size_t>(filler.size() - upload.Sent, 256 * 1024), MSG_NOSIGNAL);
                if (put > 0)
                    upload.Sent += static_cast<size_t>(put);
                else if (put < 0 && errno != EAGAIN)
                {
                    close(upload.Fd);
                    upload.Fd = -1;
                }
                // Counted anew on each pass: uploads that still have bytes to send. One that has
                // sent all its filler drops out of the count but keeps its socket open, and that
                // is the stall the test is after.
                open += upload.Fd >= 0 && upload.Sent < filler.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The honest client finishes, and the watcher samples until then, before any upload is
        // closed from this side. Closing first would free the server's memory while it is being
        // measured.
        asking.join();
        attacking = false;
        watcher.join();
        for (const TUpload& upload : uploads)
            if (upload.Fd >= 0)
                close(upload.Fd);
    }
    // What the cut connections held goes back.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int64_t after = HeldMib(Server.Pid);
    std::printf(
        "%d stalled uploads of 1 MiB: server holds %lld MiB before, %lld MiB at most, %lld MiB after "
        "(with its program's pages %lld MiB); honest version requests p99 %lld ms, %d of %zu answered\n",
        kUploads, static_cast<long long>(before), static_cast<long long>(peak.load()),
        static_cast<long long>(after), static_cast<long long>(HeldMib(Server.Pid, "VmRSS:")),
        static_cast<long long>(honest.P99()), honest.Answered, honest.Times.size());
    EXPECT_LT(peak, 200);
    EXPECT_LT(after, 200);
    EXPECT_EQ(honest.Answered, 100);
    EXPECT_LT(honest.P99(), 1000);
}

TEST_F(TRawServer, EightThousandIdleConnectionsFromOneAddressLeaveAnotherAnswered)
{
    // Whatever the server cuts is opened again at once, as an attacker would.
    TBadCrowd crowd(Server.Port, 8000, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    THonestClient honest;
    honest.Ask(Server.Port, 200);
    std::printf(
        "beside 8,000 idle connections from 127.0.0.1 (%d reopened): requests from 127.0.0.2 p99 %lld "
        "ms, %d of %zu answered\n",
        crowd.Reopened(), static_cast<long long>(honest.P99()), honest.Answered, honest.Times.size());
    EXPECT_EQ(honest.Answered, 200);
    EXPECT_LT(honest.P99(), 1000);
}

struct TStoreLoad : ::testing::TestWithParam<TStoreKind>
{
    void SetUp() override
    {
        RaiseDescriptorLimitForTests();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
};
INSTANTIATE_TEST_SUITE_P(Stores, TStoreLoad, ::testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreName);

TEST_P(TStoreLoad, AStopSignalEndsTheServerWithinTwoSecondsWithConnectionsOpen)
{
    // Scores taken on their replays' word: this measures the front and the store, not the re-run.
    TScoreServerProcess Server({"--trust-replays"}, GetParam());
    ASSERT_FALSE(Server.Address.empty()) << Server.StartError;
    // Clients that keep submitting while the signal comes: every score acknowledged is stored.
    std::atomic<bool> stop{false};
    std::atomic<int> acknowledged{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < 4; ++client)
        clients.emplace_back(
            [&, client]
            {
                // Runs until stop is set, not until the server ends: once the server is gone no
                // token comes back, and the loop just tries again. Names such as "s2n17" are
                // unique across clients and rounds.
                for (int i = 0; !stop; ++i)
                {
                    std::string reply;
                    HttpStatusGet(Server.Address + "/cgi/version.pl?version&prg=Dravelo", reply);
                    const std::string token = ScoreClient::TokenOf(reply);
                    if (token.empty())
                        continue;
                    const std::string name = "s" + std::to_string(client) + "n" + std::to_string(i);
                    const std::string line =
                        "type=0|name=" + name + "|score=10|key=D|p=" + token + "|add=|z=";
                    std::string body;
                    if (HttpStatusPost(Server.Address + "/cgi/version.pl?hs&prg=Dravelo&inf=" + Code(line),
                                       RecordedReplay(name, 10), body) == 200)
                        ++acknowledged;
                }
            });
    {
        // The block ends after the time is checked, so the wait for the crowd's thread does not
        // count towards the two seconds.
        TBadCrowd crowd(Server.Port, 100, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto start = TClock::now();
        EXPECT_EQ(Server.Stop(), 0);
        EXPECT_LT(MsSince(start), 2000);
        // Set only after the server has stopped, so that the clients are still submitting when the
        // signal arrives.
        stop = true;
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_GT(acknowledged, 0);
    // Opened once the server has ended and the clients are joined, so neither number can still
    // change. Equality works both ways: no acknowledged score is lost, and none is stored whose
    // acknowledgement did not arrive.
    EXPECT_EQ(OpenScoreStore(Server.DbPath)->TopScores(1000000).size(),
              static_cast<size_t>(acknowledged.load()));
}

// One server on each store, and two servers sharing one PostgreSQL database: each client takes
// its tokens from one server and sends its scores to the other.
struct TTenThousand : ::testing::TestWithParam<std::pair<TStoreKind, int>>
{
    void SetUp() override
    {
        RaiseDescriptorLimitForTests();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
};
INSTANTIATE_TEST_SUITE_P(Stores, TTenThousand,
                         ::testing::Values(std::pair(TStoreKind::Sqlite, 1),
                                           std::pair(TStoreKind::Postgres, 2)),
                         ServersName);

TEST_P(TTenThousand, SubmissionsFromAHundredClientsAreStoredOnceEach)
{
    const auto [store, serverCount] = GetParam();
    std::vector<std::unique_ptr<TScoreServerProcess>> servers;
    // Scores taken on their replays' word: this measures the front and the stores, not the re-run.
    const std::vector<std::string> trust = {"--trust-replays"};
    servers.push_back(std::make_unique<TScoreServerProcess>(trust, store));
    ASSERT_FALSE(servers[0]->Address.empty()) << servers[0]->StartError;
    while (static_cast<int>(servers.size()) < serverCount)
    {
        servers.push_back(std::make_unique<TScoreServerProcess>(*servers[0], trust));
        ASSERT_FALSE(servers.back()->Address.empty());
    }
    constexpr int kClients = 100;
    constexpr int kEach = 100;
    std::atomic<int> accepted{0};
    std::atomic<int> replayed{0};
    const auto start = TClock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(
            [&, client]
            {
                // Kept-alive connections, as a browser or a proxy would hold them.
                const std::string& tokenServer =
                    servers[static_cast<size_t>(client) % servers.size()]->Address;
                // With two servers, client 3 takes its tokens from server 1 and sends its scores
                // to server 0. With one server both indexes are 0.
                const std::string& scoreServer =
                    servers[static_cast<size_t>(client + 1) % servers.size()]->Address;
                TKeptAliveClient tokens;
                TKeptAliveClient scores;
                for (int i = 0; i < kEach; ++i)
                {
                    const std::string token = ScoreClient::TokenOf(
                        tokens.Get(tokenServer + "/cgi/version.pl?version&prg=Dravelo").second);
                    const std::string name = "c" + std::to_string(client) + "n" + std::to_string(i);
                    // Gives each submission its own score: client 7 in round 42 sends 10 * (700 +
                    // 42) = 7420, and the highest is 99,990.
                    const int64_t score = 10 * (client * kEach + i);
                    const std::string query = "/cgi/version.pl?hs&prg=Dravelo&inf=" +
                                              Code("type=0|name=" + name + "|score=" + std::to_string(score) +
                                                   "|key=D|p=" + token + "|add=|z=");
                    const std::string replay = RecordedReplay(name, score);
                    accepted += scores.Post(scoreServer + query, replay).first == 200;
                    // The same score again, on the other server, replays a used token.
                    if (i % 10 == 0)
                        replayed += tokens.Post(tokenServer + query, replay).first == 200;
                }
            });
    for (std::thread& client : clients)
        client.join();
    std::printf("%d submissions from %d clients through %d server(s): %lld ms\n", kClients * kEach, kClients,
                serverCount, static_cast<long long>(MsSince(start)));
    EXPECT_EQ(accepted, kClients * kEach);
    // Each client repeats every tenth submission, 1,000 in all, at the server that issued the
    // token. With two servers, a refusal there shows that a token used at one is known as used at
    // the other.
    EXPECT_EQ(replayed, 0);
    for (const auto& server : servers)
        EXPECT_EQ(server->Stop(), 0);
    const std::vector<TStoredScore> stored = OpenScoreStore(servers[0]->DbPath)->TopScores(1000000);
    std::set<std::string> names;
    for (const TStoredScore& score : stored)
        names.insert(score.Name);
    // Both counts are needed: if one score were lost and another stored twice, the total would
    // still be 10,000 but the distinct names only 9,999.
    EXPECT_EQ(stored.size(), static_cast<size_t>(kClients * kEach));
    EXPECT_EQ(names.size(), static_cast<size_t>(kClients * kEach));
}
