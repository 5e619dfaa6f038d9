// The rollback log and its playback: a new installation that fails or is cancelled before its
// commit leaves the machine as it found it (folders that existed, files it replaced, registry
// keys and values that were there, a folder's access rules); the other modes keep what they
// wrote; a committed installation drops the files it replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "os/KeyStore.h"
#include "support/ArchiveMaker.h"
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

// veskinstall's copy as a real process, killed at a stop point and started again as the player
// would start the installer again after a power cut or the task manager: once a later run has
// run, no copy of a file that an interrupted run moved aside is left, and the player's files are
// back in their place, also where the interrupted run had already written its own there.
struct InterruptedRow {
    const char* name;
    // What is in the install folder before the first run.
    std::map<std::string, std::string> before;
    // The stop point each killed run is stopped and killed at, in order.
    std::vector<const char*> kills;
    // The install folder's files once the last killed run is gone; not looked at when empty.
    std::map<std::string, std::string> afterKills;
    // The run after them: its mode, and whether the window cancels it before it begins.
    uint32_t mode;
    bool cancel;
    const char* finish;
    // The level file after the last run; empty: the archive's.
    const char* level;
};

std::ostream& operator<<(std::ostream& out, const InterruptedRow& row)
{
    return out << row.name;
}

class InterruptedInstall : public InstallMachineFixture, public testing::WithParamInterface<InterruptedRow> {
protected:
    InterruptedInstall()
    {
        for (const auto& [path, content] : kArchive) {
            m_root.Write("staging/" + path, content);
        }
        EXPECT_EQ("", Run7z(m_root / "source/data.7z", m_root / "staging", {"-mx=1"}));
        PlaceInstaller();
    }

    // Every file below the folder with its content.
    static std::map<std::string, std::string> Files(const std::filesystem::path& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files[entry.path().lexically_relative(folder).string()] = TempFolder::Read(entry.path().string());
            }
        }
        return files;
    }

    inline static const std::map<std::string, std::string> kArchive = {{"data/level.pak", "the game's level"},
                                                                       {"data/textures/sky.dds", "the sky"},
                                                                       {"readme.txt", "read me\n"},
                                                                       {"veskpatch", "#!/bin/true\n"}};
};

TEST_P(InterruptedInstall, LeavesNoMovedAsideCopies)
{
    const InterruptedRow& row = GetParam();
    for (const auto& [path, content] : row.before) {
        m_root.Write("games/a/b/Title/" + path, content);
    }
    for (const char* stopAt : row.kills) {
        RunInstaller(VeskInstallTask::kNewInstallation, stopAt, false);
    }
    if (!row.afterKills.empty()) {
        ASSERT_EQ(row.afterKills, Files(m_root / "games/a/b/Title"));
    }
    const std::vector<std::string> lines = RunInstaller(row.mode, nullptr, row.cancel);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(row.finish, lines.back()) << testing::PrintToString(lines);

    const std::map<std::string, std::string> installed = Files(m_root / "games/a/b/Title");
    if (*row.level == '\0') {
        EXPECT_EQ(kArchive, installed);
    } else {
        // A cancelled run leaves what was there before the first run, and only that.
        EXPECT_EQ((std::map<std::string, std::string>{{"data/level.pak", row.level}}), installed);
    }
    // Nowhere on the machine: not in the game, not among the menu and desktop entries.
    for (const auto& entry : fs::recursive_directory_iterator(m_root.Path())) {
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("vesk-replaced")) << entry.path();
    }
}

const std::map<std::string, std::string> kPlayers = {{"data/level.pak", "the player's level"}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, InterruptedInstall, testing::Values(
    InterruptedRow{"KilledTwiceWhileCopyingThenRunToTheEnd", {},
                   {"installer-file-created", "installer-file-created"}, {}, VeskInstallTask::kNewInstallation, false, "finish 1", ""},
    InterruptedRow{"KilledTwiceThenRepaired", kPlayers,
                   {"installer-file-created", "installer-file-created"}, {}, VeskInstallTask::kRepair, false, "finish 1", ""},
    InterruptedRow{"KilledAfterMovingAFileAsideThenCancelled", kPlayers,
                   {"installer-file-moved-aside"}, {}, VeskInstallTask::kNewInstallation, true, "finish 3", "the player's level"},
    // The new file was made over the player's, which waits beside it.
    InterruptedRow{"KilledAfterCreatingAFileOverThePlayersThenCancelled", kPlayers,
                   {"installer-file-created"}, {{"data/.level.pak.vesk-replaced-0", "the player's level"}, {"data/level.pak", ""}},
                   VeskInstallTask::kNewInstallation, true, "finish 3", "the player's level"},
    InterruptedRow{"KilledTwiceAfterCreatingAFileOverThePlayersThenCancelled", kPlayers,
                   {"installer-file-created", "installer-file-created"}, {}, VeskInstallTask::kNewInstallation, true, "finish 3",
                   "the player's level"},
    // Two unfinished runs were there before (or a put-back failed): once the player's file is
    // back, nothing is left that a later run could take for it.
    InterruptedRow{"KilledRightAfterPuttingBackThenCancelled",
                   {{"data/level.pak", "a level of an unfinished run"},
                    {"data/.level.pak.vesk-replaced-0", "the player's level"},
                    {"data/.level.pak.vesk-replaced-1", "a level of another unfinished run"}},
                   {"installer-copy-put-back"}, {{"data/level.pak", "the player's level"}},
                   VeskInstallTask::kNewInstallation, true, "finish 3", "the player's level"}),
    [](const testing::TestParamInfo<InterruptedRow>& info) { return std::string(info.param.name); });
// clang-format on

// What a run finds of earlier runs' copies, before it does anything else. The oldest copy of a
// file is what the player had there: it comes back, over whatever an unfinished run wrote in its
// place, and the newer copies (what unfinished runs wrote) go. A copy that cannot come back, and
// one whose file is not known (its name was too long to keep), stays. Names that only look alike,
// copies behind a link and, in the desktop folder, copies of anything but entries are not touched.
TEST_F(Rollback, ARunPutsBackWhatEarlierRunsMovedAside)
{
    const std::string game = "games/a/b/Title/";
    m_root.Write(game + "data/.a.pak.vesk-replaced-0", "the player's a");
    m_root.Write(game + "data/.a.pak.vesk-replaced-1", "a of an unfinished run");
    m_root.Write(game + "data/b.pak", "b of an unfinished run");
    m_root.Write(game + "data/.b.pak.vesk-replaced-0", "the player's b");
    // Numbers compare as numbers.
    m_root.Write(game + "data/.c.pak.vesk-replaced-2", "the player's c");
    m_root.Write(game + "data/.c.pak.vesk-replaced-10", "c of an unfinished run");
    m_root.Write(game + "data/c.pak", "c of another unfinished run");
    // A folder stands where the file was: nothing is renamed over it.
    m_root.Write(game + "data/e.pak/inside", "e");
    m_root.Write(game + "data/.e.pak.vesk-replaced-0", "the player's e");
    m_root.Write(game + "data/.e.pak.vesk-replaced-1", "e of an unfinished run");
    // A newer copy that cannot be removed (a folder of that name): the player's stays a copy,
    // still the oldest for the next run.
    m_root.Write(game + "data/g.pak", "g of an unfinished run");
    m_root.Write(game + "data/.g.pak.vesk-replaced-0", "the player's g");
    m_root.Write(game + "data/.g.pak.vesk-replaced-1/inside", "g");
    m_root.Write(game + "data/deep/.vesk-replaced-3", "a name too long");
    m_root.Write(game + "data/.f.pak.vesk-replaced-x", "not a copy");
    m_root.Write("elsewhere/.d.pak.vesk-replaced-0", "behind a link");
    fs::create_directory_symlink(m_root / "elsewhere", m_root / (game + "linked"));
    m_root.Write("home/Desktop/.VESK.desktop.vesk-replaced-0", "the player's entry");
    m_root.Write("home/Desktop/.notes.txt.vesk-replaced-0", "the player's notes");
    auto task = MakeTask();
    // An upgrade of an older installation writes no entries of its own.
    const std::vector<std::string> lines = Install(*task, VeskInstallTask::kUpgradeOlderInstallation);
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);

    EXPECT_EQ("the player's a", TempFolder::Read(m_root / (game + "data/a.pak")));
    EXPECT_EQ("the player's b", TempFolder::Read(m_root / (game + "data/b.pak")));
    EXPECT_EQ("the player's c", TempFolder::Read(m_root / (game + "data/c.pak")));
    EXPECT_EQ("e", TempFolder::Read(m_root / (game + "data/e.pak/inside")));
    EXPECT_EQ("the player's entry", TempFolder::Read(m_root / "home/Desktop/VESK.desktop"));
    for (const char* gone :
         {"data/.a.pak.vesk-replaced-0", "data/.a.pak.vesk-replaced-1", "data/.b.pak.vesk-replaced-0",
          "data/.c.pak.vesk-replaced-2", "data/.c.pak.vesk-replaced-10", "data/.e.pak.vesk-replaced-1"}) {
        EXPECT_FALSE(fs::exists(m_root / (game + gone))) << gone;
    }
    const std::map<std::string, std::string> kept = {{game + "data/.e.pak.vesk-replaced-0", "the player's e"},
                                                     {game + "data/.g.pak.vesk-replaced-0", "the player's g"},
                                                     {game + "data/.g.pak.vesk-replaced-1/inside", "g"},
                                                     {game + "data/g.pak", "g of an unfinished run"},
                                                     {game + "data/deep/.vesk-replaced-3", "a name too long"},
                                                     {game + "data/.f.pak.vesk-replaced-x", "not a copy"},
                                                     {"elsewhere/.d.pak.vesk-replaced-0", "behind a link"},
                                                     {"home/Desktop/.notes.txt.vesk-replaced-0", "the player's notes"}};
    for (const auto& [path, content] : kept) {
        ASSERT_TRUE(fs::exists(m_root / path)) << path;
        EXPECT_EQ(content, TempFolder::Read(m_root / path)) << path;
    }
    EXPECT_TRUE(Contains(
        lines, "INF Put back " + (m_root / (game + "data/a.pak")) + ", moved aside by an interrupted installation"))
        << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(
        lines, "INF Put back " + (m_root / (game + "data/b.pak")) + ", moved aside by an interrupted installation"))
        << testing::PrintToString(lines);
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
