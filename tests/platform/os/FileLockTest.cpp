#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <string>

#include "os/FileLock.h"
#include "support/HoldingProcess.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

TEST(FileLock, AnotherProcessHoldingItMakesTryLockFailUntilItLetsGo)
{
    test::TempFolder folder;
    const std::string path = folder / "vesk.cfg.lock";
    // The child keeps its lock until it ends (it never lets the object go).
    test::HoldingProcess holder([&path] { return (new FileLock)->Lock(path) == 0; });
    ASSERT_TRUE(holder.Holds());
    FileLock lock;
    EXPECT_EQ(EWOULDBLOCK, lock.TryLock(path));
    EXPECT_FALSE(lock.IsLocked());
    holder.Release();
    EXPECT_EQ(0, lock.TryLock(path));
    EXPECT_TRUE(lock.IsLocked());
}

TEST(FileLock, EndsWithAKilledHolder)
{
    test::TempFolder folder;
    const std::string path = folder / "named.lock";
    // The child keeps its lock until it ends (it never lets the object go).
    test::HoldingProcess holder([&path] { return (new FileLock)->Lock(path) == 0; });
    ASSERT_TRUE(holder.Holds());
    holder.Kill();
    FileLock lock;
    EXPECT_EQ(0, lock.Lock(path));
}

// Two objects in one process exclude each other too; Unlock and destruction release.
TEST(FileLock, TwoObjectsOfOneProcessExcludeEachOther)
{
    test::TempFolder folder;
    const std::string path = folder / "a.lock";
    FileLock first;
    ASSERT_EQ(0, first.Lock(path));
    {
        FileLock second;
        EXPECT_EQ(EWOULDBLOCK, second.TryLock(path));
        first.Unlock();
        EXPECT_EQ(0, second.TryLock(path));
        EXPECT_EQ(EWOULDBLOCK, first.TryLock(path));
    }
    EXPECT_EQ(0, first.TryLock(path));
}

TEST(FileLock, ReportsAFolderThatCannotHoldTheFile)
{
    test::TempFolder folder;
    FileLock lock;
    EXPECT_EQ(ENOENT, lock.Lock(folder / "missing/a.lock"));
    EXPECT_FALSE(lock.IsLocked());
}

}  // namespace
}  // namespace ZEL::os
