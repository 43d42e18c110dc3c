#pragma once

#include <string>

// Plain sockets for tests that must misbehave as no HTTP library would: trickle a request, hold
// a connection silent, open a thousand at once. Loopback only.

// A blocking connection to 127.0.0.1:port, from the loopback address `from` when given; -1 on
// failure.
int ConnectLoopback(int port, const char* from = nullptr);

// Sends the bytes and reads until the server closes or one whole answer (by its Content-Length)
// has come, for at most timeoutMs. Empty when nothing came.
std::string RawExchange(int port, const std::string& request, int timeoutMs = 10000,
                        const char* from = nullptr);

// Reads what the connection receives until it closes or one whole answer has come, for at most
// timeoutMs.
std::string ReadAnswer(int fd, int timeoutMs);

// The status of an HTTP answer, 0 when it is none.
int StatusOf(const std::string& answer);

// Lets this process open as many descriptors as its hard limit allows.
void RaiseDescriptorLimitForTests();
