#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The null-ended array of C strings that posix_spawn takes as its argument or environment
// vector. It points into args, which must outlive it and stay unchanged while it is used.
std::vector<char*> ArgumentVector(std::vector<std::string>& args);

// A pipe whose two ends are closed on exec and when it goes.
struct TPipe
{
    int Fd[2] = {-1, -1};
    TPipe();
    ~TPipe();
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    void Close(int end);
    bool Ok() const { return Fd[0] >= 0 && Fd[1] >= 0; }
};

// Starts program as a child that reads in as its standard input and writes its standard output
// to out, and dies with this process, even when this one is killed. Nothing else of this process
// reaches it (no other descriptor, no blocked signal, SIGPIPE at its default). argv and envp as
// execve takes them. The child's process, or -1 when none could be made.
pid_t SpawnPipedChild(const char* program, char* const argv[], char* const envp[], int in, int out);

// Writes bytes to fd as far as its reader takes them: a reader that has gone ends it early (the
// caller decides what SIGPIPE does meanwhile).
void WriteAllBytes(int fd, std::string_view bytes);

// How a child started by SpawnPipedChild ended: what it wrote (as much as was kept), whether it
// was killed, and its wait status.
struct TChildEnd
{
    std::string Output;
    bool Killed = false;
    int Status = 0;
};

// Reads what the child writes to fd until it closes it, keeping output while less than keep bytes
// are held, then waits for the child. stop is asked at every read and every 100 ms with the bytes
// held; once it says so the child is killed and the rest of its output drained.
TChildEnd AwaitChild(pid_t pid, int fd, size_t keep, const std::function<bool(size_t held)>& stop);
