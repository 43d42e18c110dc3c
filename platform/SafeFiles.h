#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Files the game reads from the player's folders and files it keeps there. A name may stand for
// anything the player (or a damaged disk) put there, so a read opens nothing but a regular file:
// a named pipe would block the game forever, a device could be endless.

// The one whole-file reader of the program: everything that reads a file whole (settings,
// replays, ghosts, archives, sounds, scripts) reads it through here.
// Hands the regular file at path to append piece by piece, at most limit + 1 bytes. False with
// the reason otherwise: the system's ("No such file or directory") or what was found instead of a
// file ("it is a named pipe, not a file").
bool ReadRegularFileInPieces(const std::string& path, size_t limit,
                             const std::function<void(const char* data, size_t size)>& append,
                             std::string& error);

// Reads the regular file at path whole into bytes (a std::string or a vector of bytes), at most
// limit + 1 bytes (so a caller can tell a file over its limit). False with the reason, and bytes
// empty, otherwise.
template <typename TBytes>
bool ReadRegularFile(const std::string& path, size_t limit, TBytes& bytes, std::string& error)
{
    bytes.clear();
    const bool read = ReadRegularFileInPieces(
        path, limit,
        [&bytes](const char* data, size_t size)
        {
            using TByte = typename TBytes::value_type;
            const auto* first = reinterpret_cast<const TByte*>(data);
            bytes.insert(bytes.end(), first, first + size);
        },
        error);
    if (!read)
        bytes.clear();
    return read;
}

// Whether the error of ReadRegularFile said that nothing is there.
bool IsMissingFileError(const std::string& error);

// Writes bytes to a temporary file of its own beside path (path.XXXXXX.tmp), syncs it, renames it
// over path and syncs the folder, so a crash, a power cut or a full disk never leaves a
// half-written file, and two games writing at once never share a temporary file. False with the
// system's reason ("No space left on device") when it failed; whatever stood at path is then
// untouched and no temporary file is left.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error);

// The suffix of ReplaceFile's temporary files, and the length of the unique part before it.
inline constexpr const char* kTemporaryFileSuffix = ".tmp";
inline constexpr size_t kTemporaryUniqueLength = 7; // ".XXXXXX"
