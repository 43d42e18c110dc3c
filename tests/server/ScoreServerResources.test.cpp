// What the score server's resources hold against clients and a database that misbehave: a real
// process on a free loopback port, every test bounded in count and time.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "game/replay/ReplayFile.h"
#include "tests/support/PostgresCluster.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using TClock = std::chrono::steady_clock;

int64_t MsSince(TClock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

std::string GetRequest(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
}

const std::string kVersionTarget = "/cgi/version.pl?version&prg=Dravelo";
const std::string kTableTarget = "/cgi/version.pl?prg=Dravelo&show&type=0";

std::string Code(std::string line)
{
    while (line.size() % 5 != 0)
        line += '0';
    return BitTextCoder::Encode(line);
}

std::string TokenFrom(int port, const char* from = nullptr)
{
    const std::string answer = RawExchange(port, GetRequest(kVersionTarget), 10000, from);
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : ScoreClient::TokenOf(answer.substr(body + 4));
}

// The request that sends a score of this name and score with its replay, on a fresh token.
std::string ScoreRequest(int port, const std::string& name, int64_t score, const std::string& replay,
                         const char* from = nullptr)
{
    const std::string line = "type=0|name=" + name + "|score=" + std::to_string(score) +
                             "|key=D|p=" + TokenFrom(port, from) + "|add=|z=";
    return "POST /cgi/version.pl?hs&prg=Dravelo&inf=" + Code(line) +
           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(replay.size()) +
           "\r\n\r\n" + replay;
}

// The processes whose parent is the given one, and whether one is still alive (not a zombie).
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = ReadWholeFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        std::istringstream rest(close == std::string::npos ? "" : stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent && state != 'Z')
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

bool Alive(pid_t pid)
{
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// The re-run folders (made by the server for its re-runs, or by a re-run for itself) in dir.
std::vector<std::string> RerunFolders(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        if (entry.path().filename().string().starts_with("dravelo-check-"))
            found.push_back(entry.path().filename().string());
    return found;
}

// Waits up to ms for the condition.
template <typename TCondition> bool Within(int ms, TCondition condition)
{
    const auto start = TClock::now();
    while (!condition())
    {
        if (MsSince(start) > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Servers started while the object lives keep their temporary folders (and their re-runs') in a
// folder of its own, so what they leave there is seen.
struct TOwnTempDir
{
    std::string Dir = MakeTempDir("rerun-tmp");
    const char* Before = std::getenv("TMPDIR");
    std::string Saved = Before ? Before : "";
    TOwnTempDir() { setenv("TMPDIR", Dir.c_str(), 1); }
    ~TOwnTempDir()
    {
        if (Before)
            setenv("TMPDIR", Saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
};

// The shared cluster stopped for the life of the object, as a database host that hangs.
struct TStoppedDatabase
{
    TStoppedDatabase() { Stopped = TPostgresCluster::Shared().SignalAll(SIGSTOP); }
    ~TStoppedDatabase() { TPostgresCluster::Shared().SignalAll(SIGCONT); }
    bool Stopped = false;
};
} // namespace

TEST(ScoreServerStore, AHungDatabaseGets503sInTimeAndPagesWithoutTheStoreStillAnswer)
{
    TScoreServerProcess server({}, TStoreKind::Postgres);
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    ASSERT_EQ(StatusOf(RawExchange(server.Port, GetRequest(kVersionTarget))), 200);
    {
        TStoppedDatabase stopped;
        ASSERT_TRUE(stopped.Stopped);
        // More store requests at once than the server has event loops: none of them may hold one.
        std::vector<std::future<std::pair<int, int64_t>>> waiting;
        for (int i = 0; i < 12; ++i)
            waiting.push_back(std::async(std::launch::async,
                                         [&, i]
                                         {
                                             const auto start = TClock::now();
                                             const std::string answer = RawExchange(
                                                 server.Port,
                                                 GetRequest(i % 2 ? kVersionTarget : kTableTarget), 15000);
                                             return std::pair(StatusOf(answer), MsSince(start));
                                         }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int i = 0; i < 20; ++i)
        {
            const auto start = TClock::now();
            ASSERT_EQ(StatusOf(RawExchange(server.Port, GetRequest("/nothing"), 5000)), 404);
            EXPECT_LT(MsSince(start), 1000);
        }
        for (auto& each : waiting)
        {
            const auto [status, ms] = each.get();
            EXPECT_EQ(status, 503);
            EXPECT_LT(ms, 8000) << "the store's limit is a few seconds";
        }
    }
    // Once the database is back, so is the store, on fresh connections.
    int status = 0;
    const auto back = TClock::now();
    while (status != 200 && MsSince(back) < 10000)
        status = StatusOf(RawExchange(server.Port, GetRequest(kVersionTarget), 10000));
    EXPECT_EQ(status, 200);
}

TEST(ScoreServerReruns, ReRunsEndWithTheirClientOrTheirServerAndLeaveNoFolder)
{
    TOwnTempDir temp;
    auto server = std::make_unique<TScoreServerProcess>();
    ASSERT_FALSE(server->Address.empty());
    // Sends the costliest replay and waits for its re-run to start; the connection stays open.
    auto startRerun = [&](uint64_t seed, pid_t& rerun)
    {
        const std::string request = ScoreRequest(server->Port, "Ann", 0, PausedReplay("Ann", seed));
        const int fd = ConnectLoopback(server->Port);
        EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        std::vector<pid_t> children;
        EXPECT_TRUE(Within(20000, [&] { return !(children = ChildrenOf(server->Pid)).empty(); }));
        rerun = children.empty() ? -1 : children[0];
        EXPECT_TRUE(Within(5000, [&] { return !RerunFolders(temp.Dir).empty(); }));
        return fd;
    };

    // The client hangs up: its re-run is killed, and its folder goes with it.
    pid_t rerun = -1;
    close(startRerun(1, rerun));
    ASSERT_GT(rerun, 0);
    EXPECT_TRUE(Within(3000, [&] { return !Alive(rerun); })) << "the re-run went on without its client";
    EXPECT_TRUE(Within(3000, [&] { return RerunFolders(temp.Dir).empty(); }));

    // The server is killed: its re-run dies with it; what it leaves is gone once the next starts.
    const int fd = startRerun(2, rerun);
    ASSERT_GT(rerun, 0);
    EXPECT_EQ(server->Stop(SIGKILL), 128 + SIGKILL);
    EXPECT_TRUE(Within(3000, [&] { return !Alive(rerun); })) << "the re-run outlived its server";
    close(fd);
    EXPECT_FALSE(RerunFolders(temp.Dir).empty());
    server = std::make_unique<TScoreServerProcess>();
    ASSERT_FALSE(server->Address.empty());
    EXPECT_EQ(RerunFolders(temp.Dir), std::vector<std::string>());
}

namespace
{
// A short whole game the harness plays: the name typed and the start button clicked; from the
// start of the race throttle and fire are held, and later left as well, so the bike rides into
// the wall until the game is over.
constexpr int kHonestFrames = 6000;
const char* const kHonestGame = "455 text Ann\n460 press 13\n500 click 268 174\n805 down 38\n805 down 17\n"
                                "2500 down 37\n";

// Pins this process to two of its processors until Release: the processes it starts meanwhile keep
// the two, as on a machine of two cores, however many the machine running the tests has.
struct TTwoCores
{
    cpu_set_t Saved{};
    bool Pinned = false;
    TTwoCores()
    {
        if (sched_getaffinity(0, sizeof Saved, &Saved) != 0)
            return;
        cpu_set_t two;
        CPU_ZERO(&two);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            if (CPU_ISSET(cpu, &Saved))
                CPU_SET(cpu, &two), ++taken;
        Pinned = taken == 2 && sched_setaffinity(0, sizeof two, &two) == 0;
    }
    void Release()
    {
        if (Pinned)
            sched_setaffinity(0, sizeof Saved, &Saved);
        Pinned = false;
    }
    ~TTwoCores() { Release(); }
};
} // namespace

TEST(ScoreServerReruns, FiftyHostileClientsLeaveAnHonestSubmissionAnsweredWithinTenSeconds)
{
    // Games the harness plays, each from a start of its own, as an honest player's would be.
    constexpr int kHonest = 3;
    std::vector<std::future<TReplayRun>> recording;
    std::vector<std::unique_ptr<TFreshRoot>> roots;
    for (int i = 0; i < kHonest; ++i)
    {
        roots.push_back(std::make_unique<TFreshRoot>("honest"));
        recording.push_back(std::async(std::launch::async,
                                       [&root = *roots.back(), i]
                                       {
                                           return RunReplayProcess({"--root", root.Dir, "--seed",
                                                                    std::to_string(41 + i), "--frames",
                                                                    std::to_string(kHonestFrames),
                                                                    "--save-replay", root.Dir + "/game.dvr"},
                                                                   kHonestGame);
                                       }));
    }
    std::vector<TReplay> games(kHonest);
    for (int i = 0; i < kHonest; ++i)
    {
        const TReplayRun run = recording[static_cast<size_t>(i)].get();
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        std::string error;
        ASSERT_TRUE(ReadReplayFile(roots[static_cast<size_t>(i)]->Dir + "/game.dvr",
                                   games[static_cast<size_t>(i)], error))
            << error;
    }

    TTwoCores cores;
    ASSERT_TRUE(cores.Pinned);
    TScoreServerProcess server;
    cores.Release();
    ASSERT_FALSE(server.Address.empty());

    // Fifty clients of one address, each sending the costliest replay there is, again as soon as
    // it is answered (a little later when the server says it is busy).
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> seeds{1000};
    std::atomic<int> sent{0};
    std::vector<std::thread> hostile;
    for (int i = 0; i < 50; ++i)
        hostile.emplace_back(
            [&]
            {
                while (!stop)
                {
                    const std::string answer = RawExchange(
                        server.Port, ScoreRequest(server.Port, "Evil", 0, PausedReplay("Evil", ++seeds)),
                        60000);
                    ++sent;
                    if (StatusOf(answer) == 503)
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    std::vector<int64_t> times;
    for (const TReplay& game : games)
    {
        const auto start = TClock::now();
        const std::string answer = RawExchange(
            server.Port, ScoreRequest(server.Port, game.Name, game.Score, EncodeReplay(game), "127.0.0.2"),
            30000, "127.0.0.2");
        times.push_back(MsSince(start));
        EXPECT_EQ(StatusOf(answer), 200) << answer;
    }
    std::printf("beside 50 hostile clients (%d submissions): honest verified submissions answered in",
                sent.load());
    for (const int64_t ms : times)
        std::printf(" %lld", static_cast<long long>(ms));
    std::printf(" ms\n");
    EXPECT_LT(*std::max_element(times.begin(), times.end()), 10000);
    // The hostile clients' answers come when their server stops.
    stop = true;
    server.Stop();
    for (std::thread& thread : hostile)
        thread.join();
}
