/*
 * Covers handle-based file access. It checks that positioned reads and writes leave the file
 * position alone and that temporary files are made with a prefix and a suffix of six characters.
 * It also checks byte-range copies between two files, the machine name and network cards, and
 * ending a child process with its reported exit code.
 */
#include "os/File.h"
#include "os/FileAccess.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "os/MachineInfo.h"
#include "os/Process.h"
#include "os/SharedFile.h"
#include "os/Wait.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

using test::TempFolder;

TEST(FileAccessTest, PositionedReadsAndWritesLeaveThePositionAlone)
{
    TempFolder folder;
    std::string path;
    int error = 0;
    // The call returns an open handle and fills path with the new file's name.
    Handle file = CreateOpenTempFile(folder.Path().c_str(), "cab", path, &error);
    ASSERT_NE(file, kNullHandle) << error;
    EXPECT_EQ(path.rfind((folder.Path() / "cab").string(), 0), 0u);
    // The name is "cab" in the folder plus six characters, e.g. "cab" followed by a six-character
    // unique part.
    EXPECT_EQ(path.size(), (folder.Path() / "cab").string().size() + 6);
    ASSERT_TRUE(WriteFileAt(file, 0, "hello world", 11));
    ASSERT_TRUE(WriteFileAt(file, 6, "there", 5));
    uint64_t position = 1;
    // A move of 0 reports the current position. It is preset to 1 so that an unfilled result
    // fails, and it reads 0 because the two WriteFileAt calls did not move the position.
    ASSERT_TRUE(MoveFilePosition(file, 0, position));
    EXPECT_EQ(position, 0u);
    char buffer[32] = {};
    size_t done = 0;
    // 32 bytes are asked for but only 11 exist, so done is 11.
    ASSERT_TRUE(ReadFileAt(file, 0, buffer, sizeof(buffer), done));
    EXPECT_EQ(std::string(buffer, done), "hello there");

    FileStatus status;
    ASSERT_TRUE(GetFileStatus(file, status));
    EXPECT_EQ(status.size, 11u);
    // The temporary file is readable and writable only by its owner.
    EXPECT_EQ(status.mode, 0600u);
    EXPECT_TRUE(status.isRegularFile);
    EXPECT_FALSE(status.isFolder);
    EXPECT_GE(status.modifyTime, status.creationTime);
    CloseHandle(file);

    EXPECT_EQ(OpenFileForReading((folder / "missing").c_str(), true, &error), kNullHandle);
    // A missing path gives ENOENT both when opening and when creating a temporary file in it.
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(CreateOpenTempFile((folder / "missing").c_str(), "x", path, &error), kNullHandle);
    EXPECT_EQ(error, ENOENT);
}

// A range of one file lands at an offset of another, the rest of the target untouched; a range
// that runs past the source's end copies what there is.
TEST(FileAccessTest, CopyFileRangeCopiesBetweenFilesUpToTheSourceEnd)
{
    TempFolder folder;
    const std::string source = folder.Write("source", "0123456789abcdef");
    const std::string target = folder.Write("target", "................");
    int error = 0;
    Handle from = OpenFileForReading(source.c_str(), false, &error);
    ASSERT_NE(from, kNullHandle) << error;
    Handle to = OpenSharedFile(target.c_str(), true, &error);
    ASSERT_NE(to, kNullHandle) << error;

    size_t done = 0;
    // Copies source bytes 4..9 ("456789") to target offsets 2..7.
    ASSERT_TRUE(CopyFileRange(from, 4, to, 2, 6, done, &error)) << error;
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(TempFolder::Read(target), "..456789........");
    // 10 bytes are asked for from offset 12, but only "cdef" remains, so done is 4. Writing at
    // offset 14 grows the 16-byte target to 18 bytes.
    ASSERT_TRUE(CopyFileRange(from, 12, to, 14, 10, done, &error)) << error;
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(TempFolder::Read(target), "..456789......cdef");
    CloseHandle(from);
    CloseHandle(to);
}

TEST(FileAccessTest, MachineNameAndNetworkCards)
{
    // Only the first line of the kernel's hostname file is compared.
    std::ifstream in("/proc/sys/kernel/hostname");
    std::string expected;
    std::getline(in, expected);
    EXPECT_EQ(GetMachineName(), expected);
    std::vector<NetworkCard> cards;
    ASSERT_TRUE(GetNetworkCards(cards));
    for (const NetworkCard& card : cards) {
        // Loopback is left out, and each listed card has a non-empty address.
        EXPECT_NE(card.name, "lo");
        EXPECT_FALSE(card.address.empty());
    }
}

TEST(FileAccessTest, TerminateProcessEndsAChild)
{
    uint32_t pid = 0;
    ASSERT_TRUE(StartProcess("/bin/sleep", {"sleep", "60"}, pid));
    Handle process = OpenProcess(pid);
    ASSERT_NE(process, kNullHandle);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(TerminateProcess(process));
    ASSERT_EQ(WaitForAny(&process, 1, 30.0f), 0);
    int code = 0;
    ASSERT_TRUE(GetProcessExitCode(process, code));
    // A child ended by TerminateProcess reports exit code -1.
    EXPECT_EQ(code, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    CloseHandle(process);

    errno = 0;
    EXPECT_FALSE(StartProcess("/no/such/program", {"x"}, pid));
    // A failed start leaves ENOENT in errno for a missing program.
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace ZEL::os
