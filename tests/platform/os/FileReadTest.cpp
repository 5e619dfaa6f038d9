/*
 * Before each test, the fixture makes a fresh /tmp folder holding the ten-byte file "0123456789",
 * and it removes the folder afterwards. The tests check the error codes from a failed open, reads
 * that return fewer bytes only at the end, relative position moves and file size, and a read-only
 * mapping that stays readable after the file's name is deleted.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/File.h"
#include "os/FileMapping.h"

namespace ZEL::os {
namespace {

class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/zel-os-read-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        m_folder = pattern;
        m_file = m_folder + "/data.bin";
        std::ofstream(m_file, std::ios::binary) << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string m_folder;
    std::string m_file;
};

TEST_F(FileReadTest, OpenFailsWithTheSystemError)
{
    struct Row {
        std::string path;
        int error;
    };
    // A folder is refused with EISDIR, and an empty path with ENOENT.
    const Row rows[] = {{m_folder + "/missing", ENOENT}, {m_folder, EISDIR}, {"", ENOENT}};
    for (const Row& row : rows) {
        int error = 0;
        EXPECT_EQ(OpenFileForReading(row.path.c_str(), true, &error), kNullHandle) << row.path;
        EXPECT_EQ(error, row.error) << row.path;
    }
}

TEST_F(FileReadTest, ReadsMovesAndMeasures)
{
    int error = -1;
    Handle file = OpenFileForReading(m_file.c_str(), true, &error);
    ASSERT_NE(file, kNullHandle);
    EXPECT_EQ(error, 0);
    uint64_t size = 0;
    ASSERT_TRUE(GetFileSize(file, size));
    EXPECT_EQ(size, 10u);

    char buffer[16] = {};
    size_t done = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 4, done));
    EXPECT_EQ(std::string(buffer, done), "0123");
    uint64_t position = 0;
    // The move is relative: after reading 4 bytes the position is 4, and moving by 3 gives 7.
    ASSERT_TRUE(MoveFilePosition(file, 3, position));
    EXPECT_EQ(position, 7u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, done));  // fewer only at the end
    EXPECT_EQ(std::string(buffer, done), "789");
    // A position past the end is allowed; reads there find nothing.
    ASSERT_TRUE(MoveFilePosition(file, 100, position));
    // 7 + 100 = 110, a position past the end.
    EXPECT_EQ(position, 110u);
    ASSERT_TRUE(ReadFile(file, buffer, 4, done));
    EXPECT_EQ(done, 0u);
    // Moving by -1000 from 110 would give a negative position, so the move fails with EINVAL.
    EXPECT_FALSE(MoveFilePosition(file, -1000, position, &error));
    EXPECT_EQ(error, EINVAL);
    CloseHandle(file);
    EXPECT_EQ(file, kNullHandle);
    // The handle was nulled by CloseHandle, so the read fails with EBADF.
    EXPECT_FALSE(ReadFile(file, buffer, 4, done, &error));
    EXPECT_EQ(error, EBADF);
}

TEST_F(FileReadTest, MapsTheWholeFileAndOutlivesItsName)
{
    Handle file = OpenFileForReading(m_file.c_str(), false);
    ASSERT_NE(file, kNullHandle);
    const void* view = MapFileReadOnly(file, 10);
    ASSERT_NE(view, nullptr);
    // The name goes; the handle and the view stay valid.
    int error = -1;
    ASSERT_TRUE(DeleteFile(m_file.c_str(), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_EQ(std::memcmp(view, "0123456789", 10), 0);
    UnmapFile(view, 10);
    // Unmapping nullptr is expected to do nothing.
    UnmapFile(nullptr, 10);
    EXPECT_FALSE(DeleteFile(m_file.c_str(), &error));
    EXPECT_EQ(error, ENOENT);

    // No bytes, no view.
    EXPECT_EQ(MapFileReadOnly(file, 0, &error), nullptr);
    EXPECT_EQ(error, EINVAL);
    CloseHandle(file);
}

}  // namespace
}  // namespace ZEL::os
