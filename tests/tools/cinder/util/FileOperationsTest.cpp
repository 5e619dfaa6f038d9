/*
 * Checks the path and file helpers in FileOperations. Pure string tests cover cutting, joining and
 * validating paths and the UTF-8/UTF-16 round trip. Tests on a temporary folder cover creating
 * folders, copying with progress and cancel, truncating, deleting, measuring free space, removing
 * trees, and walking one folder level through a FileVisitor.
 */
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/util/CopyBytesCallback.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/FileVisitor.h"

#include <algorithm>

#include <sys/stat.h>
#include <vector>

namespace {

using namespace cinder_test;

// StripLastComponent edits the path in place and returns false when there is no separator, leaving
// the path empty. GetParentFolder gives the same text without changing its input. '/' and '\' both
// count as separators, and one trailing separator is dropped first, so "a/b/" gives "a" and "b".
TEST(PathCuttingTest, ParentFolderAndFileNamePart)
{
    struct Case {
        std::string path;
        std::string stripped;
        bool strippedResult;
        std::string name;
    } cases[] = {
        {"a\\b\\c", "a\\b", true, "c"},
        {"a\\b\\", "a", true, "b"},
        {"a/b\\c", "a/b", true, "c"},
        {"a/b/c.txt", "a/b", true, "c.txt"},
        {"a/b/", "a", true, "b"},
        {"data\\maps\\region 1\\map #2.dat", "data\\maps\\region 1", true, "map #2.dat"},
        {"c", "", false, "c"},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        EXPECT_EQ(ZEL::StripLastComponent(p), c.strippedResult) << c.path;
        EXPECT_EQ(p, c.stripped) << c.path;
        EXPECT_EQ(ZEL::GetParentFolder(c.path), c.stripped) << c.path;
        EXPECT_EQ(ZEL::FileNamePart(c.path), c.name) << c.path;
    }
}

TEST(PathCuttingTest, TrailingSeparatorAndJoin)
{
    // A joined path is a local path: every separator in its native form.
    struct Case {
        std::string folder;
        std::string withSeparator;
        // The backslash in "d\e" becomes '/'. With an empty folder only the relative part remains,
        // and an existing trailing separator of either kind is not doubled.
        std::string joined;  // JoinPath(folder, "d\\e")
    } cases[] = {
        {"", "", "d/e"},         {"a", "a/", "a/d/e"},  {"/x/a/b", "/x/a/b/", "/x/a/b/d/e"},
        {"a\\", "a\\", "a/d/e"}, {"a/", "a/", "a/d/e"}, {"/", "/", "/d/e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZEL::WithTrailingSeparator(c.folder), c.withSeparator) << c.folder;
        EXPECT_EQ(ZEL::JoinPath(c.folder, "d\\e"), c.joined) << c.folder;
    }
}

// Rejected forms include empty, absolute, drive-letter or any colon, "." or ".." parts, trailing
// or doubled separators, and control characters such as tab. Dots inside a name, as in "a..b", are
// allowed.
TEST(PathSafetyTest, RelativePathsFromOutsideData)
{
    for (const char* ok : {"a", "a\\b.txt", "a/b", "dir\\sub\\file.bin", "\xc3\xa9t\xc3\xa9.txt", "a..b"})
        EXPECT_TRUE(ZEL::IsSafeRelativePath(ok)) << ok;
    for (const char* bad : {"", "\\a", "/a", "C:\\a", "c:a", "..", "a\\..\\b", ".\\a", "a\\", "a\\\\b", "a\tb", "a:b"})
        EXPECT_FALSE(ZEL::IsSafeRelativePath(bad)) << bad;
}

// The third string holds bytes that are not valid UTF-8, and they still come back unchanged after
// the round trip.
TEST(Utf16Test, RoundTripsTextAndRawBytes)
{
    for (std::string s :
         {std::string("plain"), std::string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), std::string("bad\xff\xc3")}) {
        std::u16string w = ZEL::Utf8ToWide(s);
        EXPECT_EQ(ZEL::WideToUtf8(w), s);
    }
    EXPECT_EQ(ZEL::Utf8ToWide("\xe2\x82\xac"), u"\u20ac");
    EXPECT_EQ(ZEL::Utf8ToWide("\xf0\x9f\x98\x80"), u"\U0001F600");
}

class FileOperationsTest : public TempFolderTest {};

// Backslashes are treated as separators, and existing folders count as success. The call fails
// when the target, or any part on the way to it, is a regular file.
TEST_F(FileOperationsTest, CreateDirectoriesAcceptsExistingFoldersAndBackslashes)
{
    EXPECT_TRUE(ZEL::CreateDirectories(Path("x\\y\\z")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("x/y/z")));
    EXPECT_TRUE(ZEL::CreateDirectories(Path("x/y")));
    WriteFile(Path("file"), "f");
    EXPECT_FALSE(ZEL::CreateDirectories(Path("file/sub")));
    EXPECT_FALSE(ZEL::CreateDirectories(Path("file")));
}

// Records every count passed in and asks to cancel once cancelAfter calls have been seen. A
// cancelAfter of 0 never cancels.
struct RecordingCallback : ZEL::CopyBytesCallback {
    void BytesDone(uint64_t count, bool& cancel) override
    {
        counts.push_back(count);
        cancel = cancelAfter != 0 && counts.size() >= cancelAfter;
    }
    void Message(const char*) override {}
    std::vector<uint64_t> counts;
    size_t cancelAfter = 0;
};

// 300000 bytes from offset 100 are reported block by block rather than as running totals: 262144
// first, then 300000 - 262144 = 37856. A zero-length copy with no callback succeeds and writes
// nothing.
TEST_F(FileOperationsTest, CopyReportsEachBlockAndHonoursCancel)
{
    std::string data = RandomBytes(400000, 9);
    WriteFile(Path("src"), data);
    FILE* src = ZEL::OpenFileUtf8(Path("src"), "rb");
    FILE* dst = ZEL::OpenFileUtf8(Path("dst"), "wb");
    RecordingCallback cb;
    EXPECT_TRUE(ZEL::CopyFileWithProgress(src, 100, 300000, dst, &cb));
    EXPECT_EQ(cb.counts, (std::vector<uint64_t>{262144, 37856}));
    EXPECT_TRUE(ZEL::CopyFileWithProgress(src, 0, 0, dst, nullptr));
    std::fclose(dst);
    EXPECT_EQ(ReadFile(Path("dst")), data.substr(100, 300000));

    dst = ZEL::OpenFileUtf8(Path("dst2"), "wb");
    RecordingCallback cancel;
    cancel.cancelAfter = 1;
    // Cancelling after the first block makes the copy fail with one report, after that block has
    // already reached dst2.
    EXPECT_FALSE(ZEL::CopyFileWithProgress(src, 0, 400000, dst, &cancel));
    EXPECT_EQ(cancel.counts.size(), 1u);
    // A range beyond the end of the source is a short read: the output keeps its length, the copy fails.
    EXPECT_FALSE(ZEL::CopyFileWithProgress(src, 399990, 20, dst, nullptr));
    std::fclose(dst);
    std::fclose(src);
    // 262144 bytes were kept from the cancelled copy, and 20 more came from the failed short read.
    EXPECT_EQ(ZEL::GetFileSize(Path("dst2")), 262144 + 20);
}

// After TruncateFile(f, 4), the following write lands at offset 4, giving "0123X" of size 5.
// GetFileSize reports -1 for a missing file, and DeleteFile removes even a read-only file but
// refuses a folder.
TEST_F(FileOperationsTest, TruncateSizeDeleteAndFreeSpace)
{
    WriteFile(Path("t"), "0123456789");
    FILE* f = ZEL::OpenFileUtf8(Path("t"), "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(ZEL::TruncateFile(f, 4));
    std::fputs("X", f);
    std::fclose(f);
    EXPECT_EQ(ReadFile(Path("t")), "0123X");
    EXPECT_EQ(ZEL::GetFileSize(Path("t")), 5);
    EXPECT_EQ(ZEL::GetFileSize(Path("missing")), -1);
    chmod(Path("t").c_str(), 0444);
    EXPECT_TRUE(ZEL::DeleteFile(Path("t")));
    EXPECT_FALSE(ZEL::PathExists(Path("t")));
    EXPECT_FALSE(ZEL::DeleteFile(m_root));  // never a folder

    uint64_t free = ZEL::GetFreeDiskSpace(m_root);
    EXPECT_NE(free, UINT64_MAX);
    EXPECT_GT(free, 0u);
    // A path not created yet is measured at its nearest existing parent (other writers may
    // change the figure a little in between).
    uint64_t parent = ZEL::GetFreeDiskSpace(Path("not/yet/there"));
    EXPECT_NE(parent, UINT64_MAX);
    // A 1 GiB tolerance allows for other writers between the two measurements. The empty path
    // reports failure as UINT64_MAX.
    EXPECT_LT(parent > free ? parent - free : free - parent, 1ull << 30);
    EXPECT_EQ(ZEL::GetFreeDiskSpace(""), UINT64_MAX);
}

// The tree holds a read-only file, a folder without write permission, and symlinks to a folder and
// a file outside. All are removed, with the links deleted rather than followed, so
// outside/keep.txt survives. An absent tree counts as success. A root that is itself a link, and
// paths naming the filesystem root, including "/tmp/..", are refused.
TEST_F(FileOperationsTest, RemoveDirectoryTreeDeletesReadOnlyContentButNeverFollowsLinks)
{
    WriteFile(Path("outside/keep.txt"), "keep");
    WriteFile(Path("tree/a/b/file.txt"), "x");
    WriteFile(Path("tree/ro.txt"), "r");
    chmod(Path("tree/ro.txt").c_str(), 0444);
    chmod(Path("tree/a/b").c_str(), 0555);
    std::filesystem::create_directory_symlink(Path("outside"), Path("tree/a/link"));
    std::filesystem::create_symlink(Path("outside/keep.txt"), Path("tree/filelink"));

    EXPECT_TRUE(ZEL::RemoveDirectoryTree(Path("tree")));
    EXPECT_FALSE(std::filesystem::exists(Path("tree")));
    EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "keep");
    EXPECT_TRUE(ZEL::RemoveDirectoryTree(Path("tree")));  // absent: nothing to do

    std::filesystem::create_directory_symlink(Path("outside"), Path("linked"));
    EXPECT_FALSE(ZEL::RemoveDirectoryTree(Path("linked")));
    EXPECT_TRUE(std::filesystem::exists(Path("outside/keep.txt")));

    for (const char* refused : {"", "/", "//", "\\", "/tmp/.."})
        EXPECT_FALSE(ZEL::RemoveDirectoryTree(refused)) << refused;
}

// WalkDirectory reports only the entries of the one folder named by the relative part. Their
// relative paths are joined with '\' ("sub\inner.txt"), and with an empty start they are bare
// names. The visitor appends '/' to mark directories, and the results are sorted because the visit
// order is not fixed.
TEST_F(FileOperationsTest, WalkVisitsOneLevelWithBackslashJoinedPaths)
{
    WriteFile(Path("w/sub/inner.txt"), "i");
    WriteFile(Path("w/top.txt"), "t");
    struct Collect : ZEL::FileVisitor {
        void Visit(const std::u16string& rel, const std::u16string&, const ZEL::DirectoryEntry& e) override
        {
            seen.push_back(ZEL::WideToUtf8(rel) + (e.IsDirectory() ? "/" : ""));
        }
        std::vector<std::string> seen;
    } collect;
    ZEL::WalkDirectory(collect, ZEL::Utf8ToWide(Path("w")), u"sub");
    EXPECT_EQ(collect.seen, (std::vector<std::string>{"sub\\inner.txt"}));
    collect.seen.clear();
    ZEL::WalkDirectory(collect, ZEL::Utf8ToWide(Path("w")), u"");
    std::sort(collect.seen.begin(), collect.seen.end());
    EXPECT_EQ(collect.seen, (std::vector<std::string>{"sub/", "top.txt"}));
}

}  // namespace
