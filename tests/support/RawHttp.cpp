/*
 * Speaks HTTP/1.1 over bare sockets: the caller's bytes go out unchanged and the answer comes back
 * as raw text. RawExchange joins ConnectLoopback, a send loop and ReadAnswer on one descriptor,
 * which it closes itself; whoever calls ConnectLoopback directly owns the descriptor.
 */
#include "tests/support/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

int ConnectLoopback(int port, const char* from)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The local port stays 0, so the kernel picks it and only the source address is fixed.
    if (from)
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

namespace
{
// True once the headers and as many body bytes as Content-Length names are there. With the blank
// line found at 40 and a length of 5, that takes 40 + 4 + 5 = 49 bytes. Without that header an
// answer is never whole, and ReadAnswer goes on until the close or the deadline.
bool Whole(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const size_t length = answer.find("Content-Length: ");
    // A match beyond the headers is body text and does not count.
    if (length == std::string::npos || length > end)
        return false;
    return answer.size() >= end + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
}
} // namespace

std::string ReadAnswer(int fd, int timeoutMs)
{
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Whole(answer))
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        pollfd waiting{fd, POLLIN, 0};
        // The time left is tested first because a negative timeout would make poll wait forever.
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(got));
    }
    return answer;
}

std::string RawExchange(int port, const std::string& request, int timeoutMs, const char* from)
{
    const int fd = ConnectLoopback(port, from);
    if (fd < 0)
        return "";
    size_t sent = 0;
    while (sent < request.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end the
        // test process.
        const ssize_t put = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (put <= 0)
            break; // the server may answer and close before taking everything
        sent += static_cast<size_t>(put);
    }
    std::string answer = ReadAnswer(fd, timeoutMs);
    close(fd);
    return answer;
}

int StatusOf(const std::string& answer)
{
    // Nine characters of prefix and three digits make the 12: "HTTP/1.1 404 Not Found" gives 404,
    // as atoi stops at the space.
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12)
        return 0;
    return std::atoi(answer.c_str() + 9);
}

void RaiseDescriptorLimitForTests()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max)
    {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}
