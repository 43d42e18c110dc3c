/*
 * Checks that both forms of ReadRegularFile, into a string and into a byte vector, give the same
 * bytes, result and error text. One table of files and limits drives them, covering a missing
 * file, a folder and a pipe as well as regular files.
 */
#include "platform/SafeFiles.h"

#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

TEST(SafeFiles, TheOneReaderReadsRegularFilesWholeUpToOneByteOverItsLimitAndNothingElse)
{
    const fs::path dir = MakeTempDir("safefiles");
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before they
    // are read.
    std::ofstream(dir / "five", std::ios::binary) << "12345";
    std::ofstream(dir / "empty", std::ios::binary);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct TCase
    {
        const char* Name;
        size_t Limit;
        bool Read;
        const char* Bytes;
        const char* Error;
    };
    const TCase cases[] = {
        {"five", 100, true, "12345", ""},
        {"five", 5, true, "12345", ""},
        // One byte beyond the limit tells the caller the file is over it, without reading it all.
        {"five", 3, true, "1234", ""},
        {"empty", 10, true, "", ""},
        {"missing", 10, false, "", "No such file or directory"},
        {"folder", 10, false, "", "it is a folder, not a file"},
        // Never opened for reading: a pipe without a writer would wait for ever.
        {"pipe", 10, false, "", "it is a named pipe, not a file"},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Limit));
        const std::string path = (dir / c.Name).string();
        // The outputs start out filled, so a read that appended, or a failed read that left old
        // contents behind, would show up in the comparisons with Bytes.
        std::string text = "left over", textError;
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string bytesError;
        EXPECT_EQ(ReadRegularFile(path, c.Limit, text, textError), c.Read);
        EXPECT_EQ(ReadRegularFile(path, c.Limit, bytes, bytesError), c.Read);
        EXPECT_EQ(text, c.Bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Bytes);
        EXPECT_EQ(textError, c.Error);
        EXPECT_EQ(bytesError, c.Error);
    }
    fs::remove_all(dir);
}
