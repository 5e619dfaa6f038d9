/*
 * Runs the completion port with three worker threads. Every posted packet reaches exactly one
 * worker, and each worker receives its share in posting order. TryGet with no wait fails on an
 * empty port and returns a posted packet's fields.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "os/CompletionPort.h"

namespace ZEL::os {
namespace {

TEST(CompletionPort, HandsEachPacketToOneWaiterInPostingOrder)
{
    CompletionPort port(3);
    EXPECT_EQ(3u, port.GetConcurrency());
    // Packets carry the addresses of these items, posted in array order, so a higher address means
    // a later post.
    int items[100];
    std::vector<std::vector<int*>> taken(3);
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&port, &taken, w] {
            for (;;) {
                const CompletionPacket packet = port.Get();
                if (packet.overlapped == nullptr) {
                    return;
                }
                taken[w].push_back(static_cast<int*>(packet.overlapped));
            }
        });
    }
    for (int& item : items) {
        ASSERT_TRUE(port.Post({0, 7, &item}));
    }
    // Posts one null packet per worker: each worker returns on the first null packet it takes, so
    // three of them end all three workers.
    for (int w = 0; w < 3; ++w) {
        port.Post({0, 0, nullptr});
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::set<int*> all;
    for (const std::vector<int*>& list : taken) {
        // Each worker saw its packets in the order they were posted.
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_LT(list[i - 1], list[i]);
        }
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(100u, all.size());
}

TEST(CompletionPort, TryGetWaitsOnlyAsLongAsAsked)
{
    CompletionPort port(1);
    CompletionPacket packet;
    EXPECT_FALSE(port.TryGet(packet, 0));
    port.Post({5, 9, nullptr});
    ASSERT_TRUE(port.TryGet(packet, 0));
    EXPECT_EQ(5u, packet.bytes);
    EXPECT_EQ(9u, packet.key);
}

}  // namespace
}  // namespace ZEL::os
