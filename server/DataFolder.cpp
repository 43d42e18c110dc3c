/*
 * Checks a data folder from the outside in, first the folder itself, then each archive's presence,
 * size and structure, and returns the first problem found as a phrase.
 */
#include "server/DataFolder.h"

#include "engine/OilFormat.h"
#include "platform/SafeFiles.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

std::string GameDataProblem(const std::string& root)
{
    std::error_code ec;
    // With an error_code a failed lookup does not throw: an unknown status, as when access is
    // denied, passes the next test and is reported as not a folder.
    const fs::file_status folder = fs::status(root, ec);
    if (!fs::exists(folder))
        return "it does not exist";
    if (!fs::is_directory(folder))
        return "it is not a folder";
    for (const char* name : {"Data/data1.oil", "Data/data2.oil"})
    {
        const fs::path file = fs::path(root) / name;
        if (!fs::is_regular_file(file, ec))
            return std::string("it holds no ") + name + " (is it the game's data folder?)";
        // No archive of the game comes near this.
        constexpr size_t kMaxArchiveBytes = 512u << 20;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadRegularFile(file.string(), kMaxArchiveBytes, bytes, error) ||
            bytes.size() > kMaxArchiveBytes)
            return std::string(name) + " cannot be read" + (error.empty() ? "" : ": " + error);
        // Parsed only to prove the archive whole; the result is dropped.
        const TOilReadResult archive = ReadOilArchive(bytes.data(), bytes.size());
        if (!archive.Ok)
            return std::string(name) + " is damaged: " + archive.Error;
    }
    return "";
}
