// The extraction's shared conversions: a job that waits runs the queued work itself, so the
// work gets done with no other thread taking it, and a decoder that has to wait for room does
// not block the work that would make room.
#include <gtest/gtest.h>

#include <vector>

#include "cinder/cinderui/streaming/manager/ExtractionWork.h"
#include "os/CompletionPort.h"

namespace {

using ZEL::ExtractionWork;

TEST(ExtractionWorkTest, AWaitingJobRunsTheQueueItselfAndHearsOfAFailure)
{
    // Nobody reads the port: every task is run by the caller's Finish.
    ZEL::os::CompletionPort port(1);
    ExtractionWork work(port, 7, 3, 1 << 20);
    ExtractionWork::Group group;
    std::vector<int> ran;
    EXPECT_TRUE(work.TryQueue(group, [&] {
        ran.push_back(1);
        return true;
    }));
    EXPECT_TRUE(work.TryQueue(group, [&] {
        ran.push_back(2);
        return false;
    }));
    EXPECT_TRUE(work.TryQueue(group, [&] {
        ran.push_back(3);
        return true;
    }));
    // The queue holds three: the caller then converts the next asset itself.
    EXPECT_FALSE(work.TryQueue(group, [&] {
        ran.push_back(4);
        return true;
    }));
    // One packet a task, carrying the key, for a thread without a job.
    ZEL::os::CompletionPacket packet;
    ASSERT_TRUE(port.TryGet(packet, 0));
    EXPECT_EQ(packet.key, 7u);
    EXPECT_NE(packet.overlapped, nullptr);

    EXPECT_FALSE(work.Finish(group));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(group.pending, 0u);
    // A packet whose task a waiting job took finds nothing to do.
    EXPECT_FALSE(work.RunOne());

    ExtractionWork::Group good;
    EXPECT_TRUE(work.TryQueue(good, [&] {
        ran.push_back(5);
        return true;
    }));
    EXPECT_TRUE(work.RunOne());
    EXPECT_TRUE(work.Finish(good));
    EXPECT_EQ(ran.back(), 5);
}

TEST(ExtractionWorkTest, ADecoderWaitingForRoomRunsTheWorkThatMakesRoom)
{
    ZEL::os::CompletionPort port(1);
    ExtractionWork work(port, 7, 4, 10);
    // A decoder alone may take more than the budget.
    work.AcquireDecoder(16);
    work.ReleaseDecoder(16);

    work.AcquireDecoder(8);
    // The first job's queued work ends its decoding; the second job, on the same thread, has to
    // wait for room and takes that work meanwhile instead of waiting for a thread that never
    // comes.
    ExtractionWork::Group first;
    bool released = false;
    ASSERT_TRUE(work.TryQueue(first, [&] {
        work.ReleaseDecoder(8);
        released = true;
        return true;
    }));
    work.AcquireDecoder(8);
    EXPECT_TRUE(released);
    EXPECT_TRUE(work.Finish(first));
    work.ReleaseDecoder(8);
}

}  // namespace
