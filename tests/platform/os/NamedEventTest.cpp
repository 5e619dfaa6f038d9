// Named events between processes: one process creates the event, another opens it by name and
// sets it; auto-reset events are taken by one wait, manual-reset ones stay set.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "os/NamedEvent.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "support/HoldingProcess.h"

namespace ZEL::os {
namespace {

using Clock = std::chrono::steady_clock;

// The process id in the name keeps test runs in separate processes from sharing an event.
std::string UniqueName(const char* what)
{
    return std::string("Vesk.Test.") + what + "." + std::to_string(GetCurrentProcessId());
}

TEST(NamedEvent, AutoResetEventIsTakenByOneWait)
{
    NamedEvent event;
    ASSERT_TRUE(event.Create(UniqueName("auto"), false, false));
    // Wait(0) only polls. This event was created unset, which is why it times out.
    EXPECT_EQ(NamedEvent::WaitResult::kTimeout, event.Wait(0));
    EXPECT_TRUE(event.Set());
    EXPECT_TRUE(event.Set());  // setting a set event changes nothing
    // One wait takes the signal of an auto-reset event, so the next poll times out again.
    EXPECT_EQ(NamedEvent::WaitResult::kSignalled, event.Wait(0));
    EXPECT_EQ(NamedEvent::WaitResult::kTimeout, event.Wait(0));
}

TEST(NamedEvent, ManualResetEventStaysSetUntilReset)
{
    NamedEvent event;
    // The second argument selects manual reset and the third the initial state, which is why the
    // first waits already succeed.
    ASSERT_TRUE(event.Create(UniqueName("manual"), true, true));
    EXPECT_EQ(NamedEvent::WaitResult::kSignalled, event.Wait(0));
    EXPECT_EQ(NamedEvent::WaitResult::kSignalled, event.Wait(0));
    EXPECT_TRUE(event.Reset());
    EXPECT_EQ(NamedEvent::WaitResult::kTimeout, event.Wait(0));
}

TEST(NamedEvent, TimeoutWaitsAboutAsLongAsAsked)
{
    NamedEvent event;
    ASSERT_TRUE(event.Create(UniqueName("timeout"), false, false));
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(NamedEvent::WaitResult::kTimeout, event.Wait(50));
    // Only the lower bound is checked, because scheduling can make the wait end late.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST(NamedEvent, AnotherProcessOpensItByNameAndWakesTheWaiter)
{
    const std::string name = UniqueName("peer");
    NamedEvent event;
    ASSERT_TRUE(event.Create(name, false, false));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedEvent peer;
        ::_exit(peer.Open(name) && peer.Set() ? 0 : 1);
    }
    // The long timeout bounds the test if the child never sets the event.
    EXPECT_EQ(NamedEvent::WaitResult::kSignalled, event.Wait(30000));
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedEvent, ManualResetWakesEveryWaiter)
{
    NamedEvent event;
    ASSERT_TRUE(event.Create(UniqueName("all"), true, false));
    NamedEvent::WaitResult results[3];
    std::thread waiters[3];
    for (int i = 0; i < 3; ++i) {
        waiters[i] = std::thread([&event, &results, i] { results[i] = event.Wait(30000); });
    }
    // Some threads may start waiting only after Set; a manual-reset event stays set, so they still
    // return kSignalled.
    event.Set();
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    for (NamedEvent::WaitResult result : results) {
        EXPECT_EQ(NamedEvent::WaitResult::kSignalled, result);
    }
}

TEST(NamedEvent, CreatorRemovesTheNameWhenItCloses)
{
    const std::string name = UniqueName("gone");
    {
        NamedEvent event;
        ASSERT_TRUE(event.Create(name, false, false));
        NamedEvent other;
        EXPECT_TRUE(other.Open(name));
    }
    NamedEvent late;
    // The creator and the opener were both destroyed at the end of the block, and the name went
    // with them.
    EXPECT_FALSE(late.Open(name));
}

// A creator that was killed leaves the name; it goes with the next sweep of it, which leaves
// the name of a creator that still runs (this process's as well as another's).
TEST(NamedEvent, TheNameOfAKilledCreatorGoesWithTheNextSweep)
{
    const std::string name = UniqueName("abandoned");
    // The event is backed by a file of the same name in /dev/shm, which the test checks directly.
    const std::string path = "/dev/shm/" + name;
    // The event is made with new and never deleted, so it stays open for as long as the holding
    // process lives.
    test::HoldingProcess creator([&name] { return (new NamedEvent())->Create(name, false, false); });
    ASSERT_TRUE(creator.Holds());
    // The creator is still running, so the sweep must not remove the name.
    EXPECT_FALSE(NamedEvent::RemoveAbandoned(name));
    EXPECT_TRUE(std::filesystem::exists(path));
    creator.Kill();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(NamedEvent::RemoveAbandoned(name));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A second sweep finds nothing to remove and returns false.
    EXPECT_FALSE(NamedEvent::RemoveAbandoned(name));

    NamedEvent own;
    ASSERT_TRUE(own.Create(name, false, false));
    // The creator is now this process, which is alive, so its name stays.
    EXPECT_FALSE(NamedEvent::RemoveAbandoned(name));
    NamedEvent opener;
    EXPECT_TRUE(opener.Open(name));
}

TEST(NamedEvent, RefusesBadNamesAndObjectsThatAreNoEvents)
{
    NamedEvent event;
    for (const std::string& name : {std::string(), std::string("a/b"), std::string("/leading"),
                                    std::string(NamedEvent::kMaxNameLength + 1, 'x')}) {
        EXPECT_FALSE(event.Create(name, false, false)) << name;
        EXPECT_FALSE(event.Open(name)) << name;
    }
    // A shared section of the same name is not an event.
    const std::string name = UniqueName("section");
    Handle section = CreateNamedSharedMemory(name.c_str(), 4096);
    ASSERT_NE(kNullHandle, section);
    // Open recognizes that the shared section of this name is not an event and leaves the object
    // unopened.
    EXPECT_FALSE(event.Open(name));
    EXPECT_FALSE(event.IsOpen());
    CloseHandle(section);
    RemoveNamedSharedMemory(name.c_str());
    // Operations on an event that is not open fail.
    EXPECT_FALSE(event.Set());
    // On an event that is not open, Wait returns kFailed, which is distinct from kTimeout.
    EXPECT_EQ(NamedEvent::WaitResult::kFailed, event.Wait(0));
}

}  // namespace
}  // namespace ZEL::os
