// The owner of a handle closes it exactly once, whichever way it goes: at its end, when another
// handle takes its place, or never once it gave the handle up; a move hands the duty over.
#include "os/OwnedHandle.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <utility>
#include <vector>

#include "os/Event.h"

namespace ZEL::os {
namespace {

bool IsOpen(Handle handle)
{
    return ::fcntl(handle, F_GETFD) != -1;
}

TEST(OwnedHandleTest, ClosesItsHandleAtItsEnd)
{
    Handle raw = kNullHandle;
    {
        OwnedHandle owned(CreateEvent());
        raw = owned.get();
        ASSERT_TRUE(owned);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_FALSE(OwnedHandle());
}

TEST(OwnedHandleTest, MovesHandOverTheDutyToClose)
{
    OwnedHandle first(CreateEvent());
    const Handle raw = first.get();
    OwnedHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);

    // Assigned over, the target closes what it held.
    OwnedHandle third(CreateEvent());
    const Handle replaced = third.get();
    third = std::move(second);
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_EQ(third.get(), raw);
    EXPECT_TRUE(IsOpen(raw));

    // Owners in a container move with it.
    std::vector<OwnedHandle> owners;
    owners.push_back(std::move(third));
    owners.emplace_back(CreateEvent());
    EXPECT_TRUE(IsOpen(raw));
    owners.clear();
    EXPECT_FALSE(IsOpen(raw));
}

TEST(OwnedHandleTest, ReleaseGivesUpAndResetReplaces)
{
    OwnedHandle owned(CreateEvent());
    Handle raw = owned.release();
    EXPECT_FALSE(owned);
    EXPECT_TRUE(IsOpen(raw));

    owned.reset(raw);
    EXPECT_EQ(owned.get(), raw);
    owned.reset(raw);  // its own handle again: kept open
    EXPECT_TRUE(IsOpen(raw));
    owned.reset();
    EXPECT_FALSE(IsOpen(raw));
    EXPECT_EQ(owned.get(), kNullHandle);
}

}  // namespace
}  // namespace ZEL::os
