#pragma once

#include "game/replay/ReplayFile.h"

#include <sys/types.h>

#include <string>

// A replay being written as a video by dravelo-export, the program installed beside the game, while
// the game goes on: its progress is read from what it says on its standard error.
class TExportJob final
{
public:
    TExportJob() = default;
    // A job still running when the game ends is stopped: the exporter leaves no part-written file.
    ~TExportJob();
    TExportJob(const TExportJob&) = delete;
    TExportJob& operator=(const TExportJob&) = delete;

    // The user's videos folder: what xdg-user-dir names for VIDEOS, else ~/Videos.
    static std::string VideosFolder();
    // dravelo-export in folder (empty: beside the running program); empty when it is not there.
    static std::string ExporterPath(const std::string& folder = {});
    // The video's name in the folder: the player's name and the time the export began.
    static std::string VideoName(const std::string& playerName, long long secondsSinceEpoch);

    // Starts the exporter (from exporterFolder, empty: beside the running program) on the replay,
    // writing into folder (made when missing). False with the reason when it cannot start.
    bool Start(const TReplay& replay, const std::string& folder, std::string& error,
               const std::string& exporterFolder = {});
    // Takes what the exporter has said so far; once it has ended, Finished tells how.
    void Poll();

    bool Finished = false;
    bool Succeeded = false;
    int Percent = 0;
    // The video being written.
    std::string Output;
    // The exporter's reason when it failed.
    std::string Failure;

private:
    void Stop();
    pid_t Child = -1;
    int Pipe = -1;
    std::string Pending;
    std::string ReplayCopy;
};
