// Renames that never replace a file, temporary files made in a given folder, and the
// replacement of a file that leaves no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "os/FileRename.h"
#include "support/HoldingProcess.h"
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

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

uint32_t ModeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(0, ::stat(path.c_str(), &status));
    return status.st_mode & 07777;
}

// The new bytes replace the file whole; a new file gets the mode asked for, a replaced one keeps
// its own; nothing but the file is left in its folder.
TEST(ReplaceFileTest, ReplacesTheBytesAndKeepsOrGivesTheMode)
{
    const struct {
        const char* name;
        bool exists;
        uint32_t existingMode;
        uint32_t newFileMode;
        uint32_t expected;
    } rows[] = {
        {"new file", false, 0, 0644, 0644},
        {"new private file", false, 0, 0600, 0600},
        {"replaced private file", true, 0600, 0644, 0600},
        {"replaced group-readable file", true, 0640, 0600, 0640},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder dir;
        const std::string path = dir / "a.cfg";
        if (row.exists) {
            dir.Write("a.cfg", "old contents that are longer");
            ASSERT_EQ(0, ::chmod(path.c_str(), row.existingMode));
        }
        os::ReplaceOptions options;
        options.newFileMode = row.newFileMode;
        const std::string bytes = "new";
        ASSERT_EQ(0, os::ReplaceFile(path, bytes.data(), bytes.size(), options));
        EXPECT_EQ("new", TempFolder::Read(path));
        EXPECT_EQ(row.expected, ModeOf(path));
        EXPECT_EQ(std::set<std::string>{"a.cfg"}, Names(dir.Path()));
    }
}

// A link at the path is replaced by the file, unless the caller writes through it: then the file
// it leads to is replaced and the link stays.
TEST(ReplaceFileTest, ALinkIsReplacedOrWrittenThrough)
{
    for (const bool through : {false, true}) {
        SCOPED_TRACE(through ? "through the link" : "the link itself");
        TempFolder dir;
        const std::string real = dir.Write("real/a.cfg", "old");
        fs::create_symlink(real, dir / "a.cfg");
        os::ReplaceOptions options;
        options.throughLink = through;
        ASSERT_EQ(0, os::ReplaceFile(dir / "a.cfg", "new", 3, options));
        EXPECT_EQ(through, fs::is_symlink(dir / "a.cfg"));
        EXPECT_EQ("new", TempFolder::Read(dir / "a.cfg"));
        EXPECT_EQ(through ? "new" : "old", TempFolder::Read(real));
        EXPECT_EQ(std::set<std::string>{"a.cfg"}, Names(dir / "real"));
    }
}

TEST(ReplaceFileTest, AMissingFolderFailsAndMakesNothing)
{
    TempFolder dir;
    EXPECT_EQ(ENOENT, os::ReplaceFile(dir / "no/such/a.cfg", "x", 1));
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// What an ended writer left between linking its temporary file and renaming it goes with the
// next replacement of the same file; the temporary of a writer that is still at it, and names
// that are not such temporaries of this file, stay.
TEST(ReplaceFileTest, AbandonedTemporariesOfTheFileGoButAWritersOwnStays)
{
    TempFolder dir;
    dir.Write("a.cfg", "old");
    dir.Write("a.cfg.0123abcd.tmp", "ended writer");
    const std::string held = dir.Write("a.cfg.89abcdef.tmp", "living writer");
    dir.Write("b.cfg.0123abcd.tmp", "another file's");
    dir.Write("a.cfg.0123ABCD.tmp", "not of that form");
    dir.Write("a.cfg.tmp", "not of that form");
    test::HoldingProcess writer([&held] {
        const int fd = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    });
    ASSERT_TRUE(writer.Holds());
    ASSERT_EQ(0, os::ReplaceFile(dir / "a.cfg", "new", 3));
    EXPECT_EQ("new", TempFolder::Read(dir / "a.cfg"));
    EXPECT_EQ(
        (std::set<std::string>{"a.cfg", "a.cfg.89abcdef.tmp", "b.cfg.0123abcd.tmp", "a.cfg.0123ABCD.tmp", "a.cfg.tmp"}),
        Names(dir.Path()));
    // Once that writer has ended, its temporary is abandoned as well.
    writer.Kill();
    EXPECT_EQ(1, os::RemoveAbandonedReplacements(dir / "a.cfg"));
    EXPECT_FALSE(fs::exists(held));
}

}  // namespace
}  // namespace ZEL::test
