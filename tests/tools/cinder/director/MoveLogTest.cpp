// Moves of a patch run: a move never replaces a file, and a rollback puts every file back.
#include <gtest/gtest.h>

#include <filesystem>

#include "cinder/Manifest.h"
#include "cinder/MoveFilesCallback.h"
#include "cinder/MoveLog.h"
#include "os/FileRename.h"
#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

class RecordingMoves : public MoveFilesCallback {
public:
    void Moved(const char* from, const char* to) override { moved.push_back(std::string(from) + ">" + to); }
    void MoveFailed(const char* from, const char* to) override { failed.push_back(std::string(from) + ">" + to); }
    void Message(const char* text) override { messages.emplace_back(text); }
    std::vector<std::string> moved, failed, messages;
};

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

TEST(RenamePathTest, KindsAndFolders)
{
    TempFolder dir;
    RecordingMoves moves;
    dir.Write("src/a", "A");
    // The target's folders are made first; a backslash path works like a slash path.
    EXPECT_TRUE(RenamePath(dir / "src\\a", dir / "dst\\sub\\a", MoveKind::MustExist, &moves, nullptr));
    EXPECT_EQ("A", TempFolder::Read(dir / "dst/sub/a"));
    ASSERT_EQ(1u, moves.moved.size());
    // A missing source: skipped for "may be absent", a failure for "must exist".
    EXPECT_TRUE(RenamePath(dir / "src/none", dir / "dst/none", MoveKind::MayBeAbsent, &moves, nullptr));
    EXPECT_TRUE(moves.failed.empty());
    EXPECT_FALSE(RenamePath(dir / "src/none", dir / "dst/none", MoveKind::MustExist, &moves, nullptr));
    EXPECT_EQ(1u, moves.failed.size());
    // An existing target is never replaced.
    dir.Write("src/b", "new");
    dir.Write("dst/b", "existing");
    EXPECT_FALSE(RenamePath(dir / "src/b", dir / "dst/b", MoveKind::MustExist, &moves, nullptr));
    EXPECT_EQ("existing", TempFolder::Read(dir / "dst/b"));
    EXPECT_EQ("new", TempFolder::Read(dir / "src/b"));
    ASSERT_EQ(1u, moves.messages.size());
    EXPECT_EQ("Rename error message: File exists\n", moves.messages[0]);
}

TEST(MoveLogTest, FailedMoveRollsBackEveryEarlierMove)
{
    TempFolder dir;
    Manifest manifest;
    for (const char* name : {"a", "b", "c\\d"}) {
        manifest.AddEntry(name).size = 1;
        dir.Write(std::string("install/") + (std::string(name) == "c\\d" ? "c/d" : name), name);
    }
    // "b" already exists in the target: the move stops there.
    dir.Write("old/b", "blocker");
    RecordingMoves moves;
    MoveLog log;
    EXPECT_FALSE(log.MoveManifestFiles(manifest, dir / "install", dir / "old", MoveKind::MayBeAbsent, &moves));
    EXPECT_EQ(1u, log.Moves().size());
    EXPECT_FALSE(std::filesystem::exists(dir / "install/a"));
    log.Rollback(&moves);
    EXPECT_TRUE(log.Moves().empty());
    EXPECT_EQ("a", TempFolder::Read(dir / "install/a"));
    EXPECT_EQ("b", TempFolder::Read(dir / "install/b"));
    EXPECT_EQ("c\\d", TempFolder::Read(dir / "install/c/d"));
    EXPECT_EQ("blocker", TempFolder::Read(dir / "old/b"));
}

}  // namespace
}  // namespace ZEL::test
