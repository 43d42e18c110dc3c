#pragma once

#include <string>
#include <vector>

// Starts a program found on PATH with the given argument vector (argv[0] is the program),
// without a shell, and does not wait for it. False with the reason when it could not start.
bool SpawnDetached(const std::vector<std::string>& argv, std::string& error);

// Lets the desktop open a web address in the browser ("xdg-open ADDRESS"). Only http and
// https addresses are handed on. In headless mode nothing is started; the address is only
// recorded. True when the address was accepted.
bool OpenWebAddress(const std::string& address);

// True for an http:// or https:// address without blanks or control characters.
bool IsWebAddress(const std::string& address);

// Every address OpenWebAddress accepted since start, oldest first.
const std::vector<std::string>& ShellOpenLog();
void ClearShellOpenLog();
