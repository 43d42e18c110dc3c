#pragma once

#include <cstddef>
#include <string>

// Files the game reads from the player's folders and files it keeps there. A name may stand for
// anything the player (or a damaged disk) put there, so a read opens nothing but a regular file:
// a named pipe would block the game forever, a device could be endless.

// Reads the regular file at path whole, at most limit + 1 bytes (so a caller can tell a file over
// its limit). False with the reason otherwise: the system's ("No such file or directory") or what
// was found instead of a file ("it is a named pipe, not a file").
bool ReadRegularFile(const std::string& path, size_t limit, std::string& bytes, std::string& error);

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
