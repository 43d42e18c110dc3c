/*
 * Collects writable pointers to the strings' own buffers; two arguments give three entries, the
 * last null.
 */
#include "platform/ProcessArguments.h"

std::vector<char*> ArgumentVector(std::vector<std::string>& args)
{
    std::vector<char*> vector;
    vector.reserve(args.size() + 1);
    for (std::string& arg : args)
        vector.push_back(arg.data());
    vector.push_back(nullptr);
    return vector;
}
