#pragma once
// A child process that takes something (a lock, a file opened as its writer), says on a pipe
// whether it got it and keeps it until released (its pipe closed) or killed: what another
// program holding the same thing looks like to the code under test.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace ZEL::test {

class HoldingProcess {
public:
    // `take` runs in the child and says whether it got hold of the thing.
    explicit HoldingProcess(const std::function<bool()>& take)
    {
        int ready[2];
        int release[2];
        EXPECT_EQ(0, ::pipe(ready));
        EXPECT_EQ(0, ::pipe(release));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char c = take() ? 'H' : 'F';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(3);
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        EXPECT_EQ(1, ::read(ready[0], &m_answer, 1));
        ::close(ready[0]);
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;
    ~HoldingProcess() { Release(); }

    bool Holds() const { return m_answer == 'H'; }
    void Release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        Reap();
    }
    void Kill()
    {
        if (m_pid > 0)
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
    char m_answer = 0;
};

}  // namespace ZEL::test
