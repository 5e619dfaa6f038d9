// Renames that never replace a file, and temporary files made in a given folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "os/FileRename.h"
#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

TEST(RenameNoReplaceTest, RefusesAnExistingTarget)
{
    TempFolder dir;
    std::string a = dir.Write("a", "old");
    std::string b = dir.Write("b", "keep");
    EXPECT_EQ(EEXIST, os::RenameNoReplace(a.c_str(), b.c_str()));
    EXPECT_EQ("keep", TempFolder::Read(b));
    EXPECT_EQ("old", TempFolder::Read(a));
    EXPECT_EQ(0, os::RenameNoReplace(a.c_str(), (dir / "c").c_str()));
    EXPECT_EQ("old", TempFolder::Read(dir / "c"));
    EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(RenameNoReplaceTest, TempFilesAreUniqueAndExist)
{
    TempFolder dir;
    std::string first, second;
    ASSERT_TRUE(os::CreateTempFile(dir.Path().c_str(), "ver", first));
    ASSERT_TRUE(os::CreateTempFile(dir.Path().c_str(), "ver", second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(0u, std::filesystem::file_size(first));
    EXPECT_EQ(0u, std::filesystem::path(first).filename().string().rfind("ver", 0));
    int error = 0;
    EXPECT_FALSE(os::CreateTempFile((dir / "missing").c_str(), "ver", first, &error));
    EXPECT_EQ(ENOENT, error);
}

TEST(RenameNoReplaceTest, TempFoldersArePrivateAndUnique)
{
    TempFolder dir;
    std::string first;
    std::string second;
    ASSERT_TRUE(os::CreateTempFolder(dir.Path().c_str(), "setup-", first));
    ASSERT_TRUE(os::CreateTempFolder((dir.Path().string() + "/").c_str(), "setup-", second));
    EXPECT_NE(first, second);
    EXPECT_EQ(0u, std::filesystem::path(first).filename().string().rfind("setup-", 0));
    EXPECT_EQ(std::filesystem::perms::owner_all,
              std::filesystem::status(first).permissions() & std::filesystem::perms::all);
    std::string missing;
    int error = 0;
    EXPECT_FALSE(os::CreateTempFolder((dir / "no/such").c_str(), "x", missing, &error));
    EXPECT_EQ(ENOENT, error);
}

}  // namespace
}  // namespace ZEL::test
