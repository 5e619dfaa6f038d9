// The patching director end to end against a patch server made by the builder and served on
// 127.0.0.1: patching, resume after a kill, recovery, fallbacks, disk space, rollback,
// tampered downloads and unsafe folder configurations.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/Patcher.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/manifest/Manifest.h"
#include "tools/cinder/director/PatchServerFixture.h"
#include "tools/cinder/director/RecordingCallbacks.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

// The throwing overload of fs::exists is used here, so a filesystem error fails the test with an
// exception instead of reading as a missing path.
bool Exists(const std::string& path)
{
    return fs::exists(path);
}

// The bool parameter goes to PatchServerFixture's constructor; the instantiation below runs each
// test once with false and once with true.
class CompressionTest : public ::testing::TestWithParam<bool> {};

TEST_P(CompressionTest, PatchesToTheNewVersionThenFindsItCurrent)
{
    PatchServerFixture server(GetParam());
    RecordingCallbacks callbacks;
    {
        // The director lives in a block of its own, so it has been destroyed before the tree and
        // the work folders are checked.
        PatchingDirector director(&callbacks);
        server.Configure(director);
        EXPECT_TRUE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
        EXPECT_EQ(PatchingDirector::kResultPatched, callbacks.finishedCode);
        EXPECT_STREQ("2.0", director.GetVersion());
    }
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
    // The streamed message is evaluated only when the check fails, that is, when errors holds a
    // line, so front() has an element to read.
    EXPECT_TRUE(callbacks.errors.empty()) << callbacks.errors.front();
    // Applying is announced by the move step and again by the application itself.
    EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 5, 5}), callbacks.phases);
    // After a successful run, the download and oldfiles work folders and the resume file are all
    // gone.
    EXPECT_FALSE(Exists(server.Work("download")));
    EXPECT_FALSE(Exists(server.Work("oldfiles")));
    EXPECT_FALSE(Exists(server.Install() + "/resume.info"));
    EXPECT_NE(std::string::npos, TempFolder::Read(server.Install() + "/manifest.txt").find("version 2.0\n"));

    // A second run against the same server, now over the patched installation, has nothing left to
    // patch.
    RecordingCallbacks second;
    PatchingDirector director(&second);
    server.Configure(director);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultCurrent, director.GetResult().resultCode);
    EXPECT_TRUE(second.HasLog("Already at latest version '2.0'"));
}

INSTANTIATE_TEST_SUITE_P(PlainAndLzma2Bundles, CompressionTest, ::testing::Bool());

// Each test has its own patch server (LZMA2 bundles) over an installation of 1.0, and a
// director pointed at it that reports to `callbacks`. A test that needs another receiver, another
// director or a second run declares its own.
class DirectorTest : public ::testing::Test {
protected:
    // The members are built in declaration order, server, callbacks and then the director that
    // holds &callbacks, so all three exist before Configure runs here.
    DirectorTest() { server.Configure(director); }

    PatchServerFixture server;
    RecordingCallbacks callbacks;
    PatchingDirector director{&callbacks};
};

// Dies in the middle of the application, like a killed process: no clean-up runs.
class DyingCallbacks : public RecordingCallbacks {
public:
    // The base OnLog is not called, so nothing is recorded; the counter grows only on lines that
    // start with a file entry, because && short-circuits, and the second such line ends the
    // process with code 7.
    void OnLog(const char* text) override
    {
        if (std::string(text).rfind("\tFile '", 0) == 0 && ++files == 2)
            _exit(7);
    }
    int files = 0;
};

TEST_F(DirectorTest, RunKilledDuringApplicationCompletesOnTheNextRun)
{
    // The fast style forks and runs the block directly in the child, which therefore works on the
    // fixture's server and folders as they are set up.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            DyingCallbacks callbacks;
            PatchingDirector director(&callbacks);
            server.Configure(director);
            director.Run();
            _exit(0);
        },
        ::testing::ExitedWithCode(7), "");
    // The killed child left its resume file and a half-patched installation in the parent's
    // folders.
    ASSERT_TRUE(Exists(server.Install() + "/resume.info"));
    EXPECT_FALSE(server.InstallEquals(server.NewTree()));

    // The fixture's own director, never touched by the child, picks up the resume file and
    // finishes the patch.
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(director.IsResumed());
    EXPECT_TRUE(callbacks.HasLog("Found resume info"));
    EXPECT_FALSE(Exists(server.Install() + "/resume.info"));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, UnreadableResumeFileIsDroppedAndTheRunGoesOn)
{
    // A resume file holds two lines, as the cancel test below shows; with one line it cannot be
    // read, and the run logs this and patches from scratch.
    std::ofstream(server.Install() + "/resume.info") << "only one line\n";
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasLog("\tUnable to read resume information."));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, LostLocalManifestIsRecoveredThroughTheRecoveryManifest)
{
    // Without the local manifest the installed version is unknown, so the director first matches
    // the files against known versions.
    fs::remove(server.Install() + "/manifest.txt");
    // A damaged file: recovery deletes it and the run repairs it.
    std::ofstream(server.Install() + "/data/core.pak", std::ios::binary | std::ios::trunc) << "damaged";
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasLog("Found closest version '1.0' with overlap of 250012 bytes"))
        << testing::PrintToString(callbacks.logs);
    EXPECT_TRUE(callbacks.HasLog("\tDeleting inconsistent file data\\core.pak"));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
    // The first phase reported here is 1, a phase that the plain patch run above does not report.
    EXPECT_EQ(1, callbacks.phases.front());
}

TEST_F(DirectorTest, DamagedFileThatThePatchChangesIsReplacedWholeInsteadOfPatched)
{
    // Vesk.exe is a file the patch changes; once damaged, it is fetched whole from the recovery
    // folder, exactly once, instead of being patched.
    std::ofstream(server.Install() + "/Vesk.exe", std::ios::binary | std::ios::trunc) << "damaged";
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasLog("Repair needed"));
    EXPECT_TRUE(callbacks.HasLog("\t'Vesk.exe' will be repaired"));
    EXPECT_FALSE(callbacks.HasLog("\t'Vesk.exe' will be patched"));
    EXPECT_EQ(1u, server.Http().RequestsFor("/2.0/recovery/Vesk.exe").size());
    EXPECT_FALSE(Exists(server.Work("oldfiles/Vesk.exe")));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, DamagedFileOfACurrentInstallationIsRepairedAlone)
{
    {
        // This first director, with no receiver, brings the installation to 2.0; clearing the HTTP
        // log afterwards leaves only the second run's requests to count.
        PatchingDirector director(nullptr);
        server.Configure(director);
        ASSERT_TRUE(director.Run());
        ASSERT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    }
    server.Http().Clear();
    std::ofstream(server.Install() + "/data/new.pak", std::ios::binary | std::ios::trunc) << "damaged";
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasLog("Already at latest version '2.0'"));
    EXPECT_TRUE(callbacks.HasLog("Repair needed"));
    EXPECT_EQ(1u, server.Http().RequestsFor("/2.0/recovery/data/new.pak").size());
    // No download manifest from 2.0 to 2.0 is requested: the repair goes straight to the recovery
    // file.
    EXPECT_TRUE(server.Http().RequestsFor("/2.0/download.2.0-2.0.txt").empty());
    EXPECT_FALSE(Exists(server.Install() + "/resume.info"));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

// A lost manifest over files that match no known version: every file is rebuilt, either whole
// from the recovery folder or by the patch from version "0".
TEST_F(DirectorTest, RecoveryWithoutAnyMatchingVersionRebuildsTheInstallation)
{
    // Mode 1 fetches every file whole and mode 2 patches from version "0"; a fresh fixture per
    // mode is needed because the first pass patches its installation.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        PatchServerFixture fresh;  // each mode starts from the old installation
        fs::remove(fresh.Install() + "/manifest.txt");
        for (const char* name : {"/Vesk.exe", "/data/core.pak", "/data/gone.pak", "/readme.txt"})
            std::ofstream(fresh.Install() + name, std::ios::binary | std::ios::trunc) << "unknown";
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        fresh.Configure(director);
        director.SetRecoveryMode(mode);
        EXPECT_TRUE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
        EXPECT_TRUE(callbacks.HasLog(mode == 2 ? "Patch from zero needed" : "Full recovery needed"));
        for (const char* name : {"/Vesk.exe", "/data/core.pak", "/data/new.pak", "/readme.txt"})
            EXPECT_EQ(TempFolder::Read(fresh.NewTree() + name), TempFolder::Read(fresh.Install() + name)) << name;
        // Only mode 2 asks for the patch-from-zero manifest, once; mode 1 does not ask for it at
        // all.
        EXPECT_EQ(mode == 2 ? 1u : 0u, fresh.Http().RequestsFor("/2.0/download.0-2.0.txt").size());
    }
}

TEST_F(DirectorTest, MissingDownloadManifestFallsBackToAPatchFromZero)
{
    // With the 1.0 to 2.0 download manifest gone, the full-repair switch together with recovery
    // mode 2 makes the run fetch the 0 to 2.0 manifest and its patch, once each.
    fs::remove(server.Server() + "/2.0/download.1.0-2.0.txt");
    director.SetFullRepair(true);
    director.SetRecoveryMode(2);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
    EXPECT_EQ(1u, server.Http().RequestsFor("/2.0/download.0-2.0.txt").size());
    EXPECT_EQ(1u, server.Http().RequestsFor("/2.0/0-2.0.patch").size());
}

TEST_F(DirectorTest, MissingDownloadManifestWithoutFullRepairStopsWithCode102)
{
    // The installation is left at 1.0, and the receiver's finished code matches the director's
    // result.
    fs::remove(server.Server() + "/2.0/download.1.0-2.0.txt");
    // The run answers true, yet its code says the installation was not brought up to date.
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultNoBaseVersion, director.GetResult().resultCode);
    EXPECT_EQ(PatchingDirector::kResultNoBaseVersion, callbacks.finishedCode);
    EXPECT_TRUE(server.InstallEquals(server.OldTree()));
}

// Every free-space query answers with `free`, whichever folder is asked.
class LowDiskDirector : public PatchingDirector {
public:
    using PatchingDirector::PatchingDirector;
    uint64_t free = 0;

protected:
    uint64_t QueryFreeDiskSpace(const char*) override { return free; }
};

TEST_F(DirectorTest, LowDiskSpaceFailsWithCode101)
{
    // UINT64_MAX stands for a free-space figure that could not be read.
    for (uint64_t free : {uint64_t(1000), UINT64_MAX}) {  // a small figure, and one that cannot be read
        RecordingCallbacks callbacks;
        LowDiskDirector director(&callbacks);
        director.free = free;
        server.Configure(director);
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultDiskSpace, director.GetResult().resultCode);
        ASSERT_EQ(1u, callbacks.lowDiskSpace.size());
        // Each recorded pair holds the needed figure first and the free figure second; the free
        // figure reported is the one returned by the override.
        EXPECT_EQ(static_cast<int64_t>(free), static_cast<int64_t>(callbacks.lowDiskSpace[0].second));
        EXPECT_GT(callbacks.lowDiskSpace[0].first, 0u);
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
    }
}

// Every folder the run writes is measured: a download or apply folder on a full disk fails the
// check before anything is fetched, with the figure of that folder's disk.
class FolderDiskDirector : public PatchingDirector {
public:
    using PatchingDirector::PatchingDirector;
    std::string fullFolder;  // the folder whose disk is full; every other disk has plenty
    std::vector<std::string> asked;

protected:
    // Each folder queried is recorded in `asked`.
    uint64_t QueryFreeDiskSpace(const char* folder) override
    {
        asked.emplace_back(folder);
        // rfind with position 0 acts as a starts-with test: the full folder and anything under it
        // report 1000 bytes, and every other folder reports 2^40 bytes.
        return std::string(folder).rfind(fullFolder, 0) == 0 ? 1000 : uint64_t(1) << 40;
    }
};

TEST_F(DirectorTest, EveryFolderTheRunWritesIsMeasured)
{
    // Each pass makes a different work folder the full one and expects the run to stop with 101
    // before the bundle is fetched.
    for (const std::string name : {"install", "download", "apply", "oldfiles"}) {
        SCOPED_TRACE(name);
        RecordingCallbacks callbacks;
        FolderDiskDirector director(&callbacks);
        director.fullFolder = server.Work(name);
        // The folder is created first so that it exists when it is measured.
        fs::create_directories(director.fullFolder);  // a disk of its own is mounted there
        server.Configure(director);
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(101, director.GetResult().resultCode);
        ASSERT_EQ(1u, callbacks.lowDiskSpace.size());
        EXPECT_EQ(1000u, callbacks.lowDiskSpace[0].second);
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
        EXPECT_TRUE(server.Http().RequestsFor("/2.0/1.0-2.0.0").empty());  // nothing fetched
    }
}

// The need is twice the largest installed file plus twice the download plus the repairs; the
// run needs more than a tenth above it.
TEST_F(DirectorTest, DiskSpaceMustExceedTheNeedByMoreThanATenth)
{
    Manifest download;
    ASSERT_TRUE(LoadManifest(download, server.Server() + "/2.0/download.1.0-2.0.txt"));
    // For example, if the download sums to 100000 bytes, the need is 600000 + 200000 = 800000 and
    // the figure required is 800000 * 11 / 10 = 880000, rounded down by integer division.
    const int64_t need = 2 * 300000 + 2 * static_cast<int64_t>(download.SumSizes());
    const uint64_t required = static_cast<uint64_t>(need * 11 / 10);
    struct Case {
        uint64_t free;
        bool ok;
    };
    // Free space exactly at the required figure fails, and one byte more passes.
    for (const Case& c : {Case{required, false}, Case{required + 1, true}}) {
        SCOPED_TRACE(c.free);
        RecordingCallbacks callbacks;
        LowDiskDirector director(&callbacks);
        director.free = c.free;
        server.Configure(director);
        EXPECT_EQ(c.ok, director.Run());
        if (c.ok) {
            EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
            EXPECT_TRUE(callbacks.lowDiskSpace.empty());
        } else {
            EXPECT_EQ(PatchingDirector::kResultDiskSpace, director.GetResult().resultCode);
            // A failed check reports one pair, the required figure and the free figure, which here
            // are both `required`.
            EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{required, required}}), callbacks.lowDiskSpace);
        }
    }
}

// Puts a file in the way of the second move, so that the move step fails half-way.
class BlockingCallbacks : public RecordingCallbacks {
public:
    // The line is recorded first; after the first successful move, blocker files go into the old
    // folder for each of the three names not already there, so a later move into that folder finds
    // its target taken. The flag makes this happen only once.
    void OnLog(const char* text) override
    {
        RecordingCallbacks::OnLog(text);
        if (std::string(text).rfind("\tSuccessfully moved '", 0) == 0 && !blocked) {
            blocked = true;
            for (const char* name : {"/data/gone.pak", "/readme.txt", "/Vesk.exe"}) {
                std::string target = oldFolder + name;
                if (!fs::exists(target)) {
                    fs::create_directories(fs::path(target).parent_path());
                    std::ofstream(target) << "blocker";
                }
            }
        }
    }
    std::string oldFolder;
    bool blocked = false;
};

TEST_F(DirectorTest, FailedMoveRollsBackAndLeavesTheOldInstallation)
{
    // The manifest text is saved so the test can show that the rollback restores it byte for byte.
    std::string manifestBefore = TempFolder::Read(server.Install() + "/manifest.txt");
    BlockingCallbacks callbacks;
    callbacks.oldFolder = server.Work("oldfiles");
    PatchingDirector director(&callbacks);
    server.Configure(director);
    EXPECT_FALSE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultMove, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasError("Move failed. Rolling back"));
    EXPECT_TRUE(server.InstallEquals(server.OldTree()));
    EXPECT_EQ(manifestBefore, TempFolder::Read(server.Install() + "/manifest.txt"));
}

TEST_F(DirectorTest, RepairThatCannotBeInstalledRollsTheMovesBack)
{
    std::string manifestBefore = TempFolder::Read(server.Install() + "/manifest.txt");
    // A folder where a file should be: verification makes it a repair, and the repaired file
    // cannot take its place.
    fs::remove(server.Install() + "/data/core.pak");
    // A folder with a file inside sits where data/core.pak should be.
    fs::create_directories(server.Install() + "/data/core.pak/x");
    EXPECT_FALSE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultMove, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasError("Move failed. Rolling back"));
    EXPECT_EQ(manifestBefore, TempFolder::Read(server.Install() + "/manifest.txt"));
    EXPECT_EQ(TempFolder::Read(server.OldTree() + "/Vesk.exe"), TempFolder::Read(server.Install() + "/Vesk.exe"));
    EXPECT_EQ(TempFolder::Read(server.OldTree() + "/data/gone.pak"),
              TempFolder::Read(server.Install() + "/data/gone.pak"));
    EXPECT_EQ(TempFolder::Read(server.OldTree() + "/readme.txt"), TempFolder::Read(server.Install() + "/readme.txt"));
}

TEST_F(DirectorTest, TamperedDownloadFailsAndLeavesTheInstallationAsItWas)
{
    std::string bundle = server.Server() + "/2.0/1.0-2.0.0";
    std::string original = TempFolder::Read(bundle);
    std::string tampered = original;
    // Flipping the bits of one middle byte keeps the size but changes the content.
    tampered[tampered.size() / 2] ^= 0x55;
    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << tampered;
    {
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultDownloadMismatch, director.GetResult().resultCode);
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
        // The bad file is gone, so that the next run fetches it again.
        EXPECT_FALSE(Exists(server.Work("download/2.0/1.0-2.0.0")));
    }
    // With the bundle restored, the fixture's director downloads it again and patches.
    std::ofstream(bundle, std::ios::binary | std::ios::trunc) << original;
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, ResumedCompressedDownloadIsVerifiedByItsStoredForm)
{
    std::string bundle = TempFolder::Read(server.Server() + "/2.0/1.0-2.0.0");
    // The bundle must be longer than 6000 bytes for the partial copy below to hold anything; above
    // 8192 leaves it at least 2193 bytes.
    ASSERT_GT(bundle.size(), 8192u);
    fs::create_directories(server.Work("download/2.0"));
    // The download folder is seeded with all but the last 6000 bytes of the bundle.
    std::ofstream(server.Work("download/2.0/1.0-2.0.0"), std::ios::binary) << bundle.substr(0, bundle.size() - 6000);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    // The first request for the bundle carries a range, so the download resumed from the partial
    // file instead of starting over.
    EXPECT_FALSE(server.Http().RequestsFor("/2.0/1.0-2.0.0").front().range.empty());
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, UnsafeFolderConfigurationIsRefusedBeforeAnyStep)
{
    struct Case {
        const char* name;
        std::string local, download, apply, old;
        uint32_t step;        // a step that writes the folder at fault
        std::string message;  // what its error line says
    };
    std::string install = server.Install();
    // w ends in a separator: the expected message for the case whose old folder is w drops its
    // last character, and the case using install + "/" shows install without the slash.
    std::string w = server.Work("");
    const Case cases[] = {
        {"empty download folder", install, "", w + "apply", w + "old", PatchingDirector::kRemoveDownloadFolder,
         "DownloadDir '' is empty"},
        {"relative old folder", install, w + "dl", w + "apply", "old", PatchingDirector::kRemoveOldFolder,
         "OldDir 'old' is not an absolute path"},
        {"root apply folder", install, w + "dl", "/", w + "old", PatchingDirector::kRemoveApplyFolder,
         "ApplyDir '/' is a root folder"},
        {"old folder is the installation", install, w + "dl", w + "apply", install + "/",
         PatchingDirector::kRemoveOldFolder, "OldDir '" + install + "' is LocalDir"},
        {"download folder inside the installation", install, install + "/dl", w + "apply", w + "old",
         PatchingDirector::kRemoveDownloadFolder, "DownloadDir '" + install + "/dl' is inside LocalDir"},
        {"old folder holds the installation", install, w + "dl", w + "apply", w, PatchingDirector::kRemoveOldFolder,
         "OldDir '" + w.substr(0, w.size() - 1) + "' contains LocalDir"},
        {"apply and download folders equal", install, w + "dl", w + "dl", w + "old",
         PatchingDirector::kRemoveApplyFolder, "ApplyDir '" + w + "dl' is DownloadDir"},
        {"dot components", install, w + "dl", w + "apply", install + "/../old", PatchingDirector::kRemoveOldFolder,
         "holds a '.' or '..' component"},
        {"empty installation folder", "", w + "dl", w + "apply", w + "old", PatchingDirector::kApplyBundle,
         "LocalDir '' is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Http().Clear();
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        director.SetLocalDir(c.local.c_str());
        director.SetDownloadDir(c.download.c_str());
        director.SetApplyDir(c.apply.c_str());
        director.SetOldDir(c.old.c_str());
        // The configuration is refused before any step: no step bit is set, no HTTP request is
        // made, and the installation is untouched.
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultFailed, director.GetResult().resultCode);
        EXPECT_EQ(0u, director.GetStepsRun());
        EXPECT_TRUE(callbacks.ErrorContains("Unsafe folder configuration: "));
        EXPECT_TRUE(server.Http().Requests().empty());
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
        // A step run on its own that writes the folder is refused the same way, and says why.
        callbacks.errors.clear();
        EXPECT_FALSE(director.RunStep(c.step));
        EXPECT_EQ(0u, director.GetStepsRun());
        EXPECT_TRUE(callbacks.ErrorContains(c.message)) << c.message;
    }
}

TEST_F(DirectorTest, SingleStepsCheckOnlyTheFoldersTheyWrite)
{
    // The launcher reads the installed version with step 32 before its folders are set up: a
    // step that writes nothing runs whatever the other folders hold.
    for (const char* other : {"", "relative", "/"}) {
        SCOPED_TRACE(other);
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        director.SetDownloadDir(other);
        director.SetApplyDir(other);
        director.SetOldDir(server.Install().c_str());  // overlaps the installation
        // These three steps run even with the download and apply folders empty, relative or root,
        // and with the old folder on the installation.
        EXPECT_TRUE(director.RunStep(PatchingDirector::kLoadLocalManifest));
        EXPECT_STREQ("1.0", director.GetPatcher().GetLocalVersion());
        EXPECT_TRUE(director.RunStep(PatchingDirector::kGetRemoteVersion));
        EXPECT_STREQ("2.0", director.GetVersion());
        EXPECT_TRUE(director.RunStep(PatchingDirector::kVerifyExistingFiles));
        EXPECT_TRUE(callbacks.errors.empty()) << callbacks.errors.front();
        // Steps that write are still refused.
        EXPECT_FALSE(director.RunStep(PatchingDirector::kRemoveOldFolder));
        EXPECT_FALSE(director.RunStep(PatchingDirector::kCreateFolders));
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
    }
    // Recovering a lost manifest writes into the installation and the download folder: with an
    // unsafe download folder step 32 is refused once it finds the manifest missing.
    fs::remove(server.Install() + "/manifest.txt");
    server.Http().Clear();
    RecordingCallbacks callbacks;
    PatchingDirector director(&callbacks);
    server.Configure(director);
    director.SetDownloadDir(server.Install().c_str());
    // Step 32 fails here because the manifest is missing and the download folder is the
    // installation; no request is made.
    EXPECT_FALSE(director.RunStep(PatchingDirector::kLoadLocalManifest));
    EXPECT_TRUE(callbacks.ErrorContains("is DownloadDir '" + server.Install() + "'"));
    EXPECT_TRUE(server.Http().Requests().empty());
}

TEST_F(DirectorTest, VersionListsAndUnusableVersionNames)
{
    {
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        // Asked for the list alone, the receiver gets a begin, one row of four fields, and an end.
        EXPECT_TRUE(director.DownloadRemoteVersions(nullptr));
        EXPECT_EQ(1, callbacks.versionsBegin);
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"2.0", "2.0", "Version 2.0", "notes/2.0_en.html"}}),
                  callbacks.versions);
        EXPECT_EQ((std::vector<int32_t>{10}), callbacks.versionsEnd);
    }
    struct Case {
        const char* text;
        const char* error;
    };
    // The first text has only two fields and yields no version at all; each of the others names
    // one rule its version name or folder breaks. Every case ends the run with kResultNoVersion
    // and leaves 1.0 installed.
    const Case cases[] = {
        {"2.0|x\n", nullptr},
        {"../../evil|2.0|a|b\n", "Refused the remote version name '../../evil': it must be one plain folder name"},
        {"2.0/x|2.0|a|b\n", "Refused the remote version name '2.0/x': it must be one plain folder name"},
        {"2.0|../2.0|c|d\n", "Refused the folder '../2.0' of remote version '2.0': it holds a '.' or '..' component"},
        {"2.0|a//b|c|d\n", "Refused the folder 'a//b' of remote version '2.0': it holds an empty component"},
        {"2.0|/srv/2.0|c|d\n", "Refused the folder '/srv/2.0' of remote version '2.0': it is not relative"},
        {"2.0|a\\b|c|d\n", "Refused the folder 'a\\b' of remote version '2.0': it holds a '\\' or ':'"},
        {"2.0|c:|c|d\n", "Refused the folder 'c:' of remote version '2.0': it holds a '\\' or ':'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(server.Server() + "/versions.txt", std::ios::trunc) << c.text;
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultNoVersion, director.GetResult().resultCode);
        if (c.error)
            EXPECT_TRUE(callbacks.HasError(c.error));
        else
            EXPECT_TRUE(callbacks.HasLog("No remote versions found"));
        EXPECT_TRUE(server.InstallEquals(server.OldTree()));
    }
}

TEST_F(DirectorTest, CurrentInstallationRunsOnlyTheFirstStepsAndDisabledStepsCountAsDone)
{
    {
        PatchingDirector director(nullptr);  // no receiver: the run reports nothing, yet works
        server.Configure(director);
        EXPECT_TRUE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    }
    PatchingDirector director(nullptr);
    server.Configure(director);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultCurrent, director.GetResult().resultCode);
    // The bits make 1 + 2 + 4 + 32 + 64 + 256 = 0x167, the only steps run over a current
    // installation.
    EXPECT_EQ(0x1u | 0x2 | 0x4 | 0x20 | 0x40 | 0x100, director.GetStepsRun());

    // A disabled step is skipped as done; RunStep runs it all the same; a bit without a step fails.
    director.SetStepEnabled(PatchingDirector::kCheckLatest, false);
    director.SetStepEnabled(PatchingDirector::kVerifyResult, false);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(0, director.GetResult().resultCode);
    // Neither disabled step's bit is set after the run, yet the result code is 0.
    EXPECT_EQ(0u, director.GetStepsRun() & (PatchingDirector::kCheckLatest | PatchingDirector::kVerifyResult));
    EXPECT_TRUE(director.RunStep(PatchingDirector::kVerifyResult));
    EXPECT_NE(0u, director.GetStepsRun() & PatchingDirector::kVerifyResult);
    // 0x40000000 matches no step, so RunStep fails.
    EXPECT_FALSE(director.RunStep(0x40000000));
}

TEST_F(DirectorTest, DepotRecordConfiguresTheDirectorAndUpdraftKeepsTheOldFolder)
{
    for (bool updraft : {false, true}) {
        SCOPED_TRACE(updraft);
        PatchServerFixture fresh;
        PatchDepotConfig depot;
        // The probe director exists only to read the remote URL that the fixture sets.
        PatchingDirector probe(nullptr);
        fresh.Configure(probe);
        depot.RemoteUrl = probe.GetRemoteUrl();
        depot.LocalDir = fresh.Install().c_str();
        depot.DownloadDir = fresh.Work("download").c_str();
        depot.ApplyDir = fresh.Work("apply").c_str();
        depot.OldDir = fresh.Work("oldfiles").c_str();
        depot.Updraft = updraft;
        RecordingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        ConfigurePatchingDirector(depot, director);
        // Updraft disables removal of the old folder; without it, the step stays enabled.
        EXPECT_EQ(!updraft, director.IsStepEnabled(PatchingDirector::kRemoveOldFolder));
        EXPECT_EQ(1, director.GetDownloadType());
        EXPECT_EQ(fresh.Install() + "/manifest.txt", director.GetLocalManifestPath());
        EXPECT_TRUE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
        EXPECT_TRUE(fresh.InstallEquals(fresh.NewTree()));
        // The old folder keeps the files of deleted entries when it is not removed.
        EXPECT_EQ(updraft, Exists(fresh.Work("oldfiles/data/gone.pak")));
        EXPECT_FALSE(Exists(fresh.Work("download")));
    }
}

TEST_F(DirectorTest, MissingDownloadManifestWithFullRecoveryRepairsEveryFile)
{
    fs::remove(server.Server() + "/2.0/download.1.0-2.0.txt");
    director.SetFullRepair(true);
    director.SetRecoveryMode(1);
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    // Every file of the target version comes whole from the recovery folder.
    for (const char* name : {"/Vesk.exe", "/data/core.pak", "/data/new.pak", "/readme.txt"}) {
        EXPECT_EQ(TempFolder::Read(server.NewTree() + name), TempFolder::Read(server.Install() + name)) << name;
        // Each file is asked for exactly once from the recovery folder, and no patch is fetched.
        EXPECT_EQ(1u, server.Http().RequestsFor(std::string("/2.0/recovery") + name).size()) << name;
    }
    EXPECT_TRUE(server.Http().RequestsFor("/2.0/1.0-2.0.patch").empty());
    EXPECT_NE(std::string::npos, TempFolder::Read(server.Install() + "/manifest.txt").find("version 2.0\n"));
}

TEST_F(DirectorTest, LostManifestWithoutRecoveryAllowedFailsWithCode102)
{
    fs::remove(server.Install() + "/manifest.txt");
    // Without recovery, a lost manifest leaves no base version, and the run stops with the
    // installation at 1.0.
    director.SetRecoveryAllowed(false);
    EXPECT_FALSE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultNoBaseVersion, director.GetResult().resultCode);
    EXPECT_EQ(PatchingDirector::kResultNoBaseVersion, callbacks.finishedCode);
    EXPECT_TRUE(callbacks.HasLog("Local version not found and manifest recovery not allowed, Skipping."));
    EXPECT_TRUE(server.InstallEquals(server.OldTree()));
}

TEST_F(DirectorTest, UnknownDownloadTypeFailsTheDownloadStepWithCode100)
{
    // Type 2 gives no downloader, so the download step fails with the general code.
    director.SetDownloadType(2);
    EXPECT_FALSE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultFailed, director.GetResult().resultCode);
    EXPECT_TRUE(callbacks.HasError("Failed to create downloader of type 2"));
    EXPECT_TRUE(server.InstallEquals(server.OldTree()));
}

// Asks for cancellation once the application has started.
class CancellingCallbacks : public RecordingCallbacks {
public:
    void OnProgress(ProgressInfo& info) override
    {
        RecordingCallbacks::OnProgress(info);
        // Once the last phase reported is 5, every later progress record asks to cancel.
        if (!phases.empty() && phases.back() == 5)
            info.cancel = true;
    }
};

TEST_F(DirectorTest, CancelledApplicationKeepsTheResumeFileForTheNextRun)
{
    {
        CancellingCallbacks callbacks;
        PatchingDirector director(&callbacks);
        server.Configure(director);
        EXPECT_FALSE(director.Run());
        EXPECT_EQ(PatchingDirector::kResultApply, director.GetResult().resultCode);
        EXPECT_TRUE(callbacks.HasError("Applying bundle failed"));
    }
    const std::string resume = server.Install() + "/resume.info";
    ASSERT_TRUE(Exists(resume));
    // The resume file holds two lines, the version's download folder and its download manifest
    // path, each ending in a newline.
    EXPECT_EQ(server.Work("download/2.0") + "\n" + server.Work("download/2.0/download.1.0-2.0.txt") + "\n",
              TempFolder::Read(resume));

    // The fixture's director reads the resume file, logs the download folder it found, and
    // completes the patch.
    EXPECT_TRUE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultPatched, director.GetResult().resultCode);
    EXPECT_TRUE(director.IsResumed());
    EXPECT_TRUE(callbacks.HasLog("\tDownloadDir = " + server.Work("download/2.0")));
    EXPECT_FALSE(Exists(resume));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));
}

TEST_F(DirectorTest, MissingVersionsFileMapsTheDownloaderOutcome)
{
    fs::remove(server.Server() + "/versions.txt");
    EXPECT_FALSE(director.Run());
    EXPECT_EQ(PatchingDirector::kResultNotFound, director.GetResult().resultCode);
    // The missing versions file shows up as HTTP 404 and is mapped to kResultNotFound.
    EXPECT_EQ(404, director.GetResult().httpStatus);

    // Asked for the list alone, the receiver gets only its end, with the mapped code.
    RecordingCallbacks list;
    PatchingDirector lister(&list);
    server.Configure(lister);
    EXPECT_FALSE(lister.DownloadRemoteVersions(nullptr));
    EXPECT_EQ(0, list.versionsBegin);
    EXPECT_TRUE(list.versions.empty());
    EXPECT_EQ((std::vector<int32_t>{114}), list.versionsEnd);
    EXPECT_EQ(PatchingDirector::kResultNotFound, lister.GetResult().resultCode);
}

}  // namespace
}  // namespace ZEL::test
