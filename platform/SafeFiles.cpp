/*
 * Reads regular files up to a size limit and replaces files as a whole. A read checks the kind of
 * the descriptor it has opened and hands the bytes on in pieces; a replacement is written beside
 * its target, synced and renamed over it, so a reader finds either the old content or the new.
 * Errors travel as the text SystemError makes, which IsMissingFileError compares with, so both
 * must keep using it.
 */
#include "platform/SafeFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string SystemError(int error)
{
    return std::strerror(error);
}

// What stands at a name that is no regular file, as the player would call it.
std::string NotAFile(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : "something else";
    return std::string("it is ") + kind + ", not a file";
}

class TFileDescriptor
{
public:
    explicit TFileDescriptor(int fd) : Fd(fd) {}
    ~TFileDescriptor()
    {
        if (Fd >= 0)
            close(Fd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return Fd; }
    // Closes now, for a caller that must know whether the close failed.
    int Close()
    {
        const int result = close(Fd);
        // The descriptor is given up even when close fails: Linux has freed the number by then,
        // and the destructor must not close it again.
        Fd = -1;
        return result;
    }

private:
    int Fd;
};

bool WriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so the caller gets EIO as a definite reason.
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Syncing the folder makes the rename itself last through a crash. A bare file name has an empty
// parent path, which stands for the working directory.
void SyncFolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    const TFileDescriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        fsync(fd.Get());
}
} // namespace

// A file longer than limit still returns true after handing over limit + 1 bytes; that extra byte
// is how the caller can tell. On a failed read, append may already have received earlier pieces.
bool ReadRegularFileInPieces(const std::string& path, size_t limit,
                             const std::function<void(const char* data, size_t size)>& append,
                             std::string& error)
{
    // Without O_NONBLOCK the open itself would wait for a named pipe's writer.
    TFileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
    {
        error = SystemError(errno);
        return false;
    }
    struct stat status
    {
    };
    if (fstat(fd.Get(), &status) != 0)
    {
        error = SystemError(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode))
    {
        error = NotAFile(status.st_mode);
        return false;
    }
    // Large enough that an archive of megabytes takes few reads.
    char buffer[65536];
    size_t got = 0;
    while (got <= limit)
    {
        // With limit 100000 the reads ask for 65536 and then 34465 bytes, and the loop ends at
        // 100001.
        const size_t want = std::min(sizeof buffer, limit + 1 - got);
        const ssize_t n = read(fd.Get(), buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            error = SystemError(errno);
            return false;
        }
        if (n == 0)
            break;
        append(buffer, static_cast<size_t>(n));
        got += static_cast<size_t>(n);
    }
    return true;
}

bool IsMissingFileError(const std::string& error)
{
    return error == SystemError(ENOENT);
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX" + kTemporaryFileSuffix;
    TFileDescriptor fd(mkstemps(temporary.data(), static_cast<int>(std::strlen(kTemporaryFileSuffix))));
    if (fd.Get() < 0)
    {
        error = SystemError(errno);
        return false;
    }
    // mkstemps makes the file for its owner alone; the game's files have always been ordinary ones.
    fchmod(fd.Get(), 0644);
    // The bytes must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    bool ok = WriteAll(fd.Get(), bytes) && fsync(fd.Get()) == 0;
    // Kept now because the close and the remove below may change errno; the first failure is the
    // one reported.
    int savedErrno = errno;
    if (fd.Close() != 0 && ok)
    {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
    {
        std::remove(temporary.c_str());
        error = SystemError(savedErrno != 0 ? savedErrno : EIO);
        return false;
    }
    SyncFolderOf(path);
    return true;
}
