// The score server as the game meets it: a real process on a free loopback port.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "platform/MessageBox.h"
#include "tests/support/ScoreServerProcess.h"
#include "tools/scored/ScoreStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Returns the body whatever the status was, so a test can look at a refusal too; status is written
// only when the caller passes a pointer.
std::string Get(const TScoreServerProcess& server, const std::string& query, long* status = nullptr)
{
    std::string body;
    const long code = HttpStatusGet(server.Address + "/cgi/version.pl?" + query, body);
    if (status)
        *status = code;
    return body;
}

std::string TablePage(const TScoreServerProcess& server)
{
    return Get(server, "prg=Dravelo&show&type=0");
}

// Asks for a token as the game does. A token is good for one accepted score, so a test needs a new
// one for each submission it wants stored.
std::string NewToken(const TScoreServerProcess& server)
{
    return ScoreClient::TokenOf(Get(server, "version&prg=Dravelo"));
}

// The inf parameter for a line as given, padded as the game pads it.
std::string Code(std::string line)
{
    // The zeros land behind "z=", the last field. A line of 73 characters gets two of them, one of
    // 75 gets none.
    while (line.size() % 5 != 0)
        line += '0';
    return BitTextCoder::Encode(line);
}

// Sends a code that is already encoded and gives back only the HTTP status: 200 for stored, 400
// for refused.
long Submit(const TScoreServerProcess& server, const std::string& code)
{
    long status = 0;
    Get(server, "hs&prg=Dravelo&inf=" + code, &status);
    return status;
}

int Rows(const std::string& page)
{
    // Counts the rows that open with a td cell; a heading row made of th cells would not match.
    int rows = 0;
    for (size_t at = page.find("<tr><td"); at != std::string::npos; at = page.find("<tr><td", at + 1))
        ++rows;
    return rows;
}

struct TScoreServerFixture : ::testing::Test
{
    TScoreServerProcess Server;
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test talks to an
        // empty address.
        ASSERT_FALSE(Server.Address.empty()) << "the server did not start";
        SetMessageBoxesHeadless(true);
        ClearMessageBoxLog();
    }
};
} // namespace

TEST_F(TScoreServerFixture, AGameExchangeStoresTheScoreAndTheTablePageShowsItEscaped)
{
    const std::string reply = Get(Server, "version&prg=Dravelo");
    EXPECT_EQ(reply.rfind("OK|", 0), 0u) << reply;
    EXPECT_EQ(ScoreClient::TokenOf(reply).size(), 32u) << reply;

    // The name has markup and the text has quotes and code-page-1252 bytes, to show that the page
    // both escapes and converts: E9 comes out as C3 A9.
    ScoreClient::SendScore(Server.Address, "<b>Ann&Co", 1230, "\"hi\" \xE9t\xE9");
    ScoreClient::SendScore(Server.Address, "Bo", 2470, "");
    // SetUp emptied this log, so a box shown by either of the two submissions would be found here.
    EXPECT_TRUE(MessageBoxLog().empty());

    long status = 0;
    const std::string page = Get(Server, "prg=Dravelo&show&type=0", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Rows(page), 2);
    const size_t bo = page.find("<td>Bo</td><td class=\"n\">2470</td>");
    const size_t ann = page.find("<td>&lt;b&gt;Ann&amp;Co</td><td class=\"n\">1230</td>"
                                 "<td>&quot;hi&quot; \xC3\xA9t\xC3\xA9</td>");
    ASSERT_NE(bo, std::string::npos) << page;
    ASSERT_NE(ann, std::string::npos) << page;
    // Bo was sent last but has the higher score, so the page is sorted by score and not by
    // arrival.
    EXPECT_LT(bo, ann);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST_F(TScoreServerFixture, MalformedOrReplayedSubmissionsAreRefusedAndChangeNothing)
{
    const std::string token = NewToken(Server);
    ASSERT_EQ(token.size(), 32u);
    // Exactly 75 characters with a token of 32, so Code adds no padding to it. The cases below
    // count on that.
    const std::string good = "type=0|name=Ann|score=1230|key=D|p=" + token + "|add=|z=";
    struct TCase
    {
        const char* What;
        std::string Query;
    };
    auto bad = [](const std::string& line) { return "hs&prg=Dravelo&inf=" + Code(line); };
    // The valid remainder of a line, with a real token, so that only the part put in front of it
    // can be the reason for a refusal.
    const std::string fields = "|score=1230|key=D|p=" + token + "|add=|z=";
    // Each case breaks one rule. Adding "0001" makes 79 characters, Code fills up to 80, and the
    // padding then holds a 1. The score 1231 is no multiple of ten, while 10000010 is one but lies
    // too high. The bad alphabet case swaps four characters in the middle and keeps the length.
    const TCase cases[] = {
        {"forged token", bad("type=0|name=Ann|score=1230|key=D|p=" + std::string(32, 'a') + "|add=|z=")},
        {"duplicated field", bad("type=0|name=Ann|name=Bo" + fields)},
        {"missing field", bad("type=0" + fields)},
        {"unknown field", bad("type=0|name=Ann|x=1" + fields)},
        {"field without value", bad("type=0|name=Ann|x" + fields)},
        {"over-long name", bad("type=0|name=Abcdefghijklm" + fields)},
        {"empty name", bad("type=0|name=" + fields)},
        {"over-long text", bad("type=0|name=Ann|score=1230|key=D|p=" + token + "|add=abcdefghijklm|z=")},
        {"control character", bad("type=0|name=A\tn" + fields)},
        {"non-numeric score", bad("type=0|name=Ann|score=12a0|key=D|p=" + token + "|add=|z=")},
        {"negative score", bad("type=0|name=Ann|score=-10|key=D|p=" + token + "|add=|z=")},
        {"unreachable score", bad("type=0|name=Ann|score=1231|key=D|p=" + token + "|add=|z=")},
        {"score too high", bad("type=0|name=Ann|score=10000010|key=D|p=" + token + "|add=|z=")},
        {"wrong key", bad("type=0|name=Ann|score=1230|key=X|p=" + token + "|add=|z=")},
        {"wrong padding", bad(good + "0001")},
        {"leading zero byte", "hs&prg=Dravelo&inf=" + BitTextCoder::Encode(good + "0")},
        {"not the alphabet",
         "hs&prg=Dravelo&inf=" + Code(good).substr(0, 8) + "a0I1" + Code(good).substr(12)},
        {"over-long code", "hs&prg=Dravelo&inf=" + std::string(800, 'K')},
        {"empty code", "hs&prg=Dravelo&inf="},
        {"two codes", "hs&prg=Dravelo&inf=" + Code(good) + "&inf=" + Code(good)},
        {"no code", "hs&prg=Dravelo"},
        {"other program", "hs&prg=Other&inf=" + Code(good)},
        {"extra parameter", "hs&prg=Dravelo&x=1&inf=" + Code(good)},
        {"no query", ""},
        {"broken escape", "version&prg=Drav%e"},
        {"version without program", "version"},
        {"table of another type", "prg=Dravelo&show&type=1"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        long status = 0;
        Get(Server, c.Query, &status);
        EXPECT_EQ(status, 400);
    }
    // Checked over all cases together: a refusal must not leave a row behind.
    EXPECT_EQ(Rows(TablePage(Server)), 0);

    // None of that used the token up; the good line does, once.
    EXPECT_EQ(Submit(Server, Code(good)), 200);
    // The same code again: its token was spent by the submission above.
    EXPECT_EQ(Submit(Server, Code(good)), 400);
    EXPECT_EQ(Rows(TablePage(Server)), 1);
}

TEST(ScoreServer, ATokenExpires)
{
    TScoreServerProcess server({"--token-life", "1"});
    ASSERT_FALSE(server.Address.empty());
    const std::string token = NewToken(server);
    // Outlasts the token life of 1 given at the start. The line is otherwise valid, so its age is
    // the only ground for refusal.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(Submit(server, Code("type=0|name=Ann|score=10|key=D|p=" + token + "|add=|z=")), 400);
    EXPECT_EQ(Rows(TablePage(server)), 0);
}

TEST(ScoreServer, AThousandSubmissionsFromConcurrentClientsAreAllStored)
{
    TScoreServerProcess server;
    ASSERT_FALSE(server.Address.empty());
    constexpr int kClients = 8;
    constexpr int kEach = 125;
    // Raised by eight threads at once, so a plain int would be a data race.
    std::atomic<int> accepted = 0;
    std::vector<std::thread> clients;
    // The lambda copies client, because the loop goes on changing it while the threads run. The
    // rest is taken by reference, which holds since all threads are joined before these variables
    // go away.
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(
            [&, client]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    const std::string token = NewToken(server);
                    const std::string name = "c" + std::to_string(client) + "n" + std::to_string(i);
                    // Gives each submission a score of its own, from 0 to 9990 in steps of ten,
                    // the multiples the server takes. Client 7 with i at 124 gets 10 * (7 * 125 +
                    // 124) = 9990.
                    const int32_t score = 10 * (client * kEach + i);
                    if (Submit(server, Code("type=0|name=" + name + "|score=" + std::to_string(score) +
                                            "|key=D|p=" + token + "|add=|z=")) == 200)
                        ++accepted;
                }
            });
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(accepted, kClients * kEach);
    // Still up, and the table shows the best hundred.
    EXPECT_EQ(NewToken(server).size(), 32u);
    const std::string page = TablePage(server);
    EXPECT_EQ(Rows(page), 100);
    // The highest score of the run, so it must be among the hundred rows shown.
    EXPECT_NE(page.find("<td>c7n124</td><td class=\"n\">9990</td>"), std::string::npos);
    // The server must be gone before its database is opened below, and an exit code of 0 shows
    // that it ended in order.
    EXPECT_EQ(server.Stop(), 0);

    TScoreStore store(server.DbPath);
    // The page stops at a hundred rows, so the store itself is counted. The limit of 2000 lies
    // above the expected 1000, so surplus rows would show as well as missing ones.
    EXPECT_EQ(store.TopScores(2000).size(), static_cast<size_t>(kClients * kEach));
}

TEST(ScoreServer, AStopSignalStraightAfterStartEndsTheServerCleanly)
{
    // The signal may come before the listener runs; it must not be lost.
    for (int run = 0; run < 20; ++run)
    {
        // A new process each time: the moment at which the signal arrives varies, and one run
        // could miss the early one.
        TScoreServerProcess server;
        ASSERT_FALSE(server.Address.empty());
        ASSERT_EQ(server.Stop(), 0) << "run " << run;
    }
}
