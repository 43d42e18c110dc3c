// The score server as the game meets it: a real process on a free loopback port.
#include "game/BitTextCoder.h"
#include "game/ScoreClient.h"
#include "game/replay/ReplayFile.h"
#include "platform/MessageBox.h"
#include "server/ScoreRequests.h"
#include "server/ScoreStore.h"
#include "tests/support/RawHttp.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Runs the score server as a separate process and judges it from outside, by its status codes, its
// table page, its log and its store. A submission takes two requests: a version request hands out
// a token, then a POST carries a coded line holding that token, with the replay as its body. Small
// helpers build these steps one by one so that a test can spoil a single part, while other tests
// go through the game's own client or a raw socket. The tests built on a store parameter run on
// both SQLite and PostgreSQL, and each test starts a server of its own, so the rows it counts are
// its own.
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

// Each call is a version request of its own. It draws a new token and counts towards the allowance
// of the calling address on a server that limits tokens.
std::string NewToken(const TScoreServerProcess& server)
{
    return ScoreClient::TokenOf(Get(server, "version&prg=Dravelo"));
}

// The inf parameter for a line as given, padded as the game pads it.
std::string Code(std::string line)
{
    // The zeros land behind "z=", the line's last field, until the length divides by five. A line
    // for Bo with score 10 and a 32-character token is 72 characters long, so it ends in "z=000".
    while (line.size() % 5 != 0)
        line += '0';
    return BitTextCoder::Encode(line);
}

// A query POSTed with a replay as its body, as the game sends a score.
long Post(const TScoreServerProcess& server, const std::string& query, const std::string& replay)
{
    // The answer's text is dropped here; a test that has to know why a score was refused calls
    // HttpStatusPost itself.
    std::string body;
    return HttpStatusPost(server.Address + "/cgi/version.pl?" + query, replay, body);
}

// The code goes into the query as it is, so a test can also pass one that no client would make.
long Submit(const TScoreServerProcess& server, const std::string& code, const std::string& replay)
{
    return Post(server, "hs&prg=Dravelo&inf=" + code, replay);
}

// Counts the table rows that begin with a data cell, over the whole page and not for one table.
int Rows(const std::string& page)
{
    int rows = 0;
    for (size_t at = page.find("<tr><td"); at != std::string::npos; at = page.find("<tr><td", at + 1))
        ++rows;
    return rows;
}

// The tests of what is stored run once on each store.
struct TScoreStores : ::testing::TestWithParam<TStoreKind>
{
    void SetUp() override
    {
        // The game's client code runs inside the test process, where nobody could answer a message
        // box.
        SetMessageBoxesHeadless(true);
        ClearMessageBoxLog();
    }
};

// These servers take a replay's own record of its result: what they test is the exchange, the
// checks of the line and the stores; the re-run has end-to-end tests of its own.
struct TScoreServerFixture : TScoreStores
{
    // The server starts while the fixture is being built, before SetUp. A failed start leaves
    // Address empty, and the fatal check in SetUp then keeps the test's body from running against
    // no server.
    TScoreServerProcess Server{{"--trust-replays"}, GetParam()};
    void SetUp() override
    {
        TScoreStores::SetUp();
        ASSERT_FALSE(Server.Address.empty()) << "the server did not start: " << Server.StartError;
    }
};
// GoogleTest puts this text into the test's name, where only letters, digits and underscores are
// allowed. Without it the two stores would show up as 0 and 1.
std::string StoreName(const ::testing::TestParamInfo<TStoreKind>& info)
{
    return info.param == TStoreKind::Postgres ? "PostgreSQL" : "SQLite";
}
} // namespace

// GoogleTest treats each fixture class as a suite of its own, so the derived fixture does not
// inherit the stores of its base. Without its own line here, its tests would have no store to run
// on.
INSTANTIATE_TEST_SUITE_P(Stores, TScoreServerFixture,
                         ::testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, TScoreStores, ::testing::Values(TStoreKind::Sqlite, TStoreKind::Postgres),
                         StoreName);

TEST_P(TScoreServerFixture, AGameExchangeStoresTheScoreAndTheTablePageShowsItEscaped)
{
    // This token is only looked at and never used; each Exchange below asks for its own.
    const std::string reply = Get(Server, "version&prg=Dravelo");
    EXPECT_EQ(reply.rfind("OK|", 0), 0u) << reply;
    EXPECT_EQ(ScoreClient::TokenOf(reply).size(), 32u) << reply;

    // Covers two conversions at once: the markup characters have to come out escaped, and the
    // single byte E9 of code page 1252 has to come out as the two bytes C3 A9 of UTF-8.
    EXPECT_EQ(ScoreClient::Exchange(Server.Address, "<b>Ann&Co", 1230, "\"hi\" \xE9t\xE9",
                                    RecordedReplay("<b>Ann&Co", 1230))
                  .Result,
              ScoreClient::TSendResult::Sent);
    EXPECT_EQ(ScoreClient::Exchange(Server.Address, "Bo", 2470, "", RecordedReplay("Bo", 2470)).Result,
              ScoreClient::TSendResult::Sent);

    long status = 0;
    const std::string page = Get(Server, "prg=Dravelo&show&type=0", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(Rows(page), 2);
    const size_t bo = page.find("<td>Bo</td><td class=\"n\">2470</td>");
    const size_t ann = page.find("<td>&lt;b&gt;Ann&amp;Co</td><td class=\"n\">1230</td>"
                                 "<td>&quot;hi&quot; \xC3\xA9t\xC3\xA9</td>");
    ASSERT_NE(bo, std::string::npos) << page;
    ASSERT_NE(ann, std::string::npos) << page;
    // Bo was sent second but has 2470 against 1230, so the page has to order by score and not by
    // arrival.
    EXPECT_LT(bo, ann);
    EXPECT_EQ(page.find("<b>"), std::string::npos);

    // Each entry links its replay, which comes back as it was sent.
    const size_t link = page.find("<a href=\"/cgi/version.pl?prg=Dravelo&amp;replay=", bo);
    // The search starts at Bo's row and the link has to come before Ann's, which ties it to Bo's
    // entry.
    ASSERT_LT(link, ann) << page;
    const size_t id = page.find("replay=", link) + 7;
    const std::string query = "prg=Dravelo&replay=" + page.substr(id, page.find('"', id) - id);
    EXPECT_EQ(Get(Server, query, &status), RecordedReplay("Bo", 2470));
    EXPECT_EQ(status, 200);
    // A well-formed id that no entry has is "not found", not a bad request.
    Get(Server, "prg=Dravelo&replay=999999", &status);
    EXPECT_EQ(status, 404);
}

// Keeps two rules apart. A line that fails its own checks leaves its token usable, which is why
// one token can serve the whole first list. Once the line is good, the token is spent even if the
// replay is then refused, so the second list needs a new token for each case.
TEST_P(TScoreServerFixture, MalformedOrReplayedSubmissionsAreRefusedAndChangeNothing)
{
    const std::string token = NewToken(Server);
    ASSERT_EQ(token.size(), 32u);
    // With Ann, 1230 and a 32-character token this line is exactly 75 characters long, so Code
    // adds no padding to it. The padding cases below build on that: with "0001" added it has 79
    // characters, Code appends one more zero, and the field reads "z=00010".
    const std::string good = "type=0|name=Ann|score=1230|key=D|p=" + token + "|add=|z=";
    const std::string replay = RecordedReplay("Ann", 1230);
    struct TCase
    {
        const char* What;
        std::string Query;
    };
    // The spoiled line is still coded correctly, so decoding succeeds and the check of the fields
    // is what has to refuse it.
    auto bad = [](const std::string& line) { return "hs&prg=Dravelo&inf=" + Code(line); };
    // All that follows the name in the good line. The cases about the name change nothing else,
    // and the missing field case leaves the name out altogether.
    const std::string fields = "|score=1230|key=D|p=" + token + "|add=|z=";
    // Each case departs from the good line or query in one respect. For the score, 10000010 is a
    // multiple of ten like the scores stored in these tests, so only its size is wrong, while 1231
    // is wrong by its last digit. The long name and the long text have 13 characters each. The
    // byte 81 has no character in code page 1252, though its neighbour 80 has one.
    const TCase cases[] = {
        {"forged token", bad("type=0|name=Ann|score=1230|key=D|p=" + std::string(32, 'a') + "|add=|z=")},
        {"duplicated field", bad("type=0|name=Ann|score=1230|score=1230|key=D|p=" + token + "|add=|z=")},
        {"missing field", bad("type=0" + fields)},
        {"fields out of order", bad("type=0|name=Ann|key=D|score=1230|p=" + token + "|add=|z=")},
        {"unknown field", bad("type=0|name=Ann|score=1230|key=D|x=1|p=" + token + "|add=|z=")},
        {"field without value", bad("type=0|name=Ann|score=1230|key|p=" + token + "|add=|z=")},
        {"z not zeros", bad("type=0|name=Ann|score=1230|key=D|p=" + token + "|add=|z=1")},
        {"over-long name", bad("type=0|name=Abcdefghijklm" + fields)},
        {"empty name", bad("type=0|name=" + fields)},
        {"over-long text", bad("type=0|name=Ann|score=1230|key=D|p=" + token + "|add=abcdefghijklm|z=")},
        {"control character", bad("type=0|name=A\tn" + fields)},
        {"byte the code page leaves out", bad("type=0|name=A\x81n" + fields)},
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
    // Each with the replay of the good line, so that the line is what is refused.
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Post(Server, c.Query, replay), 400);
    }
    long status = 0;
    // The line is good, but a GET has no body to carry the replay. This comes before the accepted
    // submission, so it also shows that such a request does not spend the token.
    Get(Server, "hs&prg=Dravelo&inf=" + Code(good), &status);
    EXPECT_EQ(status, 400) << "a score without its replay";
    EXPECT_EQ(Rows(TablePage(Server)), 0);

    // None of that used the token up; the good line does, once.
    EXPECT_EQ(Submit(Server, Code(good), replay), 200);
    EXPECT_EQ(Submit(Server, Code(good), replay), 400);
    EXPECT_EQ(Rows(TablePage(Server)), 1);

    // A good line with a replay that is not its own, or none, is refused and spends its token
    // all the same: its own replay cannot follow on it.
    std::string truncated = replay.substr(0, replay.size() - 3);
    const struct
    {
        const char* What;
        std::string Body;
    } replays[] = {
        {"no replay", ""},
        {"another name's", RecordedReplay("Bo", 1230)},
        {"another score's", RecordedReplay("Ann", 1240)},
        {"truncated", truncated},
        {"not a replay", std::string(200, 'x')},
    };
    for (const auto& c : replays)
    {
        SCOPED_TRACE(c.What);
        // The line is built once and posted twice, so both requests carry the same token. The
        // second brings the matching replay and would be taken if the first had left the token
        // unspent.
        const std::string line = "type=0|name=Cy|score=1230|key=D|p=" + NewToken(Server) + "|add=|z=";
        EXPECT_EQ(Submit(Server, Code(line), c.Body), 400);
        EXPECT_EQ(Submit(Server, Code(line), RecordedReplay("Cy", 1230)), 400);
    }
    EXPECT_EQ(Rows(TablePage(Server)), 1);
}

TEST_P(TScoreServerFixture, APracticeGameIsRefusedForTheTableAndSaysWhy)
{
    // The same game started from level 3: a real game, and a good line for it, but no table entry.
    TReplay practice;
    std::string error;
    ASSERT_TRUE(DecodeReplay(RecordedReplay("Ann", 1230), practice, error)) << error;
    // Only the start level changes. Name and score still match the line, so nothing but the
    // practice start can be the reason for the refusal.
    practice.StartLevel = 3;
    const std::string line = "type=0|name=Ann|score=1230|key=D|p=" + NewToken(Server) + "|add=|z=";
    std::string body;
    EXPECT_EQ(HttpStatusPost(Server.Address + "/cgi/version.pl?hs&prg=Dravelo&inf=" + Code(line),
                             EncodeReplay(practice), body),
              400);
    // The status alone would not do, as many other faults answer 400 too; the text shows which
    // check refused the game.
    EXPECT_EQ(body, "ERROR|a practice game does not enter the table|");
    EXPECT_EQ(Rows(TablePage(Server)), 0);

    // From level 1 it is taken.
    const std::string again = "type=0|name=Ann|score=1230|key=D|p=" + NewToken(Server) + "|add=|z=";
    // A new token is needed, because a good line whose replay is refused has already spent its
    // own.
    EXPECT_EQ(Submit(Server, Code(again), RecordedReplay("Ann", 1230)), 200);
    EXPECT_EQ(Rows(TablePage(Server)), 1);
}

// The server knows a run again by its random start state and not by the name or by the whole
// replay. Anyone can download a replay from the page, so a copy under another name has to be
// caught by something its sender cannot change unnoticed.
TEST_P(TScoreServerFixture, APublishedReplayIsNotAcceptedAgainUnderAnyName)
{
    ASSERT_EQ(Submit(Server, Code("type=0|name=Ann|score=1230|key=D|p=" + NewToken(Server) + "|add=|z="),
                     RecordedReplay("Ann", 1230)),
              200);
    // What anyone can download from the table page.
    const std::string page = TablePage(Server);
    const size_t id = page.find("replay=") + 7;
    // When nothing is found, find returns the largest size_t, and adding 7 wraps round to 6.
    // Comparing with npos + 7 wraps in the same way, so a missing link is still noticed; comparing
    // with npos would not notice it.
    ASSERT_NE(id, std::string::npos + 7) << page;
    const std::string published =
        Get(Server, "prg=Dravelo&replay=" + page.substr(id, page.find('"', id) - id));
    TReplay leader;
    std::string error;
    ASSERT_TRUE(DecodeReplay(published, leader, error)) << error;

    // Applies one change to a copy, so each case starts again from the untouched published replay.
    auto changed = [&](auto change)
    {
        TReplay copy = leader;
        change(copy);
        return copy;
    };
    // Two groups. The first three cases keep the published start state and have to be refused as
    // sent before. The last three replace it to look like a new run, but with values the game does
    // not produce, and have to be refused for the state itself.
    const struct
    {
        const char* What;
        TReplay Replay;
    } cases[] = {
        {"the same again", leader},
        {"renamed", changed([](TReplay& r) { r.Name = "Bo"; })},
        {"renamed, with inputs added", changed(
                                           [](TReplay& r)
                                           {
                                               r.Name = "Bo";
                                               // The added input makes the replay's bytes differ
                                               // while its start stays the same, so comparing whole
                                               // replays would miss this copy.
                                               r.Inputs.push_back({0, {TMessageKind::KeyDown, 40, 0, 0}});
                                           })},
        {"a start of all zeros", changed(
                                     [](TReplay& r) {
                                         r.Name = "Cy", r.RandomState = {0, 0, 0, 0};
                                     })},
        {"a start the game never makes", changed(
                                             [](TReplay& r) {
                                                 r.Name = "Cy", r.RandomState = {1, 0, 0, 0};
                                             })},
        {"a start of all ones", changed(
                                    [](TReplay& r) {
                                        r.Name = "Cy", r.RandomState = {~0u, ~0u, ~0u, ~0u};
                                    })},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        // The line takes the name from the changed replay and a token of its own, so line, replay
        // and token agree and only the start state is left to object to.
        const std::string line =
            "type=0|name=" + c.Replay.Name + "|score=1230|key=D|p=" + NewToken(Server) + "|add=|z=";
        std::string body;
        EXPECT_EQ(HttpStatusPost(Server.Address + "/cgi/version.pl?hs&prg=Dravelo&inf=" + Code(line),
                                 EncodeReplay(c.Replay), body),
                  400);
        // Picks the expected word by group: a replay that still has the leader's state must be
        // called "sent before", any other must be refused with a text that mentions the state.
        EXPECT_NE(body.find(c.Replay.RandomState == leader.RandomState ? "sent before" : "state"),
                  std::string::npos)
            << body;
    }
    EXPECT_EQ(Rows(TablePage(Server)), 1);
}

// Covers characters that code page 1252 places differently from Unicode, and names that hold the
// line's own separators. For the latter, the server has to find the real fields by their place in
// the line, as the separators alone do not settle it.
TEST_P(TScoreServerFixture, EveryNameTheGameCanSendIsStoredAndShownInUtf8)
{
    // The game types code page 1252. This game turns "|" and "=" into "/" and "-"; a client
    // that joins its fields unchanged sends them as they are, and the line is still read one
    // way only.
    struct TCase
    {
        bool Unchanged; // sent as a raw line, not through the game's client
        std::string Name;
        std::string AddText;
        const char* Shown;
        const char* ShownText;
    };
    // The sixth case shows the difficulty. Its score is 60, so the line begins
    // "type=0|name=|score=10|score=60|key=D", and it must be read as the name "|score=10" with 60
    // points, not as an empty name with 10. The first two cases hold bytes such as 80, which is
    // the euro sign in this code page, and A0, a space that must not be trimmed or turned into a
    // plain one.
    const TCase cases[] = {
        {false, "\x80\x8A\x8C\x9C\x9F", "\x85\x99", "\u20AC\u0160\u0152\u0153\u0178", "\u2026\u2122"},
        {false, "\xFF\xA0!", "", "\u00FF\u00A0!", ""},
        {false, "a|b=c", "|z=0", "a/b-c", "/z-0"},
        {true, "a|b", "c|d", "a|b", "c|d"},
        {true, "x=y", "=", "x=y", "="},
        {true, "|score=10", "|z=0", "|score=10", "|z=0"},
        {true, "name=Bo|p=", "Ann|add=", "name=Bo|p=", "Ann|add="},
        {true, "|", "|z=", "|", "|z="},
    };
    // Each case has a score of its own, so the row looked for on the page can only be the one just
    // sent.
    int32_t score = 10;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The game's client would replace the separators before sending, so a raw name has to go
        // in a line built by hand.
        if (c.Unchanged)
            EXPECT_EQ(Submit(Server,
                             Code("type=0|name=" + c.Name + "|score=" + std::to_string(score) +
                                  "|key=D|p=" + NewToken(Server) + "|add=" + c.AddText + "|z="),
                             RecordedReplay(c.Name, score)),
                      200);
        else
            EXPECT_EQ(
                ScoreClient::Exchange(Server.Address, c.Name, score, c.AddText, RecordedReplay(c.Name, score))
                    .Result,
                ScoreClient::TSendResult::Sent);
        const std::string page = TablePage(Server);
        // The expected texts are UTF-8 and go through the same escaping as the page. The score
        // cell between them ties the name and the text to one row.
        const std::string row = "<td>" + ScoreRules::HtmlText(c.Shown) + "</td><td class=\"n\">" +
                                std::to_string(score) + "</td><td>" + ScoreRules::HtmlText(c.ShownText) +
                                "</td>";
        EXPECT_NE(page.find(row), std::string::npos) << page;
        score += 10;
    }
    // All the cases share one server, so the final count shows that none replaced another or was
    // stored twice.
    EXPECT_EQ(Rows(TablePage(Server)), static_cast<int>(std::size(cases)));
}

TEST_P(TScoreStores, ATokenExpires)
{
    TScoreServerProcess server({"--token-life", "1", "--trust-replays"}, GetParam());
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    const std::string token = NewToken(server);
    // The wait is more than twice the one-second life, so the token is clearly past it and the
    // result does not hang on exact timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Line and replay are good in all other respects, which leaves the token's age as the reason
    // for the refusal.
    EXPECT_EQ(Submit(server, Code("type=0|name=Ann|score=10|key=D|p=" + token + "|add=|z="),
                     RecordedReplay("Ann", 10)),
              400);
    EXPECT_EQ(Rows(TablePage(server)), 0);
}

// Eight clients with 125 submissions each make 1000. The count is checked three times: in the
// answers the clients got, on the page, which stops at a hundred rows, and in the store itself
// after the server has ended.
TEST_P(TScoreStores, AThousandSubmissionsFromConcurrentClientsAreAllStored)
{
    TScoreServerProcess server({"--trust-replays"}, GetParam());
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    constexpr int kClients = 8;
    constexpr int kEach = 125;
    // Raised by all the client threads, so it has to be atomic; it is read only after they have
    // been joined.
    std::atomic<int> accepted = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(
            [&, client]
            {
                for (int i = 0; i < kEach; ++i)
                {
                    const std::string token = NewToken(server);
                    const std::string name = "c" + std::to_string(client) + "n" + std::to_string(i);
                    // Gives every submission its own score, from 0 for client 0's first to 9990
                    // for client 7's last: 10 * (7 * 125 + 124). That last one, named c7n124, has
                    // to be on the page as the best.
                    const int32_t score = 10 * (client * kEach + i);
                    if (Submit(server,
                               Code("type=0|name=" + name + "|score=" + std::to_string(score) +
                                    "|key=D|p=" + token + "|add=|z="),
                               RecordedReplay(name, score)) == 200)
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
    EXPECT_NE(page.find("<td>c7n124</td><td class=\"n\">9990</td>"), std::string::npos);
    // The server is stopped before the test opens the store, and a clean stop gives exit code 0.
    EXPECT_EQ(server.Stop(), 0);

    // Asks for up to 2000, twice the number expected, so the limit cannot hide surplus entries.
    EXPECT_EQ(OpenScoreStore(server.DbPath)->TopScores(2000).size(), static_cast<size_t>(kClients * kEach));
}

// A token is handed out only once it is stored: a server killed in the middle of a crowd of
// version requests leaves every token it answered usable, once, on its store.
TEST_P(TScoreStores, TokensAnsweredToManyClientsAtOnceOutliveAKilledServerAndAreEachUsableOnce)
{
    // The limit is given as 0 because all the clients share one address and together need 500
    // tokens and more within seconds.
    TScoreServerProcess server({"--tokens-per-minute", "0"}, GetParam());
    ASSERT_FALSE(server.Address.empty()) << server.StartError;
    constexpr int kClients = 32;
    std::atomic<bool> killed = false;
    std::atomic<int> answeredBeforeKill = 0;
    // Each thread appends only to its own list, and the outer vector has its full size before the
    // threads start, so no lock is needed. The lists are read after the join.
    std::vector<std::vector<std::string>> answered(kClients);
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back(
            [&, client]
            {
                while (!killed)
                {
                    long status = 0;
                    const std::string body = Get(server, "version&prg=Dravelo", &status);
                    // A token that reached a client counts even if the kill came in the meantime,
                    // because an answer that arrived is a promise the store has to keep. The
                    // counter below takes only those known to come before the kill, since it
                    // decides when to kill.
                    if (status == 200)
                        answered[client].push_back(ScoreClient::TokenOf(body));
                    if (status == 200 && !killed)
                        ++answeredBeforeKill;
                }
            });
    // Killed while tokens are being asked for, written and answered.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until 500 tokens have been answered, so that the kill falls into a steady crowd, but
    // for no more than 20 seconds, so a stuck server fails the test and does not hang it.
    while (answeredBeforeKill < 500 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // SIGKILL cannot be caught, so the server gets no chance to write out what it still holds. The
    // flag is set only afterwards, to keep the clients asking while the signal lands. The expected
    // code is 128 plus the signal's number, 137.
    EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
    killed = true;
    for (std::thread& client : clients)
        client.join();
    ASSERT_GE(answeredBeforeKill, 500);

    std::set<std::string> tokens;
    size_t count = 0;
    for (const std::vector<std::string>& each : answered)
        for (const std::string& token : each)
        {
            EXPECT_EQ(token.size(), 32u);
            tokens.insert(token);
            ++count;
        }
    // A set keeps one copy of equal tokens, so it would be smaller than the count if two clients
    // had been given the same one.
    EXPECT_EQ(tokens.size(), count) << "a token handed out twice";
    const std::unique_ptr<TScoreStore> store = OpenScoreStore(server.DbPath);
    // The store is given the current wall clock time in milliseconds, so the tokens are judged by
    // their real age.
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    size_t usable = 0;
    for (const std::string& token : tokens)
    {
        // A successful use adds 1 and a failed one 0. The second try follows at once with the same
        // time, so only the first use can be what makes it fail.
        usable += store->UseToken(token, now);
        EXPECT_FALSE(store->UseToken(token, now)) << token;
    }
    EXPECT_EQ(usable, count) << "tokens answered but not stored";
}

// Whether the signal comes too early is a matter of timing, so the start and stop are repeated 20
// times, with SIGTERM on even runs and SIGINT on odd ones. Exit code 0 shows that the server
// handled the signal and was not simply ended by it.
TEST(ScoreServer, AStopSignalStraightAfterStartEndsTheServerCleanly)
{
    // The signal may come before the listener runs; it must not be lost. Ctrl+C (SIGINT) stops
    // it as SIGTERM does.
    for (int run = 0; run < 20; ++run)
    {
        TScoreServerProcess server;
        ASSERT_FALSE(server.Address.empty());
        ASSERT_EQ(server.Stop(run % 2 ? SIGINT : SIGTERM), 0) << "run " << run;
    }
}

TEST(ScoreServer, EachClientAddressHasItsOwnQuotaOfTokensAndOfScores)
{
    TScoreServerProcess server({"--tokens-per-minute", "3", "--scores-per-minute", "2", "--trust-replays"});
    ASSERT_FALSE(server.Address.empty());
    // Every 127.x.y.z address is this machine's: two clients of their own.
    auto ask = [&](const std::string& query, const char* from, const std::string& replay = {})
    {
        // The request is written by hand because the test has to choose the address it comes from.
        // An empty replay makes it a GET, any other a POST, and Content-Length is given in both
        // cases.
        const std::string head = (replay.empty() ? "GET" : "POST") + std::string(" /cgi/version.pl?") +
                                 query + " HTTP/1.1\r\nContent-Length: " + std::to_string(replay.size()) +
                                 "\r\n\r\n";
        const std::string answer = RawExchange(server.Port, head + replay, 5000, from);
        // The body begins after the blank line that ends the head; the 4 is the length of that
        // separator.
        return std::pair(StatusOf(answer), answer.substr(answer.find("\r\n\r\n") + 4));
    };
    // The limit is three, so three requests pass and the fourth, sent within the same minute, is
    // refused with 429.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ask("version&prg=Dravelo", "127.0.0.1").first, 200);
    EXPECT_EQ(ask("version&prg=Dravelo", "127.0.0.1").first, 429);

    std::vector<std::string> tokens;
    // The first address has nothing left by now, yet the second still gets its full three. These
    // tokens are used below, so this loop also supplies the score part of the test.
    for (int i = 0; i < 3; ++i)
    {
        const auto [status, body] = ask("version&prg=Dravelo", "127.0.0.2");
        EXPECT_EQ(status, 200);
        tokens.push_back(ScoreClient::TokenOf(body));
    }
    auto submit = [&](const std::string& token)
    {
        return ask("hs&prg=Dravelo&inf=" + Code("type=0|name=Ann|score=10|key=D|p=" + token + "|add=|z="),
                   "127.0.0.2", RecordedReplay("Ann", 10))
            .first;
    };
    EXPECT_EQ(submit(tokens[0]), 200);
    EXPECT_EQ(submit("0123456789abcdef0123456789abcdef"), 400); // refused, and counted
    // The limit of two scores is used up by one accepted and one refused submission. This token is
    // good and unused, so the 429 comes from the quota and not from the token.
    EXPECT_EQ(submit(tokens[1]), 429);
    // The other address's quota of scores is untouched; the table is not limited.
    EXPECT_EQ(ask("hs&prg=Dravelo&inf=" + Code("type=0|name=Bo|score=10|key=D|p=" + tokens[2] + "|add=|z="),
                  "127.0.0.3", RecordedReplay("Bo", 10))
                  .first,
              200);
    // One row for Ann and one for Bo; the forged and the limited submission left none.
    EXPECT_EQ(Rows(TablePage(server)), 2);
}

// Two servers on one store, as behind nginx: a client has one allowance between them, whichever
// it asks, and the one that refuses answers and logs as a server on its own does.
TEST_P(TScoreStores, TwoServersSharingTheStoreGiveAClientOneAllowanceBetweenThem)
{
    const std::vector<std::string> limits = {"--tokens-per-minute", "3", "--scores-per-minute", "2",
                                             "--trust-replays"};
    TScoreServerProcess first(limits, GetParam(), true);
    ASSERT_FALSE(first.Address.empty()) << first.StartError;
    // Built from the first server, so that both work on the same store, and given the same limits.
    TScoreServerProcess second(first, limits);
    ASSERT_FALSE(second.Address.empty()) << second.StartError;
    auto ask = [](const TScoreServerProcess& server, const std::string& query, const char* from,
                  const std::string& replay = {})
    {
        const std::string head = (replay.empty() ? "GET" : "POST") + std::string(" /cgi/version.pl?") +
                                 query + " HTTP/1.1\r\nContent-Length: " + std::to_string(replay.size()) +
                                 "\r\n\r\n";
        const std::string answer = RawExchange(server.Port, head + replay, 10000, from);
        return std::pair(StatusOf(answer), answer.substr(answer.find("\r\n\r\n") + 4));
    };
    const auto version = [&](const TScoreServerProcess& server, const char* from)
    { return ask(server, "version&prg=Dravelo", from); };
    // The allowance of three is spent as one request on the first server and two on the second.
    // The first has answered only once when it refuses the fourth request, so a server that
    // counted only its own requests would still have let it pass.
    EXPECT_EQ(version(first, "127.0.0.1").first, 200);
    EXPECT_EQ(version(second, "127.0.0.1").first, 200);
    EXPECT_EQ(version(second, "127.0.0.1").first, 200);
    EXPECT_EQ(version(first, "127.0.0.1"), std::pair(429, std::string("ERROR|too many requests|")));
    EXPECT_EQ(version(second, "127.0.0.1").first, 429);

    std::vector<std::string> tokens;
    // The tokens are drawn from a third address, as the first has no allowance left. Three is
    // exactly what that address may have, and they come from both servers in turn.
    for (const TScoreServerProcess* server : {&first, &second, &first})
        tokens.push_back(ScoreClient::TokenOf(version(*server, "127.0.0.3").second));
    auto submit = [&](const TScoreServerProcess& server, const std::string& token)
    {
        return ask(server,
                   "hs&prg=Dravelo&inf=" + Code("type=0|name=Ann|score=10|key=D|p=" + token + "|add=|z="),
                   "127.0.0.2", RecordedReplay("Ann", 10))
            .first;
    };
    // Each token is spent on the server that did not hand it out, so the tokens have to be shared
    // through the store as well. The two allowed scores both go to the second server, yet the
    // first refuses the next one too.
    EXPECT_EQ(submit(second, tokens[0]), 200);
    EXPECT_EQ(submit(second, "0123456789abcdef0123456789abcdef"), 400); // refused, and counted
    EXPECT_EQ(submit(first, tokens[1]), 429);
    EXPECT_EQ(submit(second, tokens[2]), 429);
    EXPECT_EQ(Rows(TablePage(first)), 1);
    // The first server refused one request for a token and one score itself. The refusals made by
    // the second are not in its log, so both lines say refusals=1.
    const std::string log = first.Log();
    EXPECT_NE(log.find("dravelo-scored: rate-limited client=127.0.0.1 asked=tokens refusals=1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("dravelo-scored: rate-limited client=127.0.0.2 asked=scores refusals=1\n"),
              std::string::npos)
        << log;
}

TEST(ScoreServer, BehindAProxyTheRealAddressHeaderNamesTheClient)
{
    TScoreServerProcess server({"--tokens-per-minute", "1", "--behind-proxy"});
    ASSERT_FALSE(server.Address.empty());
    // All these connections come from the same machine, so only the header can tell the clients
    // apart. With a limit of one token, a second request counted to the same client shows as 429.
    auto version = [&](const std::string& realIp)
    {
        return StatusOf(RawExchange(
            server.Port,
            "GET /cgi/version.pl?version&prg=Dravelo HTTP/1.1\r\nX-Real-IP: " + realIp + "\r\n\r\n"));
    };
    struct TCase
    {
        const char* RealIp;
        int Status;
    };
    // The order matters, as a 429 depends on an earlier case having used the allowance. IPv4
    // addresses count singly. IPv6 addresses count by their first 64 bits: 2001:db8:1:2::1 and
    // 2001:db8:1:2:ffff::9 share those and so share one allowance, while 2001:db8:1:3::1 differs
    // in the fourth group and has its own.
    const TCase cases[] = {
        {"203.0.113.7", 200},     {"203.0.113.7", 429},          {"203.0.113.8", 200},
        {"2001:db8:1:2::1", 200}, {"2001:db8:1:2:ffff::9", 429}, // the same /64
        {"2001:db8:1:3::1", 200},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.RealIp);
        EXPECT_EQ(version(c.RealIp), c.Status);
    }
}

TEST(ScoreServer, ListensOnlyOnTheAddressItIsBoundTo)
{
    TScoreServerProcess server({"--bind", "127.0.0.2"});
    // The search is held to position 0, so the address has to begin with this text; the port after
    // it is whichever was free.
    ASSERT_EQ(server.Address.rfind("http://127.0.0.2:", 0), 0u) << server.Address;
    long status = 0;
    Get(server, "version&prg=Dravelo", &status);
    EXPECT_EQ(status, 200);
    // Tries the same port away from the bound address. A server listening on all addresses would
    // accept this connection.
    const int elsewhere = ConnectLoopback(server.Port);
    EXPECT_LT(elsewhere, 0);
    if (elsewhere >= 0)
        close(elsewhere);

    // A host name, an address with a part above 255 and an empty text. None may be looked up or
    // taken to mean every address; the server has to give up with exit code 1 and report no
    // address.
    for (const char* bad : {"example.org", "127.0.0.256", ""})
    {
        SCOPED_TRACE(bad);
        TScoreServerProcess refused({"--bind", bad});
        EXPECT_TRUE(refused.Address.empty());
        EXPECT_EQ(refused.Stop(), 1);
    }
}
