#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/FileAccess.h"
#include "os/SharedFile.h"
#include "support/HoldingProcess.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

TEST(SharedFile, AWriterInAnotherProcessRefusesWritersButAdmitsReaders)
{
    test::TempFolder folder;
    const std::string path = folder.Write("assets.001", std::string(100, 'x'));
    test::HoldingProcess writer([&path] { return OpenSharedFile(path.c_str(), true) != kNullHandle; });
    ASSERT_TRUE(writer.Holds());

    int error = 0;
    Handle second = OpenSharedFile(path.c_str(), true, &error);
    EXPECT_EQ(kNullHandle, second);
    EXPECT_EQ(kSharingViolation, error);
    EXPECT_EQ(kNullHandle, CreateSharedFile(path.c_str(), &error));
    EXPECT_EQ(kSharingViolation, error);
    EXPECT_EQ(100u, test::TempFolder::Read(path).size()) << "a refused create must not empty the file";

    Handle reader = OpenSharedFile(path.c_str(), false, &error);
    EXPECT_NE(kNullHandle, reader);
    CloseHandle(reader);

    writer.Release();
    Handle now = OpenSharedFile(path.c_str(), true, &error);
    EXPECT_NE(kNullHandle, now) << "the lock ends with the writer's process";
    CloseHandle(now);
}

TEST(SharedFile, TwoWritersInOneProcessExcludeEachOtherUntilTheFirstCloses)
{
    test::TempFolder folder;
    const std::string path = folder.Write("assets.002", "abc");
    Handle first = OpenSharedFile(path.c_str(), true);
    ASSERT_NE(kNullHandle, first);
    int error = 0;
    EXPECT_EQ(kNullHandle, OpenSharedFile(path.c_str(), true, &error));
    EXPECT_EQ(kSharingViolation, error);
    CloseHandle(first);
    Handle second = OpenSharedFile(path.c_str(), true, &error);
    EXPECT_NE(kNullHandle, second);
    CloseHandle(second);
}

TEST(SharedFile, OpeningRefusesMissingFilesAndFolders)
{
    test::TempFolder folder;
    int error = 0;
    EXPECT_EQ(kNullHandle, OpenSharedFile((folder / "missing").c_str(), false, &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_EQ(kNullHandle, OpenSharedFile(folder.Path().c_str(), false, &error));
    EXPECT_EQ(EISDIR, error);
}

TEST(SharedFile, CreateReplacesAndAWritableViewWritesThroughToTheFile)
{
    test::TempFolder folder;
    const std::string path = folder.Write("assets.003", std::string(5000, 'o'));
    Handle file = CreateSharedFile(path.c_str());
    ASSERT_NE(kNullHandle, file);
    EXPECT_EQ(0u, test::TempFolder::Read(path).size());
    ASSERT_TRUE(SetFileSize(file, 65536));
    void* view = MapFileShared(file, 65536, true);
    ASSERT_NE(nullptr, view);
    std::memcpy(view, "ZEAD", 4);

    Handle reader = OpenSharedFile(path.c_str(), false);
    ASSERT_NE(kNullHandle, reader);
    char seen[4] = {};
    size_t done = 0;
    ASSERT_TRUE(ReadFileAt(reader, 0, seen, 4, done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(0, std::memcmp(seen, "ZEAD", 4)) << "a reader sees the view's bytes at once";

    ASSERT_TRUE(WriteFileAt(file, 70000, "tail", 4));
    char tail[8] = {};
    ASSERT_TRUE(ReadFileAt(reader, 69998, tail, 8, done));
    EXPECT_EQ(6u, done) << "a read meeting the end gives the bytes before it";
    EXPECT_EQ(std::string("\0\0tail", 6), std::string(tail, 6));

    UnmapFileShared(view, 65536);
    CloseHandle(reader);
    CloseHandle(file);
}

TEST(SharedFile, ListFolderSortsByNameAndTellsFoldersApart)
{
    test::TempFolder folder;
    folder.Write("assets.010", "a");
    folder.Write("assets.002", "b");
    folder.Write("sub/x", "c");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(folder.Path().c_str(), entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("assets.002", entries[0].name);
    EXPECT_EQ("assets.010", entries[1].name);
    EXPECT_EQ("sub", entries[2].name);
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_TRUE(entries[2].isFolder);

    int error = 0;
    EXPECT_FALSE(ListFolder((folder / "missing").c_str(), entries, &error));
    EXPECT_EQ(ENOENT, error);
}

}  // namespace
}  // namespace ZEL::os
