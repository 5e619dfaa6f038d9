#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "os/FileSystem.h"

namespace ZEL::os {
namespace {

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
