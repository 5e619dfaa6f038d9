// A temporary file without a name: reached by path while it is open, never seen in its folder,
// gone once closed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/AnonymousFile.h"
#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

TEST(AnonymousFileTest, OpenedByPathNeverInItsFolderGoneWhenClosed)
{
    TempFolder dir;
    os::AnonymousFile file;
    ASSERT_TRUE(file.Create(dir.Path().c_str()));
    const std::string path = file.Path();
    ASSERT_FALSE(path.empty());
    // Written and read back through its path, as code that opens files by name does.
    FILE* out = std::fopen(path.c_str(), "ab");
    ASSERT_NE(nullptr, out);
    std::fputs("1.0|2.0|a|b\n", out);
    std::fclose(out);
    EXPECT_EQ("1.0|2.0|a|b\n", TempFolder::Read(path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    file.Close();
    EXPECT_TRUE(file.Path().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(AnonymousFileTest, AMissingFolderIsAnError)
{
    TempFolder dir;
    os::AnonymousFile file;
    int error = 0;
    EXPECT_FALSE(file.Create((dir / "missing").c_str(), &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_TRUE(file.Path().empty());
}

}  // namespace
}  // namespace ZEL::test
