// Private temporary folders held while in use: made private, removed with their owner, and the
// folder of an owner that was killed removed by the next sweep of its prefix, never one in use.
#include "os/PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/Process.h"
#include "os/Wait.h"
#include "support/HoldingProcess.h"
#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

// The folders of the parent whose names begin with the prefix.
int FoldersOf(const fs::path& parent, const std::string& prefix)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(parent))
        count += entry.is_directory() && entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST(PrivateTempFolder, IsPrivateAndGoesWithItsOwner)
{
    TempFolder dir;
    std::string path;
    {
        os::PrivateTempFolder folder;
        ASSERT_TRUE(folder.Create(dir.Path().c_str(), "setup-"));
        path = folder.Path();
        EXPECT_EQ(0u, fs::path(path).filename().string().rfind("setup-", 0));
        EXPECT_EQ(fs::perms::owner_all, fs::status(path).permissions() & fs::perms::all);
        std::ofstream(path + "/dxwebsetup.exe") << "setup";
        EXPECT_EQ(0, os::RemoveAbandonedTempFolders(dir.Path().c_str(), "setup-"));  // in use
        EXPECT_TRUE(fs::exists(path + "/dxwebsetup.exe"));
    }
    EXPECT_FALSE(fs::exists(path));
    os::PrivateTempFolder missing;
    int error = 0;
    EXPECT_FALSE(missing.Create((dir / "no/such").c_str(), "setup-", &error));
    EXPECT_EQ(ENOENT, error);
    EXPECT_TRUE(missing.Path().empty());
}

TEST(PrivateTempFolder, OnlyFoldersNobodyHoldsAreSwept)
{
    TempFolder dir;
    const std::string parent = dir.Path().string();
    // The owner's object is never destroyed: its process ends without removing the folder.
    const auto owner = [&parent] {
        auto* folder = new os::PrivateTempFolder;
        return folder->Create(parent.c_str(), "setup-") &&
               static_cast<bool>(std::ofstream(folder->Path() + "/dxwebsetup.exe") << "setup");
    };
    HoldingProcess living(owner);
    HoldingProcess killed(owner);
    ASSERT_TRUE(living.Holds());
    ASSERT_TRUE(killed.Holds());
    killed.Kill();
    fs::create_directory(dir / "setup-never1");  // made, never held
    fs::create_directory(dir / "other-abcdef");
    fs::create_directory(dir / "setup-longer1");
    dir.Write("setup-a-file", "not a folder");

    EXPECT_EQ(2, os::RemoveAbandonedTempFolders(parent.c_str(), "setup-"));
    EXPECT_EQ(2, FoldersOf(dir.Path(), "setup-"));  // the living owner's and the longer name
    EXPECT_TRUE(fs::exists(dir / "other-abcdef"));
    EXPECT_TRUE(fs::exists(dir / "setup-a-file"));
    living.Release();
    EXPECT_EQ(1, os::RemoveAbandonedTempFolders(parent.c_str(), "setup-"));
    EXPECT_EQ(1, FoldersOf(dir.Path(), "setup-"));
}

// A program started with the folder's lock keeps the folder in use after its owner was killed,
// until it ends as well.
TEST(PrivateTempFolder, AProgramHandedTheLockKeepsTheFolderInUse)
{
    TempFolder dir;
    const std::string parent = dir.Path().string();
    const std::string pidFile = dir / "program.pid";
    HoldingProcess owner([&] {
        auto* folder = new os::PrivateTempFolder;
        uint32_t pid = 0;
        return folder->Create(parent.c_str(), "setup-") &&
               os::StartProcessInheriting("/bin/sleep", {"sleep", "60"}, {folder->LockHandle()}, pid) &&
               static_cast<bool>(std::ofstream(pidFile) << pid);
    });
    ASSERT_TRUE(owner.Holds());
    const uint32_t program = static_cast<uint32_t>(std::stoul(TempFolder::Read(pidFile)));
    owner.Kill();
    EXPECT_EQ(0, os::RemoveAbandonedTempFolders(parent.c_str(), "setup-"));
    EXPECT_EQ(1, FoldersOf(dir.Path(), "setup-"));

    os::Handle process = os::OpenProcess(program);
    ASSERT_NE(os::kNullHandle, process);
    ::kill(static_cast<pid_t>(program), SIGKILL);
    EXPECT_EQ(0, os::WaitForAny(&process, 1, 60.0));  // ended (whoever adopted it reaps it)
    os::CloseHandle(process);
    EXPECT_EQ(1, os::RemoveAbandonedTempFolders(parent.c_str(), "setup-"));
    EXPECT_EQ(0, FoldersOf(dir.Path(), "setup-"));
}

}  // namespace
}  // namespace ZEL::test
