#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/FileSystem.h"

namespace ZEL::os {
namespace {

TEST(FreeDiskSpace, PathsNotThereAreMeasuredAtTheirNearestExistingParent)
{
    // Walking up ends at the file-system root for an absolute path and at the current folder
    // for a relative one.
    for (const char* path : {"/no-such-folder-of-the-test/a/b", "no-such-folder-of-the-test/a", "/"}) {
        EXPECT_NE(FreeDiskSpace(path), UINT64_MAX) << path;
    }
    EXPECT_EQ(FreeDiskSpace(""), UINT64_MAX);
    EXPECT_EQ(FreeDiskSpace(nullptr), UINT64_MAX);
}

// Files, folders and read-only files can be synced; a path that does not exist or a
// descriptor that is closed cannot.
TEST(FileSystemSync, FilesAndFolders)
{
    char folder[] = "/tmp/zel-os-sync-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string file = std::string(folder) + "/a.cfg";
    std::ofstream(file) << "bytes";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);

    struct Row {
        std::string path;
        bool synced;
    };
    const Row rows[] = {
        {file, true},
        {folder, true},
        {std::string(folder) + "/missing", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SyncPath(row.path.c_str()), row.synced) << "'" << row.path << "'";
    EXPECT_FALSE(SyncPath(nullptr));

    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(SyncFile(fd));
    ::close(fd);
    EXPECT_FALSE(SyncFile(fd));
    EXPECT_EQ(errno, EBADF);

    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ZEL::os

namespace ZEL::os {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file created for writing starts empty (an old one is emptied), takes every byte, and a
// symbolic link at its path is refused without touching the link's target.
TEST(FileSystemWrite, CreatesEmptiesAndRefusesLinks)
{
    char folder[] = "/tmp/zel-os-write-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string file = std::string(folder) + "/log.txt";
    std::ofstream(file) << "old contents that must go";

    Handle handle = CreateFileForWriting(file.c_str());
    ASSERT_NE(kNullHandle, handle);
    const std::string text(100000, 'x');
    EXPECT_TRUE(WriteToFile(handle, text.data(), text.size()));
    CloseHandle(handle);
    EXPECT_EQ(text, ReadAll(file));

    const std::string target = std::string(folder) + "/target.txt";
    std::ofstream(target) << "kept";
    const std::string link = std::string(folder) + "/link.txt";
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    int error = 0;
    EXPECT_EQ(kNullHandle, CreateFileForWriting(link.c_str(), &error));
    EXPECT_EQ(ELOOP, error);
    EXPECT_EQ("kept", ReadAll(target));

    EXPECT_EQ(kNullHandle, CreateFileForWriting((std::string(folder) + "/missing/log.txt").c_str(), &error));
    EXPECT_EQ(ENOENT, error);

    // A file that only its owner may read.
    const std::string own = std::string(folder) + "/own.bin";
    handle = CreateFileForWriting(own.c_str(), &error, 0600);
    ASSERT_NE(kNullHandle, handle);
    CloseHandle(handle);
    struct stat status {};
    ASSERT_EQ(0, ::stat(own.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777u);
    std::filesystem::remove_all(folder);
}

TEST(FileSystemFolders, CreateExistsAndCurrentFolder)
{
    char folder[] = "/tmp/zel-os-folders-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string made = std::string(folder) + "/made";
    EXPECT_EQ(0, CreateFolder(made.c_str()));
    EXPECT_EQ(EEXIST, CreateFolder(made.c_str()));
    EXPECT_TRUE(IsFolder(made.c_str()));
    const std::string file = std::string(folder) + "/file";
    std::ofstream(file) << "x";
    EXPECT_EQ(EEXIST, CreateFolder(file.c_str()));
    EXPECT_FALSE(IsFolder(file.c_str()));
    EXPECT_TRUE(PathExists(file.c_str()));
    EXPECT_EQ(ENOENT, CreateFolder((std::string(folder) + "/a/b").c_str()));
    EXPECT_FALSE(PathExists((std::string(folder) + "/a").c_str()));
    EXPECT_EQ(std::filesystem::current_path().string(), GetCurrentFolder());
    std::filesystem::remove_all(folder);
}

// The write probes answer for this process's effective ids and change no mode: a read-only
// file or folder refuses a user (root may write it anyway), a missing one is ENOENT.
TEST(FileSystemWriteAccess, FilesAndFoldersByTheirModes)
{
    char folder[] = "/tmp/zel-os-access-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string file = std::string(folder) + "/game";
    const std::string locked = std::string(folder) + "/locked";
    std::ofstream(file) << "bytes";
    std::filesystem::create_directory(locked);
    std::ofstream(locked + "/game") << "bytes";
    std::filesystem::permissions(locked + "/game", std::filesystem::perms::owner_read);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const int refused = ::geteuid() == 0 ? 0 : EACCES;

    EXPECT_EQ(0, CheckFileWriteAccess(file.c_str()));
    EXPECT_EQ(0, CheckFolderWriteAccess(folder));
    EXPECT_EQ(refused, CheckFileWriteAccess((locked + "/game").c_str()));
    EXPECT_EQ(refused, CheckFolderWriteAccess(locked.c_str()));
    EXPECT_EQ(ENOENT, CheckFileWriteAccess((std::string(folder) + "/missing").c_str()));
    EXPECT_EQ(ENOENT, CheckFolderWriteAccess((std::string(folder) + "/missing").c_str()));
    // Nothing was changed to find out.
    EXPECT_EQ(std::filesystem::perms::owner_read, std::filesystem::status(locked + "/game").permissions());

    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ZEL::os
