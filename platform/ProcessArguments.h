#pragma once

#include <string>
#include <vector>

// The null-ended array of C strings that posix_spawn takes as its argument or environment
// vector. It points into args, which must outlive it and stay unchanged while it is used.
std::vector<char*> ArgumentVector(std::vector<std::string>& args);
