// The rollback log and its playback: a new installation that fails or is cancelled before its
// commit leaves the machine as it found it (folders that existed, files it replaced, registry
// keys and values that were there, a folder's access rules); the other modes keep what they
// wrote; a committed installation drops the files it replaced.
#include <gtest/gtest.h>

#include <filesystem>

#include "os/KeyStore.h"
#include "tools/VeskInstaller/InstallMachineFixture.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

// True when the file system of `folder` keeps access rules.
bool HasAclSupport(const std::string& folder)
{
    const std::string probe = folder + "/acl-probe";
    fs::create_directories(probe);
    const bool supported = !os::IsAclUnsupported(os::GrantUserFolderAccess(probe, 4242).error);
    fs::remove_all(probe);
    return supported;
}

struct RollbackRow {
    const char* name;
    uint32_t mode;
    // The step after which the installation fails, or after which the window cancels.
    const char* failAfter;
    const char* cancelAfter;
    // The finish record and whether the machine is as before afterwards.
    uint32_t finish;
    bool machineAsBefore;
    // The install folder exists before (with a file the extraction replaces).
    bool folderExists = false;
};

std::ostream& operator<<(std::ostream& out, const RollbackRow& row)
{
    return out << row.name;
}

class Rollback : public InstallMachineFixture, public testing::WithParamInterface<RollbackRow> {
protected:
    Rollback()
    {
        // The user's registry has a key of another program.
        os::KeyStore store(Home() + "/.config/vesk/registry/HKEY_CURRENT_USER");
        EXPECT_EQ(0, CreateRegistryKeyTree(store, u"Software\\Other", nullptr));
        EXPECT_EQ(0, store.SetValue("Software\\Other", "Kept", os::KeyRecord::kU32, "\7\0\0\0", 4));
    }

    // The extraction writes two folders' worth of files, two of them differing only in case.
    static bool Extract(HeadlessInstallTask& task)
    {
        return task.ExtractFile("data/level.pak", "new level") && task.ExtractFile("Data/Level.pak", "other") &&
               task.ExtractFile("bin/veskpatch", "#!/bin/true\n");
    }
};

TEST_P(Rollback, LeavesTheMachineAsBeforeOrKeepsTheInstallation)
{
    const RollbackRow& row = GetParam();
    if (row.folderExists) {
        m_root.Write("games/a/b/Title/data/level.pak", "old level");
    }
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeTask();
    task->extract = Extract;
    task->failAfter = row.failAfter;
    task->cancelAfter = row.cancelAfter;
    const std::vector<std::string> lines = Install(*task, row.mode);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("finish " + std::to_string(row.finish), lines.back());
    const Snapshot after = TakeSnapshot(m_root.Path());
    if (row.machineAsBefore) {
        EXPECT_EQ(std::vector<std::string>(), Differences(before, after)) << testing::PrintToString(lines);
        EXPECT_TRUE(fs::is_directory(m_root / "games/a/b"));
        EXPECT_TRUE(Contains(lines, "status Rolling back...")) << testing::PrintToString(lines);
    } else {
        EXPECT_EQ("new level", TempFolder::Read(m_root / "games/a/b/Title/data/level.pak"));
        EXPECT_TRUE(fs::exists(Home() + "/.config/VESK/veskpatch.cfg"));
        EXPECT_FALSE(Contains(lines, "status Rolling back...")) << testing::PrintToString(lines);
    }
    // Nothing that was moved aside is left beside the replaced file.
    if (row.folderExists) {
        for (const auto& entry : fs::directory_iterator(m_root / "games/a/b/Title/data")) {
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find("vesk-replaced")) << entry.path();
        }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Rollback, testing::Values(
    RollbackRow{"CancelBeforeTheRecordOfANewInstallation", 1, "", "CreateDesktopEntries", 3, true},
    RollbackRow{"FailureAfterTheRecordOfANewInstallation", 1, "CreateUninstallEntry", "", 2, true},
    RollbackRow{"FailureDuringExtraction", 1, "ExtractArchivesInParallel", "", 2, true},
    RollbackRow{"CancelIntoAnExistingFolder", 1, "", "CreateStartMenuEntries", 3, true, true},
    RollbackRow{"FailureIntoAnExistingFolder", 1, "CreateUninstallEntry", "", 2, true, true},
    RollbackRow{"UpgradeKeepsWhatItWrote", 4, "CreateUninstallEntry", "", 2, false, true},
    RollbackRow{"CommittedNewInstallationDropsTheReplacedFile", 1, "", "", 1, false, true},
    RollbackRow{"CancelAfterTheCommitChangesNothing", 1, "", "InstallRedistributables", 1, false, true}),
    [](const testing::TestParamInfo<RollbackRow>& info) { return std::string(info.param.name); });
// clang-format on

// Values written into a key that existed go; the key and its own values stay.
TEST_F(Rollback, ValuesInAnExistingKeyGoTheKeyStays)
{
    os::KeyStore store(Home() + "/.config/vesk/registry/HKEY_CURRENT_USER");
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VESK";
    ASSERT_EQ(0, CreateRegistryKeyTree(store, ToWide(uninstall), nullptr));
    ASSERT_EQ(0, store.SetValue(uninstall, "Comments", os::KeyRecord::kU32, "\1\0\0\0", 4));
    auto task = MakeTask();
    task->failAfter = "CreateUninstallEntry";
    const std::vector<std::string> lines = Install(*task, 1);
    os::KeyRecord after;
    ASSERT_TRUE(store.ReadKey(uninstall, after));
    ASSERT_EQ(1u, after.Values().size());
    EXPECT_EQ("Comments", after.Values()[0].name);
    EXPECT_TRUE(Contains(lines, "INF Rolled back registry value HKEY_CURRENT_USER\\" + uninstall + ":GameVersion"));
    EXPECT_FALSE(Contains(lines, "INF Rolled back registry key HKEY_CURRENT_USER\\" + uninstall));
}

// Keys the installation created go after their values, sub-keys before their parents; the key
// above them that existed stays.
TEST_F(Rollback, CreatedKeysGoAfterTheirValues)
{
    os::KeyStore store(Home() + "/.config/vesk/registry/HKEY_CURRENT_USER");
    auto task = MakeTask();
    task->failAfter = "CreateUninstallEntry";
    const std::vector<std::string> lines = Install(*task, 1);
    const std::string prefix = "INF Rolled back registry ";
    const std::string uninstall = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    std::vector<std::string> rolledBack;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            rolledBack.push_back(line.substr(prefix.size()));
        }
    }
    ASSERT_EQ(17u + 5u, rolledBack.size()) << testing::PrintToString(lines);
    EXPECT_EQ("value " + uninstall + "\\VESK:GameVersion", rolledBack.front());
    EXPECT_EQ("value " + uninstall + "\\VESK:DisplayName", rolledBack[16]);
    EXPECT_EQ((std::vector<std::string>{"key " + uninstall + "\\VESK", "key " + uninstall,
                                        "key HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion",
                                        "key HKEY_CURRENT_USER\\Software\\Microsoft\\Windows",
                                        "key HKEY_CURRENT_USER\\Software\\Microsoft"}),
              std::vector<std::string>(rolledBack.begin() + 17, rolledBack.end()));
    EXPECT_FALSE(store.KeyExists("Software\\Microsoft"));
    EXPECT_TRUE(store.KeyExists("Software\\Other"));
}

// The install folder's former rules come back before the rollback goes on to the folders: an
// existing folder keeps the rules it had.
TEST_F(Rollback, FolderRulesComeBack)
{
    fs::create_directories(m_root / "games/a/b/Title");
    if (!HasAclSupport(m_root / "games")) {
        GTEST_SKIP() << "the temporary folder's file system keeps no access rules";
    }
    os::FolderAcl before;
    ASSERT_TRUE(os::ReadFolderAcl(m_root / "games/a/b/Title", before));
    auto task = MakeTask();
    task->failAfter = "CreateInstallDirectory";
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_TRUE(Contains(lines, "INF Rolled back permissions on " + (m_root / "games/a/b/Title")))
        << testing::PrintToString(lines);
    os::FolderAcl after;
    ASSERT_TRUE(os::ReadFolderAcl(m_root / "games/a/b/Title", after));
    EXPECT_EQ(os::FormatAclEntries(before.access), os::FormatAclEntries(after.access));
    EXPECT_EQ(os::FormatAclEntries(before.defaults), os::FormatAclEntries(after.defaults));
    EXPECT_EQ(before, after);
}

// Moving aside keeps the file's content under a hidden name beside it; a file this installation
// wrote itself is not moved again; the commit drops what was moved.
TEST(RollbackLog, MovesAsideOnceAndDropsAtTheCommit)
{
    TempFolder folder;
    const std::string path = folder.Write("data/a.pak", "old");
    VeskInstallTask::RollbackLog log;
    ASSERT_EQ(0, log.MoveAside(ToWide(path)));
    ASSERT_EQ(1u, log.ReplacedFiles().size());
    const std::string aside = ToUtf8(log.ReplacedFiles()[0].aside);
    EXPECT_EQ(folder / "data/.a.pak.vesk-replaced-0", aside);
    EXPECT_EQ("old", TempFolder::Read(aside));
    EXPECT_FALSE(fs::exists(path));

    folder.Write("data/a.pak", "new");
    log.AddCreatedFile(ToWide(path));
    EXPECT_EQ(0, log.MoveAside(ToWide(path)));
    EXPECT_EQ(1u, log.ReplacedFiles().size());
    EXPECT_EQ("new", TempFolder::Read(path));

    // A second replaced file of the same name takes the next free name.
    const std::string other = folder.Write("data/b/a.pak", "b");
    folder.Write("data/b/.a.pak.vesk-replaced-0", "someone else's");
    ASSERT_EQ(0, log.MoveAside(ToWide(other)));
    EXPECT_EQ(folder / "data/b/.a.pak.vesk-replaced-1", ToUtf8(log.ReplacedFiles()[1].aside));

    log.DropReplacedFiles();
    EXPECT_TRUE(log.ReplacedFiles().empty());
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ("someone else's", TempFolder::Read(folder / "data/b/.a.pak.vesk-replaced-0"));
    // Nothing to move: the error of the rename.
    EXPECT_EQ(ENOENT, log.MoveAside(ToWide(folder / "missing")));
}

}  // namespace
}  // namespace ZEL::test
