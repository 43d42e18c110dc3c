#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// A RIFF wave file of 16-bit PCM, mono, at the given rate.
std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& samples, int rate);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
