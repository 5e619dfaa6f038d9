#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <string>

#include "os/FileLock.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

// A child process that takes the lock, says so on a pipe and holds it until its stdin-like
// pipe closes (or it is killed).
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        int release[2];
        EXPECT_EQ(0, ::pipe(ready));
        EXPECT_EQ(0, ::pipe(release));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            FileLock lock;
            if (lock.Lock(path) != 0)
                ::_exit(2);
            char c = 'L';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(3);
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char c = 0;
        EXPECT_EQ(1, ::read(ready[0], &c, 1));
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }

    void Release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        Reap();
    }
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        Reap();
    }

private:
    void Reap()
    {
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_release = -1;
};

TEST(FileLock, AnotherProcessHoldingItMakesTryLockFailUntilItLetsGo)
{
    test::TempFolder folder;
    const std::string path = folder / "vesk.cfg.lock";
    LockHolder holder(path);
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
    LockHolder holder(path);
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
