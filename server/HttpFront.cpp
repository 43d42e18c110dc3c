#include "server/HttpFront.h"

#include "server/Log.h"
#include "server/Metrics.h"

#include <netdb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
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
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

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

} // namespace

TParseResult ParseHead(const std::string& in, const THttpLimits& limits, THttpRequest& request)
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

    const std::string* connection = request.Header("connection");
    const std::string connectionValue = connection ? Lower(*connection) : std::string();
    result.KeepAlive = version == "HTTP/1.1" ? connectionValue.find("close") == std::string::npos
                                             : connectionValue.find("keep-alive") != std::string::npos;
    result.State = TParse::Done;
    result.HeadSize = headSize;
    result.BodyLength = length;
    return result;
}

namespace
{
// A body being read. A large one lives in pages of its own, given back to the system the moment
// the request is handed on or its connection ends, whatever the allocator keeps for itself.
class TBody
{
public:
    TBody() = default;
    ~TBody() { Free(); }
    TBody(const TBody&) = delete;
    TBody& operator=(const TBody&) = delete;

    bool Allocate(size_t size)
    {
        Free();
        if (size >= kMappedFrom)
        {
            void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED)
                return false;
            Data = static_cast<char*>(pages);
            Mapped = true;
        }
        else
        {
            Small.resize(size);
            Data = Small.data();
        }
        Size = size;
        Filled = 0;
        return true;
    }

    void Free()
    {
        if (Mapped)
            munmap(Data, Size);
        Mapped = false;
        std::string().swap(Small);
        Data = nullptr;
        Size = Filled = 0;
    }

    std::string Text() const { return std::string(Data ? Data : "", Filled); }

    char* Data = nullptr;
    size_t Size = 0;
    size_t Filled = 0;

private:
    static constexpr size_t kMappedFrom = 64 * 1024;
    bool Mapped = false;
    std::string Small;
};

// The bytes of the bodies being read, all loops together.
class TBodyBudget
{
public:
    explicit TBodyBudget(size_t limit) : Limit(limit) {}
    bool Take(size_t bytes)
    {
        size_t used = Used.load();
        do
        {
            if (bytes > Limit || used > Limit - bytes)
                return false;
        } while (!Used.compare_exchange_weak(used, used + bytes));
        return true;
    }
    void Give(size_t bytes) { Used -= bytes; }

private:
    size_t Limit;
    std::atomic<size_t> Used{0};
};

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
    size_t Drained = 0;
    // Its answer (or its head's check) is being made by a worker; only a hang-up is heard
    // meanwhile, and it cancels the work.
    bool Waiting = false;
    std::shared_ptr<std::atomic<bool>> Cancel;
    // The head of the request whose body is being read (or whose head is being checked).
    bool HaveHead = false;
    THttpRequest Head;
    TParseResult Parsed;
    TBody Body;
    // What this connection holds of the body budget.
    size_t Reserved = 0;
    // Descriptors are reused: a worker's answer goes to the connection it was made for only.
    uint64_t Id = 0;
    int64_t Deadline = 0;
    // Its place among the loop's idle connections (no request begun, nothing being answered),
    // the oldest first; the end of the list when it is busy.
    std::list<int>::iterator IdlePlace;
    bool Counted = false;
    // What the loop's epoll waits for on it, so that only a change costs a call.
    uint32_t Events = 0;
};

// Open connections per client address, all loops together.
class TAddressCounts
{
public:
    // The address's count with one more connection, taken, or 0 when that would pass the
    // limit (0: no limit).
    size_t Take(const std::string& address, size_t limit)
    {
        std::lock_guard guard(Lock);
        size_t& count = Counts[address];
        if (limit > 0 && count >= limit)
            return 0;
        return ++count;
    }
    void Give(const std::string& address)
    {
        std::lock_guard guard(Lock);
        const auto found = Counts.find(address);
        if (found != Counts.end() && --found->second == 0)
            Counts.erase(found);
    }

private:
    std::mutex Lock;
    std::unordered_map<std::string, size_t> Counts;
};

// Answers made off a loop, waiting for it to send them. Shared with whatever may still answer
// into it (work done elsewhere may end after the loop), so it outlives the loop as long as that.
class TMailbox
{
public:
    struct TDone
    {
        int Fd;
        uint64_t Id;
        bool KeepAlive;
        THttpAnswer Answer;
        // No answer yet: the work went on to another lane, whose wait applies from now.
        bool HandedOn = false;
    };

    TMailbox() : Fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (Fd < 0)
            throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
    ~TMailbox() { close(Fd); }
    TMailbox(const TMailbox&) = delete;
    TMailbox& operator=(const TMailbox&) = delete;

    void Post(TDone done)
    {
        bool first = false;
        {
            std::lock_guard guard(Lock);
            first = Done.empty();
            Done.push_back(std::move(done));
        }
        // Answers that come while the loop has yet to take the ones before go with them: the loop
        // is woken once for the lot.
        if (!first)
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(Fd, &one, sizeof one);
    }

    std::deque<TDone> Take()
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = read(Fd, &count, sizeof count);
        std::deque<TDone> done;
        std::lock_guard guard(Lock);
        done.swap(Done);
        return done;
    }

    const int Fd;

private:
    std::mutex Lock;
    std::deque<TDone> Done;
};

// The reply of work done elsewhere for one connection of a loop. What it is given is sent as it
// is: work done elsewhere ends there.
THttpReply ReplyTo(std::shared_ptr<TMailbox> box, int fd, uint64_t id, bool keepAlive)
{
    return [box = std::move(box), fd, id, keepAlive](THttpAnswer answer)
    {
        if (answer.Later || answer.Elsewhere)
            answer = {500, "text/plain", "ERROR|server error|"};
        box->Post({fd, id, keepAlive, std::move(answer)});
    };
}

// Starts work done elsewhere; what it throws is answered as a server error.
void StartElsewhere(THttpAnswer& answer, const THttpReply& reply)
{
    try
    {
        answer.Elsewhere(reply);
    }
    catch (const std::exception& e)
    {
        ServerLog::StoreError(e.what());
        reply({500, "text/plain", "ERROR|server error|"});
    }
}

class TLoop;

// An answer handed on by a loop, and where it goes once made.
struct TLaterJob
{
    TLoop* Loop = nullptr;
    int Fd = -1;
    uint64_t Id = 0;
    bool KeepAlive = false;
    std::shared_ptr<std::atomic<bool>> Cancel;
    std::string Key;
    std::function<THttpAnswer(const std::atomic<bool>& cancelled)> Work;
};

class TLanes;

// The threads of one lane, off the event loops. Each key has its queue; the keys take turns,
// and a lane that runs one job per key at a time lets no key hold more than one of its threads.
class TWorkers
{
public:
    TWorkers(size_t maxWaiting, size_t maxWaitingPerKey, bool onePerKey)
        : MaxWaiting(maxWaiting), MaxWaitingPerKey(maxWaitingPerKey), OnePerKey(onePerKey)
    {
    }
    ~TWorkers() { Finish(); }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    void Start(int count, TLanes& lanes)
    {
        for (int i = 0; i < std::max(count, 1); ++i)
            Threads.emplace_back([this, &lanes] { Work(lanes); });
    }

    // False when too many wait already, in all or for the job's key.
    bool Add(TLaterJob job)
    {
        std::lock_guard guard(Lock);
        if (Done || Waiting >= MaxWaiting)
            return false;
        std::deque<TLaterJob>& queue = ByKey[job.Key];
        if (queue.size() >= MaxWaitingPerKey)
            return false;
        const bool first = queue.empty();
        queue.push_back(std::move(job));
        ++Waiting;
        if (first && !Running.count(queue.front().Key))
            Turns.push_back(queue.front().Key);
        Ready.notify_one();
        return true;
    }

    // Drops what waits and ends the threads once their jobs are done.
    void Finish()
    {
        {
            std::lock_guard guard(Lock);
            Done = true;
            ByKey.clear();
            Turns.clear();
            Waiting = 0;
        }
        Ready.notify_all();
        for (std::thread& thread : Threads)
            thread.join();
        Threads.clear();
    }

private:
    void Work(TLanes& lanes);

    size_t MaxWaiting;
    size_t MaxWaitingPerKey;
    bool OnePerKey;
    std::mutex Lock;
    std::condition_variable Ready;
    std::unordered_map<std::string, std::deque<TLaterJob>> ByKey;
    // The keys with a job waiting that may run now, in the order they take their turns.
    std::deque<std::string> Turns;
    std::unordered_set<std::string> Running;
    size_t Waiting = 0;
    bool Done = false;
    std::vector<std::thread> Threads;
};

class TLanes
{
public:
    explicit TLanes(const THttpLimits& limits)
        : Store(limits.MaxStoreWaiting, limits.MaxStoreWaiting, false),
          Rerun(limits.MaxWaiting, limits.MaxWaitingPerKey, true)
    {
    }
    TWorkers& Of(TLaterLane lane) { return lane == TLaterLane::Rerun ? Rerun : Store; }
    void Start(const THttpLimits& limits)
    {
        Store.Start(limits.StoreWorkers, *this);
        Rerun.Start(limits.Workers, *this);
    }
    void Finish()
    {
        Store.Finish();
        Rerun.Finish();
    }

private:
    TWorkers Store;
    TWorkers Rerun;
};

// What a refused connection's client may still send before it is cut off.
constexpr size_t kMaxDrained = 64 * 1024;

THttpAnswer Busy()
{
    return {503, "text/plain", "ERROR|busy, try again later|"};
}

// One event loop's connections and what it does with them.
class TLoop
{
public:
    TLoop(const THttpLimits& limits, const THttpFront::THandler& handler, int listenFd, int wakeFd,
          const std::atomic<bool>& stopping, TLanes& lanes, TBodyBudget& budget, TAddressCounts& addresses)
        : Limits(limits), Handler(handler), ListenFd(listenFd), WakeFd(wakeFd), Stopping(stopping),
          Lanes(lanes), Budget(budget), Addresses(addresses)
    {
        Epoll = epoll_create1(EPOLL_CLOEXEC);
        if (Epoll < 0)
            throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
        // One waiting loop is woken per new connection, not all of them.
        Watch(ListenFd, EPOLLIN | EPOLLEXCLUSIVE);
        Watch(WakeFd, EPOLLIN);
        Watch(Box->Fd, EPOLLIN);
    }

    ~TLoop()
    {
        std::vector<int> fds;
        for (const auto& [fd, connection] : Connections)
            fds.push_back(fd);
        for (const int fd : fds)
            Drop(*Connections.at(fd));
        close(Epoll);
    }

    // From a worker: the answer of a connection that waited for it.
    void Complete(int fd, uint64_t id, bool keepAlive, THttpAnswer answer, bool handedOn = false)
    {
        Box->Post({fd, id, keepAlive, std::move(answer), handedOn});
    }

    // From a worker: where work it hands on elsewhere answers.
    THttpReply Reply(int fd, uint64_t id, bool keepAlive) const { return ReplyTo(Box, fd, id, keepAlive); }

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
                else if (fd == Box->Fd)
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
                        connection.Cancel->store(true); // its worker gives up and answers soon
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
        if (connection.Events == events)
            return;
        connection.Events = events;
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
            std::string peer = PeerAddress(address, size);
            if (!Admit(peer))
            {
                // Told why in one send the new socket always has room for, and closed.
                const std::string bytes =
                    AnswerBytes({503, "text/plain", "ERROR|too many connections|"}, false);
                [[maybe_unused]] const ssize_t ignored = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                close(fd);
                continue;
            }
            auto connection = std::make_unique<TConnection>();
            connection->Fd = fd;
            connection->Id = ++NextId;
            connection->Peer = std::move(peer);
            connection->Counted = !Unlimited(connection->Peer);
            connection->Deadline = now + Limits.RequestMs;
            connection->IdlePlace = IdleOrder.insert(IdleOrder.end(), fd);
            Watch(fd, EPOLLIN | EPOLLRDHUP);
            connection->Events = EPOLLIN | EPOLLRDHUP;
            Connections.emplace(fd, std::move(connection));
            Metrics::ConnectionOpened();
        }
        return true;
    }

    bool Unlimited(const std::string& peer) const
    {
        return Limits.UnlimitedPeer && Limits.UnlimitedPeer(peer);
    }

    // Whether a new connection from the address may stay; takes its count when it may. No address
    // may hold more than its share; the last quarter of the loop's slots is kept for addresses
    // with few connections; and a full loop closes its oldest idle connection for the new one.
    bool Admit(const std::string& peer)
    {
        const bool unlimited = Unlimited(peer);
        const size_t count = unlimited ? 1 : Addresses.Take(peer, Limits.MaxPerAddress);
        if (count == 0)
            return false;
        auto refuse = [&]
        {
            if (!unlimited)
                Addresses.Give(peer);
            return false;
        };
        const size_t open = Connections.size();
        const size_t shared = Limits.MaxConnections - Limits.MaxConnections / 4;
        if (open >= shared && count > Limits.FewConnections && !unlimited)
            return refuse();
        if (open >= Limits.MaxConnections)
        {
            if (IdleOrder.empty())
                return refuse();
            Drop(*Connections.at(IdleOrder.front()));
        }
        return true;
    }

    // The connection has begun a request, or is going: it is idle no more.
    void Unidle(TConnection& connection)
    {
        if (connection.IdlePlace != IdleOrder.end())
        {
            IdleOrder.erase(connection.IdlePlace);
            connection.IdlePlace = IdleOrder.end();
        }
    }

    void ReleaseBody(TConnection& connection)
    {
        connection.Body.Free();
        Budget.Give(connection.Reserved);
        connection.Reserved = 0;
    }

    void Drop(TConnection& connection)
    {
        if (connection.Cancel)
            connection.Cancel->store(true);
        ReleaseBody(connection);
        Unidle(connection);
        if (connection.Counted)
            Addresses.Give(connection.Peer);
        const int fd = connection.Fd;
        close(fd);
        Connections.erase(fd);
        Metrics::ConnectionClosed();
    }

    void Serve(int fd, uint32_t events, int64_t now)
    {
        const auto found = Connections.find(fd);
        if (found == Connections.end())
            return;
        TConnection& connection = *found->second;
        if (connection.Waiting)
        {
            // The client gave up: the answer being made goes nowhere, and its work stops.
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
        if (connection.HaveHead && !connection.Draining)
        {
            // A body goes straight where it is kept, no further than its length.
            TBody& body = connection.Body;
            const ssize_t got = read(fd, body.Data + body.Filled, body.Size - body.Filled);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                Drop(connection);
            else if (got > 0)
            {
                body.Filled += static_cast<size_t>(got);
                if (body.Filled == body.Size)
                    Dispatch(connection, now);
            }
            return;
        }
        char buffer[16384];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        {
            Drop(connection);
            return;
        }
        if (got < 0)
            return;
        if (connection.Draining)
        {
            // Enough for the client to have read its answer; an upload that goes on is cut.
            connection.Drained += static_cast<size_t>(got);
            if (connection.Drained > kMaxDrained)
                Drop(connection);
            return;
        }
        if (connection.Idle)
        {
            connection.Idle = false;
            connection.Deadline = now + Limits.RequestMs;
        }
        Unidle(connection);
        connection.In.append(buffer, static_cast<size_t>(got));
        Process(connection, now);
    }

    // Hands work to the workers of its lane, or starts work done elsewhere; the connection waits
    // without its loop, for at most waitMs. False when the lane is full.
    bool Hand(TConnection& connection, THttpAnswer& answer, int64_t now)
    {
        if (Stopping)
            return false;
        connection.Cancel = std::make_shared<std::atomic<bool>>(false);
        if (!answer.Later)
        {
            connection.Waiting = true;
            connection.Deadline = now + WaitMs(answer);
            Want(connection, EPOLLRDHUP);
            StartElsewhere(answer, ReplyTo(Box, connection.Fd, connection.Id, connection.Parsed.KeepAlive));
            return true;
        }
        TLaterJob job{
            this,       connection.Fd,          connection.Id, connection.Parsed.KeepAlive, connection.Cancel,
            answer.Key, std::move(answer.Later)};
        if (!Lanes.Of(answer.Lane).Add(std::move(job)))
            return false;
        connection.Waiting = true;
        connection.Deadline = now + WaitMs(answer);
        Want(connection, EPOLLRDHUP);
        return true;
    }

    int WaitMs(const THttpAnswer& answer) const
    {
        return answer.WaitMs > 0                  ? answer.WaitMs
               : answer.Lane == TLaterLane::Rerun ? Limits.LaterMs
                                                  : Limits.StoreWaitMs;
    }

    // Answers what the connection has received, as far as it goes.
    void Process(TConnection& connection, int64_t now)
    {
        // Half a body when the server stops: nothing was asked yet.
        if (connection.HaveHead)
        {
            if (Stopping)
                Drop(connection);
            return;
        }
        THttpRequest& head = connection.Head;
        const TParseResult parsed = ParseHead(connection.In, Limits, head);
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
        connection.In.erase(0, parsed.HeadSize);
        connection.HaveHead = true;
        connection.Parsed = parsed;
        head.Peer = connection.Peer;
        head.Body.clear();
        THeadCheck check;
        check.BodyLimit = Limits.MaxBodyBytes;
        if (Limits.HeadCheck)
        {
            try
            {
                check = Limits.HeadCheck(head);
            }
            catch (const std::exception& e)
            {
                ServerLog::StoreError(e.what());
                check.Answer = THttpAnswer{500, "text/plain", "ERROR|server error|"};
            }
        }
        // Refused from the head: the body is never read, so the connection cannot go on.
        if (parsed.BodyLength > check.BodyLimit)
            check.Answer = THttpAnswer{413, "text/plain", "ERROR|Content Too Large|"};
        if (check.Answer && (check.Answer->Later || check.Answer->Elsewhere))
        {
            if (Hand(connection, *check.Answer, now))
                return;
            check.Answer = Busy();
        }
        if (check.Answer && !check.Answer->Proceed)
        {
            connection.HaveHead = false;
            Answer(connection, *check.Answer, parsed.BodyLength == 0 && parsed.KeepAlive && !Stopping, now);
            return;
        }
        ReadBody(connection, now);
    }

    // The head has passed: the body is read within the budget, then the request handled.
    void ReadBody(TConnection& connection, int64_t now)
    {
        const size_t length = connection.Parsed.BodyLength;
        if (length > 0)
        {
            if (!Budget.Take(length))
            {
                connection.HaveHead = false;
                Answer(connection, Busy(), false, now);
                return;
            }
            connection.Reserved = length;
            if (!connection.Body.Allocate(length))
            {
                ReleaseBody(connection);
                connection.HaveHead = false;
                Answer(connection, Busy(), false, now);
                return;
            }
        }
        // A client that waits to hear whether its body is wanted (curl does, for a replay) is told
        // at once, in one small send, instead of sending after a second of waiting.
        const std::string* expect = connection.Head.Header("expect");
        if (expect && Lower(*expect) == "100-continue" && connection.In.size() < length)
        {
            static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t ignored =
                send(connection.Fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        }
        const size_t already = std::min(connection.In.size(), length);
        if (already > 0)
        {
            std::memcpy(connection.Body.Data, connection.In.data(), already);
            connection.Body.Filled = already;
            connection.In.erase(0, already);
        }
        if (connection.Body.Filled == length)
            Dispatch(connection, now);
    }

    // A whole request: handled on the loop, or handed to a lane when the handler says so.
    void Dispatch(TConnection& connection, int64_t now)
    {
        THttpRequest request = std::move(connection.Head);
        request.Body = connection.Body.Text();
        ReleaseBody(connection);
        connection.HaveHead = false;
        // A long head or a pipelined burst leaves a large buffer behind: give it back.
        if (connection.In.capacity() > 2 * Limits.MaxHeaderBytes)
            connection.In.shrink_to_fit();
        THttpAnswer answer;
        try
        {
            answer = Handler(request);
        }
        catch (const std::exception& e)
        {
            ServerLog::StoreError(e.what());
            answer = {500, "text/plain", "ERROR|server error|"};
        }
        if (answer.Later || answer.Elsewhere)
        {
            if (Hand(connection, answer, now))
                return;
            answer = Busy();
        }
        Answer(connection, answer, connection.Parsed.KeepAlive && !Stopping, now);
    }

    void SendCompleted(int64_t now)
    {
        for (TMailbox::TDone& item : Box->Take())
        {
            const auto found = Connections.find(item.Fd);
            if (found == Connections.end() || found->second->Id != item.Id || !found->second->Waiting)
                continue;
            TConnection& connection = *found->second;
            if (item.HandedOn)
            {
                connection.Deadline = now + WaitMs(item.Answer);
                continue;
            }
            connection.Waiting = false;
            connection.Cancel.reset();
            if (connection.HaveHead)
            {
                // The head's check: go on to the body, or refuse without reading it.
                if (item.Answer.Proceed && !Stopping)
                {
                    connection.Deadline = now + Limits.RequestMs;
                    Want(connection, EPOLLIN | EPOLLRDHUP);
                    ReadBody(connection, now);
                    continue;
                }
                connection.HaveHead = false;
                const bool bodyless = connection.Parsed.BodyLength == 0;
                Answer(connection, item.Answer.Proceed ? Busy() : item.Answer,
                       bodyless && item.KeepAlive && !Stopping, now);
                continue;
            }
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
        // Most answers go out in one send: the loop waits to write only when the socket is full.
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
            {
                Want(connection, EPOLLOUT);
                return;
            }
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
            std::string().swap(connection.In);
            connection.Deadline = now + 1000;
            Want(connection, EPOLLIN | EPOLLRDHUP);
            return;
        }
        connection.Writing = false;
        // An answer of a table page or a replay is large; the connection may idle a long while.
        std::string().swap(connection.Out);
        Want(connection, EPOLLIN | EPOLLRDHUP);
        if (connection.In.empty())
        {
            connection.Idle = true;
            connection.Deadline = now + Limits.IdleMs;
            connection.IdlePlace = IdleOrder.insert(IdleOrder.end(), connection.Fd);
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
            if (connection.Waiting)
            {
                // The store (or the re-run) did not answer in time: the client is told so, and
                // the work, if it ever ends, answers nothing.
                connection.Cancel->store(true);
                connection.Cancel.reset();
                connection.Waiting = false;
                connection.HaveHead = false;
                ReleaseBody(connection);
                Answer(connection, {503, "text/plain", "ERROR|the server could not answer in time|"}, false,
                       now);
                continue;
            }
            // A request cut off half-way is told why, once, without waiting for the client.
            if (!connection.Writing && !connection.Idle && !connection.Draining &&
                (!connection.In.empty() || connection.HaveHead))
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
    TLanes& Lanes;
    TBodyBudget& Budget;
    TAddressCounts& Addresses;
    std::list<int> IdleOrder;
    int Epoll = -1;
    std::shared_ptr<TMailbox> Box = std::make_shared<TMailbox>();
    int64_t NextSweep = 0;
    uint64_t NextId = 0;
    std::unordered_map<int, std::unique_ptr<TConnection>> Connections;
};

void TWorkers::Work(TLanes& lanes)
{
    while (true)
    {
        TLaterJob job;
        {
            std::unique_lock guard(Lock);
            Ready.wait(guard, [this] { return Done || !Turns.empty(); });
            if (Done)
                return;
            const std::string key = std::move(Turns.front());
            Turns.pop_front();
            std::deque<TLaterJob>& queue = ByKey[key];
            job = std::move(queue.front());
            queue.pop_front();
            --Waiting;
            if (OnePerKey)
                Running.insert(key);
            else if (!queue.empty())
                Turns.push_back(key);
            if (queue.empty())
                ByKey.erase(key);
        }
        // A client that left, or was answered 503 meanwhile, costs nothing more.
        if (!job.Cancel->load())
        {
            THttpAnswer answer;
            try
            {
                answer = job.Work(*job.Cancel);
            }
            catch (const std::exception& e)
            {
                ServerLog::StoreError(e.what());
                answer = {500, "text/plain", "ERROR|server error|"};
            }
            bool handed = false;
            if (answer.Elsewhere && !answer.Later && !job.Cancel->load())
            {
                StartElsewhere(answer, job.Loop->Reply(job.Fd, job.Id, job.KeepAlive));
                handed = true;
            }
            else if (answer.Later && !job.Cancel->load())
            {
                TLaterJob next{
                    job.Loop, job.Fd, job.Id, job.KeepAlive, job.Cancel, answer.Key, std::move(answer.Later)};
                handed = lanes.Of(answer.Lane).Add(std::move(next));
                if (handed)
                {
                    // The connection now waits as long as the new lane's work may take.
                    THttpAnswer wait;
                    wait.Lane = answer.Lane;
                    wait.WaitMs = answer.WaitMs;
                    job.Loop->Complete(job.Fd, job.Id, job.KeepAlive, std::move(wait), true);
                }
                else
                    answer = Busy();
            }
            if (!handed && (answer.Later || answer.Elsewhere))
                answer = Busy(); // the client left, or the server stops: the work is not begun
            if (!handed)
                job.Loop->Complete(job.Fd, job.Id, job.KeepAlive, std::move(answer));
        }
        if (OnePerKey)
        {
            std::lock_guard guard(Lock);
            Running.erase(job.Key);
            if (ByKey.count(job.Key))
            {
                Turns.push_back(job.Key);
                Ready.notify_one();
            }
        }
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
    TLanes lanes(Limits);
    TBodyBudget budget(Limits.BodyBudget);
    TAddressCounts addresses;
    std::vector<std::unique_ptr<TLoop>> loops;
    for (int i = 0; i < std::max(Limits.Loops, 1); ++i)
        loops.push_back(
            std::make_unique<TLoop>(Limits, Handler, ListenFd, WakeFd, Stopping, lanes, budget, addresses));
    lanes.Start(Limits);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < loops.size(); ++i)
        threads.emplace_back([&loop = *loops[i]] { loop.Run(); });
    loops[0]->Run();
    for (std::thread& thread : threads)
        thread.join();
    // The loops are gone from the workers' view only once no worker can still answer into them.
    lanes.Finish();
}

void THttpFront::Stop()
{
    Stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(WakeFd, &one, sizeof one);
}
