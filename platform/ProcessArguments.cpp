/*
 * Starts a child process wired to pipes and collects what it writes. ArgumentVector and TPipe
 * prepare what SpawnPipedChild needs before the fork, WriteAllBytes fills the child's input, and
 * AwaitChild drains its output and then reaps it. The parent must close its own copy of the
 * child's output end before AwaitChild, or the end of the output never comes.
 */
#include "platform/ProcessArguments.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

std::vector<char*> ArgumentVector(std::vector<std::string>& args)
{
    std::vector<char*> vector;
    vector.reserve(args.size() + 1);
    for (std::string& arg : args)
        vector.push_back(arg.data());
    vector.push_back(nullptr);
    return vector;
}

TPipe::TPipe()
{
    [[maybe_unused]] const int ignored = pipe2(Fd, O_CLOEXEC);
}

TPipe::~TPipe()
{
    Close(0);
    Close(1);
}

void TPipe::Close(int end)
{
    if (Fd[end] >= 0)
        close(Fd[end]);
    // With -1 here a second Close, or the destructor, does nothing; the old number may by then
    // belong to another file.
    Fd[end] = -1;
}

pid_t SpawnPipedChild(const char* program, char* const argv[], char* const envp[], int in, int out)
{
    const pid_t parent = getpid();
    sigset_t none;
    sigemptyset(&none);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Only system calls from here to exec: the parent has other threads.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl; a changed parent id shows that
    // it died before.
    if (getppid() != parent)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    close_range(3, ~0u, 0);
    struct sigaction defaults
    {
    };
    defaults.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive execve, so both are reset here.
    sigaction(SIGPIPE, &defaults, nullptr);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, envp);
    _exit(127);
}

void WriteAllBytes(int fd, std::string_view bytes)
{
    for (size_t sent = 0; sent < bytes.size();)
    {
        const ssize_t put = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        sent += static_cast<size_t>(put);
    }
}

TChildEnd AwaitChild(pid_t pid, int fd, size_t keep, const std::function<bool(size_t held)>& stop)
{
    TChildEnd end;
    while (true)
    {
        if (!end.Killed && stop(end.Output.size()))
        {
            kill(pid, SIGKILL);
            end.Killed = true;
        }
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The test comes before the append, so Output may pass keep: with keep 100000, two full
        // reads leave 131072 bytes. Later bytes are read and dropped, so the child never blocks on
        // a full pipe.
        if (end.Output.size() < keep)
            end.Output.append(buffer, static_cast<size_t>(got));
    }
    while (waitpid(pid, &end.Status, 0) < 0 && errno == EINTR)
    {
    }
    return end;
}
