#pragma once

#include <sys/types.h>

#include <string>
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
