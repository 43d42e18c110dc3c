#pragma once

#include <string>
#include <vector>

// Lets the desktop open a web address in the browser (SDL_OpenURL: "xdg-open ADDRESS" with an
// argument vector, never a shell). Only http and https addresses are handed on. In headless
// mode nothing is started; the address is only recorded. False, with the reason for the
// player in Error when one is given, when the address is no web address or no browser can be
// started.
bool OpenWebAddress(const std::string& address, std::string* error = nullptr);

// True when the desktop's opener, xdg-open, is a program on PATH: without it no page opens.
bool WebBrowserAvailable();

// True for an http:// or https:// address without blanks or control characters.
bool IsWebAddress(const std::string& address);

// Every address OpenWebAddress accepted since start, oldest first.
const std::vector<std::string>& ShellOpenLog();
void ClearShellOpenLog();
