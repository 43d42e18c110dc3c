/*
 * Checks the text the score client builds and reads, then its behaviour when no usable server
 * answers. The text tests cover the token taken from a reply, the padded score line and URL
 * encoding. The last test sends to local sockets that refuse or stay silent and reads the outcome
 * from the message box log.
 */
#include "game/ScoreClient.h"

#include "game/BitTextCoder.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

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
        // The zeroed address leaves the port at 0, which asks the kernel to pick a free one;
        // getsockname then tells which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(Fd, reinterpret_cast<sockaddr*>(&address), &size);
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
    // Four bars are not enough even when a fifth piece is there: "OK|x|y|z|tok" gives no token,
    // while a bar after "tok" gives "tok".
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
    // The zeros after z= fill the line to a multiple of five: it is 46 characters long up to
    // there, so four zeros make 50.
    EXPECT_EQ(line, "type=0|name=Ann|score=1230|key=D|p=abc|add=|z=0000");
    EXPECT_EQ(BitTextCoder::Decode(BitTextCoder::Encode(line)), line);
    // The five lengths of add give every remainder modulo five before padding.
    for (const char* add : {"", "a", "ab", "abc", "abcd"})
    {
        SCOPED_TRACE(add);
        EXPECT_EQ(ScoreLine("Bo", 70, "t", add).size() % 5, 0u);
    }
}

TEST(ScoreClient, BarsAndEqualsInANameOrTextCannotForgeAField)
{
    const std::string line = ScoreLine("A|score=9", 10, "tok", "x=1|p=zz");
    EXPECT_EQ(line, "type=0|name=A/score-9|score=10|key=D|p=tok|add=x-1/p-zz|z=00");
    EXPECT_EQ(FieldText("|=|="), "/-/-");
    EXPECT_EQ(FieldText("Ann 1"), "Ann 1");
}

TEST(ScoreClient, UrlEncodingKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(UrlEncode("K7DM-._~az09"), "K7DM-._~az09");
    // Encoding goes byte by byte, so the lone byte E9 becomes %E9 with no regard to a character
    // set.
    EXPECT_EQ(UrlEncode("a b&c=d|\xE9"), "a%20b%26c%3Dd%7C%E9");
}

TEST(ScoreClient, NoServerARefusingOneOrASilentOneShowsCannotConnect)
{
    SetMessageBoxesHeadless(true);
    TLoopbackSocket refusing;
    const std::string refusingAddress = refusing.Address();
    close(refusing.Fd);
    // A fresh descriptor gives the destructor one of its own to close. Otherwise the silent socket
    // could be given the old number and be closed twice.
    refusing.Fd = socket(AF_INET, SOCK_STREAM, 0);
    TLoopbackSocket silent;
    ASSERT_EQ(listen(silent.Fd, 4), 0);
    for (const std::string& server : {std::string(), refusingAddress, silent.Address()})
    {
        SCOPED_TRACE(server);
        // Emptied for each server, so the comparison below proves that exactly one box was shown.
        ClearMessageBoxLog();
        const auto start = std::chrono::steady_clock::now();
        SendScore(server, "Ann", 100, "", "");
        // Not a timing: a client without time-outs would wait for the silent server forever.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kTotalTimeoutSeconds + 10));
        EXPECT_EQ(MessageBoxLog(), std::vector<std::string>{kCannotConnect});
    }
}
