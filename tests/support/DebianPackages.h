#pragma once

#include <map>
#include <string>

// The four Debian packages of this build, made by cpack into a temporary folder that goes with
// the object.
struct TDebianPackages
{
    TDebianPackages();
    ~TDebianPackages();
    TDebianPackages(const TDebianPackages&) = delete;
    TDebianPackages& operator=(const TDebianPackages&) = delete;

    // The package files by package name ("dravelo", "dravelo-data", "dravelo-server"); a name
    // is missing when cpack did not make its file.
    std::map<std::string, std::string> Files;
    // What cpack said, for a failure's message.
    std::string CpackOutput;
    std::string Dir;
};
