#include "server/DataFolder.h"

#include "engine/OilFormat.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

std::string GameDataProblem(const std::string& root)
{
    std::error_code ec;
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
        // Read in one piece: the archives are megabytes.
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes(fs::file_size(file, ec));
        if (!in || ec ||
            !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            return std::string(name) + " cannot be read";
        const TOilReadResult archive = ReadOilArchive(bytes.data(), bytes.size());
        if (!archive.Ok)
            return std::string(name) + " is damaged: " + archive.Error;
    }
    return "";
}
