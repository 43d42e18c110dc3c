#include "platform/ProcessArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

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
    if (getppid() != parent)
        _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    close_range(3, ~0u, 0);
    struct sigaction defaults
    {
    };
    defaults.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaults, nullptr);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, argv, envp);
    _exit(127);
}
