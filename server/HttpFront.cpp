#include "server/HttpFront.h"

#include "server/Log.h"

#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace
{
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

enum class TParse
{
    Incomplete,
    Done,
    Failed,
};

struct TParseResult
{
    TParse State = TParse::Incomplete;
    int Status = 400; // when failed
    size_t Consumed = 0;
    bool KeepAlive = false;
};

// Reads one request from the front of what a connection has received, within the limits.
TParseResult ParseRequest(const std::string& in, const THttpLimits& limits, THttpRequest& request)
{
    TParseResult result;
    auto fail = [&](int status)
    {
        result.State = TParse::Failed;
        result.Status = status;
        return result;
    };
    const size_t end = in.find("\r\n\r\n");
    const size_t headSize = end == std::string::npos ? in.size() : end + 4;
    // The request line plus the header lines: counted before the head is whole, so a client
    // cannot make the server keep a long head it will refuse anyway.
    const size_t lines =
        static_cast<size_t>(std::count(in.begin(), in.begin() + static_cast<long>(headSize), '\n'));
    if (headSize > limits.MaxHeaderBytes || lines > limits.MaxHeaderLines + 2)
        return fail(431);
    if (end == std::string::npos)
        return result;

    std::string_view head(in.data(), end);
    const size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = space1 == std::string_view::npos ? space1 : requestLine.find(' ', space1 + 1);
    if (space2 == std::string_view::npos)
        return fail(400);
    const std::string_view method = requestLine.substr(0, space1);
    const std::string_view target = requestLine.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = requestLine.substr(space2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar) || target.empty() ||
        target[0] != '/' || target.find_first_of(" \t") != std::string_view::npos ||
        (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return fail(400);
    request.Method = std::string(method);
    request.Target = std::string(target);
    request.Headers.clear();

    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty())
    {
        const size_t next = rest.find("\r\n");
        const std::string_view line = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 2);
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(line.begin(), line.begin() + static_cast<long>(colon), IsTokenChar))
            return fail(400);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        request.Headers.emplace_back(Lower(line.substr(0, colon)), std::string(value));
    }
    if (request.Headers.size() > limits.MaxHeaderLines)
        return fail(431);

    // Bodies come with a length only: a chunked body would need limits of its own.
    if (request.Header("transfer-encoding"))
        return fail(501);
    size_t length = 0;
    bool haveLength = false;
    for (const auto& [name, value] : request.Headers)
    {
        if (name != "content-length")
            continue;
        if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
            return fail(400);
        const size_t parsed = std::stoul(value);
        if (haveLength && parsed != length)
            return fail(400);
        length = parsed;
        haveLength = true;
    }
    if (length > (limits.BodyLimit ? limits.BodyLimit(request) : limits.MaxBodyBytes))
        return fail(413);
    if (in.size() < headSize + length)
        return result;
    request.Body = in.substr(headSize, length);

    const std::string* connection = request.Header("connection");
    const std::string connectionValue = connection ? Lower(*connection) : std::string();
    result.KeepAlive = version == "HTTP/1.1" ? connectionValue.find("close") == std::string::npos
                                             : connectionValue.find("keep-alive") != std::string::npos;
    result.State = TParse::Done;
    result.Consumed = headSize + length;
    return result;
}

std::string AnswerBytes(const THttpAnswer& answer, bool keepAlive)
{
    std::string bytes = "HTTP/1.1 " + std::to_string(answer.Status) + " " + HttpReason(answer.Status) +
                        "\r\nContent-Type: " + answer.ContentType +
                        "\r\nContent-Length: " + std::to_string(answer.Body.size());
    for (const auto& [name, value] : answer.Headers)
        bytes += "\r\n" + name + ": " + value;
    bytes += keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    return bytes + answer.Body;
}

std::string PeerAddress(const sockaddr_storage& address, socklen_t size)
{
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0)
        return "?";
    return host;
}

struct TConnection
{
    int Fd = -1;
    std::string Peer;
    std::string In;
    std::string Out;
    size_t Sent = 0;
    bool Writing = false;
    bool CloseAfterWrite = false;
    // Waiting for the first byte of the next request: the idle limit applies, not the request's.
    bool Idle = false;
    // Refused and answered: what the client still sends is read and dropped for a moment, so
    // closing does not reset the connection before the client has read why.
    bool Draining = false;
    // Its answer is being made by a worker; only a hang-up is heard meanwhile.
    bool Waiting = false;
    // Descriptors are reused: a worker's answer goes to the connection it was made for only.
    uint64_t Id = 0;
    int64_t Deadline = 0;
};

class TLoop;

// An answer handed on by a loop, and where it goes once made.
struct TLaterJob
{
    TLoop* Loop = nullptr;
    int Fd = -1;
    uint64_t Id = 0;
    bool KeepAlive = false;
    std::function<THttpAnswer(const std::atomic<bool>& stopping)> Work;
};

// The threads that make the answers given Later, off the event loops.
class TWorkers
{
public:
    TWorkers(size_t maxWaiting, const std::atomic<bool>& stopping)
        : MaxWaiting(maxWaiting), Stopping(stopping)
    {
    }
    ~TWorkers() { Finish(); }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    void Start(int count)
    {
        for (int i = 0; i < std::max(count, 1); ++i)
            Threads.emplace_back([this] { Work(); });
    }

    // False when too many wait already.
    bool Add(TLaterJob job)
    {
        std::lock_guard guard(Lock);
        if (Queue.size() >= MaxWaiting)
            return false;
        Queue.push_back(std::move(job));
        Ready.notify_one();
        return true;
    }

    // Drops what waits and ends the threads once their jobs are done.
    void Finish()
    {
        {
            std::lock_guard guard(Lock);
            Done = true;
            Queue.clear();
        }
        Ready.notify_all();
        for (std::thread& thread : Threads)
            thread.join();
        Threads.clear();
    }

private:
    void Work();

    size_t MaxWaiting;
    const std::atomic<bool>& Stopping;
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<TLaterJob> Queue;
    bool Done = false;
    std::vector<std::thread> Threads;
};

// One event loop's connections and what it does with them.
class TLoop
{
public:
    TLoop(const THttpLimits& limits, const THttpFront::THandler& handler, int listenFd, int wakeFd,
          const std::atomic<bool>& stopping, TWorkers& workers)
        : Limits(limits), Handler(handler), ListenFd(listenFd), WakeFd(wakeFd), Stopping(stopping),
          Workers(workers)
    {
        Epoll = epoll_create1(EPOLL_CLOEXEC);
        DoneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (Epoll < 0 || DoneFd < 0)
            throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
        // One waiting loop is woken per new connection, not all of them.
        Watch(ListenFd, EPOLLIN | EPOLLEXCLUSIVE);
        Watch(WakeFd, EPOLLIN);
        Watch(DoneFd, EPOLLIN);
    }

    ~TLoop()
    {
        for (auto& [fd, connection] : Connections)
            close(fd);
        close(DoneFd);
        close(Epoll);
    }

    // From a worker: the answer of a connection that waited for it.
    void Complete(int fd, uint64_t id, bool keepAlive, THttpAnswer answer)
    {
        {
            std::lock_guard guard(DoneLock);
            Done.push_back({fd, id, keepAlive, std::move(answer)});
        }
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(DoneFd, &one, sizeof one);
    }

    void Run()
    {
        int64_t stopBy = 0;
        bool listening = true;
        int64_t listenAgainAt = 0;
        epoll_event events[64];
        while (true)
        {
            const int count = epoll_wait(Epoll, events, 64, 100);
            const int64_t now = NowMs();
            for (int i = 0; i < std::max(count, 0); ++i)
            {
                const int fd = events[i].data.fd;
                if (fd == ListenFd)
                {
                    if (!Accept(now))
                    {
                        // Out of descriptors: the queue waits rather than the loop spinning on it.
                        epoll_ctl(Epoll, EPOLL_CTL_DEL, ListenFd, nullptr);
                        listening = false;
                        listenAgainAt = now + 100;
                    }
                }
                else if (fd == DoneFd)
                    SendCompleted(now);
                else if (fd != WakeFd)
                    Serve(fd, events[i].events, now);
            }
            if (!listening && !Stopping && now >= listenAgainAt)
            {
                Watch(ListenFd, EPOLLIN | EPOLLEXCLUSIVE);
                listening = true;
            }
            if (Stopping && stopBy == 0)
            {
                stopBy = now + 1000;
                epoll_ctl(Epoll, EPOLL_CTL_DEL, ListenFd, nullptr);
                epoll_ctl(Epoll, EPOLL_CTL_DEL, WakeFd, nullptr);
                // Requests already read are answered; everything else is dropped.
                std::vector<int> fds;
                for (const auto& [fd, connection] : Connections)
                    fds.push_back(fd);
                for (const int fd : fds)
                {
                    TConnection& connection = *Connections.at(fd);
                    if (connection.Writing)
                        connection.CloseAfterWrite = true;
                    else if (connection.Waiting)
                        continue; // its worker is told to stop and answers soon
                    else if (connection.Draining)
                        Drop(connection);
                    else
                        Process(connection, now);
                }
            }
            if (Stopping && (Connections.empty() || now >= stopBy))
                return;
            if (now >= NextSweep)
                Sweep(now);
        }
    }

private:
    void Watch(int fd, uint32_t events)
    {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        epoll_ctl(Epoll, EPOLL_CTL_ADD, fd, &event);
    }

    void Want(TConnection& connection, uint32_t events)
    {
        epoll_event event{};
        event.events = events;
        event.data.fd = connection.Fd;
        epoll_ctl(Epoll, EPOLL_CTL_MOD, connection.Fd, &event);
    }

    // False when the process is out of descriptors.
    bool Accept(int64_t now)
    {
        for (int taken = 0; taken < 64; ++taken)
        {
            sockaddr_storage address{};
            socklen_t size = sizeof address;
            const int fd =
                accept4(ListenFd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return !(errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
            if (Connections.size() >= Limits.MaxConnections)
            {
                close(fd);
                continue;
            }
            auto connection = std::make_unique<TConnection>();
            connection->Fd = fd;
            connection->Id = ++NextId;
            connection->Peer = PeerAddress(address, size);
            connection->Deadline = now + Limits.RequestMs;
            Watch(fd, EPOLLIN | EPOLLRDHUP);
            Connections.emplace(fd, std::move(connection));
        }
        return true;
    }

    void Drop(TConnection& connection)
    {
        const int fd = connection.Fd;
        close(fd);
        Connections.erase(fd);
    }

    void Serve(int fd, uint32_t events, int64_t now)
    {
        const auto found = Connections.find(fd);
        if (found == Connections.end())
            return;
        TConnection& connection = *found->second;
        if (connection.Waiting)
        {
            // The client gave up: the answer being made goes nowhere.
            if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
                Drop(connection);
            return;
        }
        if (connection.Writing)
        {
            if (events & (EPOLLERR | EPOLLHUP))
                Drop(connection);
            else
                Write(connection, now);
            return;
        }
        if (Stopping && !connection.Draining)
            return;
        char buffer[16384];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        {
            Drop(connection);
            return;
        }
        if (got < 0 || connection.Draining)
            return;
        if (connection.Idle)
        {
            connection.Idle = false;
            connection.Deadline = now + Limits.RequestMs;
        }
        connection.In.append(buffer, static_cast<size_t>(got));
        Process(connection, now);
    }

    // Answers what the connection has received, as far as it goes.
    void Process(TConnection& connection, int64_t now)
    {
        THttpRequest request;
        const TParseResult parsed = ParseRequest(connection.In, Limits, request);
        if (parsed.State == TParse::Incomplete)
        {
            if (Stopping)
                Drop(connection);
            return;
        }
        if (parsed.State == TParse::Failed)
        {
            Answer(connection,
                   {parsed.Status, "text/plain", "ERROR|" + std::string(HttpReason(parsed.Status)) + "|"},
                   false, now);
            return;
        }
        connection.In.erase(0, parsed.Consumed);
        request.Peer = connection.Peer;
        THttpAnswer answer;
        try
        {
            answer = Handler(request);
        }
        catch (const std::exception& e)
        {
            ServerLog::Event("store-error", {{"message", e.what()}});
            answer = {500, "text/plain", "ERROR|server error|"};
        }
        if (answer.Later)
        {
            TLaterJob job{this, connection.Fd, connection.Id, parsed.KeepAlive, std::move(answer.Later)};
            if (!Stopping && Workers.Add(std::move(job)))
            {
                connection.Waiting = true;
                connection.Deadline = now + Limits.LaterMs;
                Want(connection, EPOLLRDHUP);
                return;
            }
            answer = {503, "text/plain", "ERROR|busy, try again later|"};
        }
        Answer(connection, answer, parsed.KeepAlive && !Stopping, now);
    }

    void SendCompleted(int64_t now)
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = read(DoneFd, &count, sizeof count);
        std::deque<TDone> done;
        {
            std::lock_guard guard(DoneLock);
            done.swap(Done);
        }
        for (TDone& item : done)
        {
            const auto found = Connections.find(item.Fd);
            if (found == Connections.end() || found->second->Id != item.Id || !found->second->Waiting)
                continue;
            TConnection& connection = *found->second;
            connection.Waiting = false;
            Answer(connection, item.Answer, item.KeepAlive && !Stopping, now);
        }
    }

    void Answer(TConnection& connection, const THttpAnswer& answer, bool keepAlive, int64_t now)
    {
        connection.Out = AnswerBytes(answer, keepAlive);
        connection.Sent = 0;
        connection.Writing = true;
        connection.CloseAfterWrite = !keepAlive;
        connection.Deadline = now + Limits.WriteMs;
        Want(connection, EPOLLOUT);
        Write(connection, now);
    }

    void Write(TConnection& connection, int64_t now)
    {
        while (connection.Sent < connection.Out.size())
        {
            const ssize_t put = send(connection.Fd, connection.Out.data() + connection.Sent,
                                     connection.Out.size() - connection.Sent, MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno == EAGAIN)
                return;
            if (put <= 0)
            {
                Drop(connection);
                return;
            }
            connection.Sent += static_cast<size_t>(put);
        }
        if (connection.CloseAfterWrite || Stopping)
        {
            if (connection.In.empty())
            {
                Drop(connection);
                return;
            }
            shutdown(connection.Fd, SHUT_WR);
            connection.Writing = false;
            connection.Draining = true;
            connection.In.clear();
            connection.Deadline = now + 1000;
            Want(connection, EPOLLIN | EPOLLRDHUP);
            return;
        }
        connection.Writing = false;
        connection.Out.clear();
        Want(connection, EPOLLIN | EPOLLRDHUP);
        if (connection.In.empty())
        {
            connection.Idle = true;
            connection.Deadline = now + Limits.IdleMs;
            return;
        }
        // The client sent its next request before this answer: it starts now.
        connection.Deadline = now + Limits.RequestMs;
        Process(connection, now);
    }

    void Sweep(int64_t now)
    {
        NextSweep = now + 50;
        std::vector<int> late;
        for (const auto& [fd, connection] : Connections)
            if (now >= connection->Deadline)
                late.push_back(fd);
        for (const int fd : late)
        {
            TConnection& connection = *Connections.at(fd);
            // A request cut off half-way is told why, once, without waiting for the client.
            if (!connection.Writing && !connection.Idle && !connection.Draining && !connection.Waiting &&
                !connection.In.empty())
            {
                const std::string bytes = AnswerBytes({408, "text/plain", "ERROR|Request Timeout|"}, false);
                [[maybe_unused]] const ssize_t ignored = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
            Drop(connection);
        }
    }

    const THttpLimits& Limits;
    const THttpFront::THandler& Handler;
    int ListenFd;
    int WakeFd;
    const std::atomic<bool>& Stopping;
    TWorkers& Workers;
    int Epoll = -1;
    int DoneFd = -1;
    int64_t NextSweep = 0;
    uint64_t NextId = 0;
    std::unordered_map<int, std::unique_ptr<TConnection>> Connections;
    struct TDone
    {
        int Fd;
        uint64_t Id;
        bool KeepAlive;
        THttpAnswer Answer;
    };
    std::mutex DoneLock;
    std::deque<TDone> Done;
};

void TWorkers::Work()
{
    while (true)
    {
        TLaterJob job;
        {
            std::unique_lock guard(Lock);
            Ready.wait(guard, [this] { return Done || !Queue.empty(); });
            if (Done)
                return;
            job = std::move(Queue.front());
            Queue.pop_front();
        }
        THttpAnswer answer;
        try
        {
            answer = job.Work(Stopping);
        }
        catch (const std::exception& e)
        {
            ServerLog::Event("store-error", {{"message", e.what()}});
            answer = {500, "text/plain", "ERROR|server error|"};
        }
        job.Loop->Complete(job.Fd, job.Id, job.KeepAlive, std::move(answer));
    }
}
} // namespace

const std::string* THttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : Headers)
        if (key == name)
            return &value;
    return nullptr;
}

const char* HttpReason(int status)
{
    switch (status)
    {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

THttpFront::THttpFront(THttpLimits limits, THandler handler) : Limits(limits), Handler(std::move(handler))
{
    WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (WakeFd < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

THttpFront::~THttpFront()
{
    if (ListenFd >= 0)
        close(ListenFd);
    close(WakeFd);
}

int THttpFront::Listen(const std::string& address, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("not a numeric address: " + address);
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, Limits.Backlog) != 0)
    {
        const std::string reason = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot listen on " + address + ":" + service + ": " + reason);
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    ListenFd = fd;
    return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

void THttpFront::Run()
{
    TWorkers workers(Limits.MaxWaiting, Stopping);
    std::vector<std::unique_ptr<TLoop>> loops;
    for (int i = 0; i < std::max(Limits.Loops, 1); ++i)
        loops.push_back(std::make_unique<TLoop>(Limits, Handler, ListenFd, WakeFd, Stopping, workers));
    workers.Start(Limits.Workers);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < loops.size(); ++i)
        threads.emplace_back([&loop = *loops[i]] { loop.Run(); });
    loops[0]->Run();
    for (std::thread& thread : threads)
        thread.join();
    // The loops are gone from the workers' view only once no worker can still answer into them.
    workers.Finish();
}

void THttpFront::Stop()
{
    Stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(WakeFd, &one, sizeof one);
}
