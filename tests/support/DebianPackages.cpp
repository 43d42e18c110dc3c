#include "tests/support/DebianPackages.h"

#include "tests/support/GameProcess.h"
#include "tests/support/ReplayProcess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

TDebianPackages::TDebianPackages() : Dir(MakeTempDir("packages"))
{
    // One cpack at a time on the machine: each strips and inspects every program of the build, and
    // several at once on a loaded machine outlast their time limit.
    const int lock = open("/tmp/dravelo-cpack.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock >= 0)
        flock(lock, LOCK_EX);
    const TProgramRun cpack = RunProgram({DRAVELO_CPACK, "-G", "DEB", "--config",
                                          std::string(DRAVELO_BUILD_DIR) + "/CPackConfig.cmake", "-B", Dir},
                                         Dir, {}, std::chrono::seconds(300), TErrorOutput::WithOutput);
    if (lock >= 0)
        close(lock);
    CpackOutput = cpack.Out;
    if (cpack.ExitCode != 0)
        return;
    std::string machine = RunProgram({"dpkg", "--print-architecture"}, Dir, {}, std::chrono::seconds(30)).Out;
    while (!machine.empty() && machine.back() == '\n')
        machine.pop_back();
    for (const auto& [name, architecture] : {std::pair<std::string, std::string>{"dravelo", machine},
                                             {"dravelo-data", "all"},
                                             {"dravelo-server", machine},
                                             {"dravelo-export", machine}})
    {
        const fs::path file = fs::path(Dir) / (name + "_" DRAVELO_VERSION "_" + architecture + ".deb");
        if (fs::is_regular_file(file))
            Files[name] = file.string();
    }
}

TDebianPackages::~TDebianPackages()
{
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
}
