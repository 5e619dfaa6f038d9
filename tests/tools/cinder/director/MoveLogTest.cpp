// Moves of a patch run: a move never replaces a file, and a rollback puts every file back.
#include <gtest/gtest.h>

#include <filesystem>

#include "cinder/director/MoveFilesCallback.h"
#include "cinder/director/MoveLog.h"
#include "cinder/manifest/Manifest.h"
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
