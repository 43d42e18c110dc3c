/*
 * Checks the score client, from its text functions up to requests over real loopback sockets. The
 * text tests cover the token in a reply, the padded score line, the encoding and the message made
 * from an answer. For the socket tests the code supplies its own peers: a port that refuses, one
 * that stays silent, and a thread that answers a single request. Results come back to the caller
 * as values, and the exchange test checks that no message box appears.
 */
#include "game/ScoreClient.h"

#include "game/BitTextCoder.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace ScoreClient;

namespace
{
// A loopback socket bound to a free port. Listening, it accepts connections (the kernel
// completes them) but never answers; closed, its port refuses them.
struct TLoopbackSocket
{
    int Fd = socket(AF_INET, SOCK_STREAM, 0);
    int Port = 0;
    TLoopbackSocket()
    {
        // The zeroed address leaves the port at 0, which asks the kernel to pick a free one.
        // getsockname then reads back the port that was chosen.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &size);
        // The port is stored in network byte order and has to be converted before it goes into an
        // address.
        Port = ntohs(address.sin_port);
    }
    ~TLoopbackSocket() { close(Fd); }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(Port); }
};
} // namespace

TEST(ScoreClient, TheTokenIsTheFifthPieceOnlyWithFiveBars)
{
    struct TCase
    {
        const char* Reply;
        const char* Token;
    };
    // Five bars prove that the fifth piece is complete. With four, as in the reply ending in tok,
    // the token might have been cut short, so none is returned. Five bars with nothing between the
    // last two also give an empty token.
    for (const TCase c : {TCase{"OK|Dravelo|1|600|a1b2|", "a1b2"}, TCase{"OK|x|y|z|tok|more|", "tok"},
                          TCase{"OK|x|y|z|tok|sixth", "tok"}, TCase{"OK|x|y|z|tok", ""}, TCase{"OK||||", ""},
                          TCase{"OK|||||", ""}, TCase{"", ""}})
    {
        SCOPED_TRACE(c.Reply);
        EXPECT_EQ(TokenOf(c.Reply), c.Token);
    }
}

TEST(ScoreClient, TheScoreLineKeepsEveryFieldAndDecodesToItself)
{
    const std::string line = ScoreLine("Ann", 1230, "abc", "");
    // Zeros pad the line to a multiple of five: the text up to and including z= has 46 characters,
    // so four zeros make 50.
    EXPECT_EQ(line, "type=0|name=Ann|score=1230|key=D|p=abc|add=|z=0000");
    EXPECT_EQ(BitTextCoder::Decode(BitTextCoder::Encode(line)), line);
    // Lengths from 0 to 4 cover every remainder by five, so each possible amount of padding is
    // tried.
    for (const char* add : {"", "a", "ab", "abc", "abcd"})
    {
        SCOPED_TRACE(add);
        EXPECT_EQ(ScoreLine("Bo", 70, "t", add).size() % 5, 0u);
    }
}

TEST(ScoreClient, BarsAndEqualsInANameOrTextCannotForgeAField)
{
    // Bars become slashes and equals signs become dashes, one for one, so a name cannot open a
    // field of its own. The text before the padding has 58 characters here, which leaves two
    // zeros.
    const std::string line = ScoreLine("A|score=9", 10, "tok", "x=1|p=zz");
    EXPECT_EQ(line, "type=0|name=A/score-9|score=10|key=D|p=tok|add=x-1/p-zz|z=00");
    EXPECT_EQ(FieldText("|=|="), "/-/-");
    EXPECT_EQ(FieldText("Ann 1"), "Ann 1");
}

TEST(ScoreClient, UrlEncodingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(UrlEncode("K7DM-._~az09"), "K7DM-._~az09");
    // A blank becomes %20 and not a plus sign. The byte E9 is negative where char is signed, yet
    // it must still come out as exactly two hex digits.
    EXPECT_EQ(UrlEncode("a b&c=d|\xE9"), "a%20b%26c%3Dd%7C%E9");
}

TEST(ScoreClient, NoServerARefusingOneOrASilentOneComesBackAsCannotConnectAndNothingIsShown)
{
    SetMessageBoxesHeadless(true);
    TLoopbackSocket refusing;
    const std::string refusingAddress = refusing.Address();
    // Once the bound socket is closed, nothing listens on its port and connections to it are
    // refused. The address has to be taken before this.
    close(refusing.Fd);
    // The destructor closes Fd again, so it needs a descriptor of its own. Without a new one, the
    // old number could be handed to the next socket, and that one would be closed twice.
    refusing.Fd = socket(AF_INET, SOCK_STREAM, 0);
    TLoopbackSocket silent;
    // Listening without ever accepting lets the client connect and then wait for a reply that does
    // not come.
    ASSERT_EQ(listen(silent.Fd, 4), 0);
    for (const std::string& server : {std::string(), refusingAddress, silent.Address()})
    {
        SCOPED_TRACE(server);
        ClearMessageBoxLog();
        const auto start = std::chrono::steady_clock::now();
        const TSendOutcome outcome = Exchange(server, "Ann", 100, "", "");
        // Not a timing: a client without time-outs would wait for the silent server forever.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kTotalTimeoutSeconds + 10));
        EXPECT_EQ(outcome.Result, TSendResult::CannotConnect);
        EXPECT_EQ(outcome.Message, kCannotConnect);
        EXPECT_TRUE(MessageBoxLog().empty()) << "the form shows it, not the client";
    }
}

TEST(ScoreClient, TheScoreRequestsAnswerSaysWhatBecameOfTheScore)
{
    // Success needs both OK and a good status, and a place is mentioned only if it is a number. A
    // refusal quotes the reason after ERROR, with each control character turned into a question
    // mark, so two in a row give two. Any other body falls back to the status number.
    const struct
    {
        const char* What;
        bool Answered;
        long Status;
        const char* Reply;
        TSendResult Result;
        std::string Message;
    } cases[] = {
        {"taken", true, 200, "OK|", TSendResult::Sent, "Score sent"},
        {"taken, with its place", true, 200, "OK|4|", TSendResult::Sent, "Score sent: place 4 online"},
        {"taken, with no number for a place", true, 200, "OK|fourth|", TSendResult::Sent, "Score sent"},
        {"refused with the reason", true, 400, "ERROR|the replay is not of this score|", TSendResult::Refused,
         "Score refused: the replay is not of this score"},
        {"too many", true, 429, "ERROR|too many requests|", TSendResult::Refused,
         "Score refused: too many requests"},
        {"a reason with controls", true, 400, "ERROR|bad\x01\nline|", TSendResult::Refused,
         "Score refused: bad??line"},
        {"an error page that is not ours", true, 502, "<html>Bad Gateway</html>", TSendResult::Refused,
         "Score refused: the server answered 502"},
        {"OK with an error status", true, 500, "OK|", TSendResult::Refused,
         "Score refused: the server answered 500"},
        {"no answer", false, 0, "", TSendResult::Refused, kNoAnswer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.What);
        const TSendOutcome outcome = ScoreAnswerOutcome(c.Answered, c.Status, c.Reply);
        EXPECT_EQ(outcome.Result, c.Result);
        EXPECT_EQ(outcome.Message, c.Message);
    }
    // The reason is cut to 100 characters, so a reply with 500 of them adds just 100 to the fixed
    // beginning.
    EXPECT_EQ(ScoreAnswerOutcome(true, 400, "ERROR|" + std::string(500, 'x') + "|").Message.size(),
              std::string(kScoreRefused).size() + 100);
}

TEST(ScoreClient, TheGameNamesItselfAndItsVersionToTheServer)
{
    TLoopbackSocket server;
    // Listening starts before the thread does, so a connection that arrives before accept is
    // reached waits in the queue.
    ASSERT_EQ(listen(server.Fd, 4), 0);
    std::string head;
    std::thread answer(
        [&]
        {
            const int client = accept(server.Fd, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers. A closed or failed connection ends the loop as well.
            while (head.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            // The content length is that of the body: OK and the bar make 3 bytes.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nOK|";
            [[maybe_unused]] const ssize_t sent = write(client, reply.data(), reply.size());
            close(client);
        });
    std::string reply;
    // This must not be an ASSERT: returning early would destroy a thread that has not been joined,
    // and that terminates the program.
    EXPECT_TRUE(HttpGet(server.Address() + kVersionPath, reply));
    // The thread writes head, so it may be read only after the join.
    answer.join();
    EXPECT_EQ(reply, "OK|");
    // Line breaks on both sides make the match cover the whole header line and not just a part of
    // it.
    EXPECT_NE(head.find("\r\nUser-Agent: Dravelo/" DRAVELO_VERSION "\r\n"), std::string::npos) << head;
}
