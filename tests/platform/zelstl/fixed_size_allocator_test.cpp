/*
 * Exercises the fixed-size pool allocator over the counting allocator, so every pool block it
 * takes shows up in the shared log. A pool is created by the first allocate call and holds a
 * header with its first block in the same allocation. Later blocks double in element count and are
 * allocated on their own. Freed elements go onto a last-in-first-out list and are reused before
 * any new block is taken. Copies of an allocator share its pool, and the pool is freed only when
 * the last sharer releases it.
 */
#include "zelstl/fixed_size_allocator.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "counting_allocator.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;
using pool_allocator = zel::fixed_size_allocator<counting_allocator>;
using helper = zel::fixed_size_helper;

// These are the sizes of the pool header and of each block's header. The expected allocation sizes
// below are sums of these and the element bytes.
constexpr uint32_t header_bytes = sizeof(helper::pool);
constexpr uint32_t block_bytes = sizeof(helper::block);

using NodePool = zeltest::CountingTest;

TEST_F(NodePool, BlocksDoubleFrom16) {
    constexpr uint32_t e = 24;
    pool_allocator pool;
    std::vector<uint32_t> allocations_at;  // element number whose allocation took a new block
    uint32_t seen = 0;
    // 240 = 16 + 32 + 64 + 128, so the four blocks are filled exactly and no fifth block is taken.
    for (uint32_t i = 1; i <= 240; ++i) {
        void* p = pool.allocate(e, 0);
        ASSERT_NE(p, nullptr);
        if (log().allocations() != seen) {
            seen = log().allocations();
            allocations_at.push_back(i);
        }
    }
    // A new block is taken only when the earlier ones are full: at element 1, then 1 + 16 = 17, 17
    // + 32 = 49 and 49 + 64 = 113.
    EXPECT_EQ(allocations_at, (std::vector<uint32_t>{1, 17, 49, 113}));
    // Only the first allocation carries the pool header, which is why header_bytes appears once.
    EXPECT_EQ(log().allocated_sizes(), (std::vector<uint32_t>{header_bytes + block_bytes + 16 * e, block_bytes + 32 * e,
                                                              block_bytes + 64 * e, block_bytes + 128 * e}));
    const helper::pool* p = pool.pool();
    EXPECT_EQ(p->m_flags, 13u);
    EXPECT_EQ(p->m_initial_count, 16u);
    EXPECT_EQ(p->m_element_size, e);
    // The first block lies directly after the header, inside the same allocation.
    EXPECT_EQ(static_cast<const void*>(p->m_first_block), static_cast<const void*>(p + 1));
    pool.release();
    EXPECT_EQ(pool.pool(), nullptr);
    // Released: the three separate blocks and the header allocation, each with its own size.
    EXPECT_EQ(log().releases(), 4u);
}

TEST_F(NodePool, ElementsAreCarvedInOrderFromTheBlock) {
    pool_allocator pool;
    char* a = static_cast<char*>(pool.allocate(16, 0));
    char* b = static_cast<char*>(pool.allocate(16, 0));
    EXPECT_EQ(b - a, 16);
    // The first element starts right after both headers, and the next follows at the element size
    // of 16.
    EXPECT_EQ(a, reinterpret_cast<const char*>(pool.pool()) + header_bytes + block_bytes);
}

TEST_F(NodePool, FreedElementsComeBackLastInFirstOut) {
    pool_allocator pool;
    void* a = pool.allocate(32, 0);
    void* b = pool.allocate(32, 0);
    void* c = pool.allocate(32, 0);
    // Freed elements form a stack: the most recently freed is handed out first, and everything
    // stays within the single allocation.
    pool.deallocate(b, 32);
    EXPECT_EQ(pool.allocate(32, 0), b);
    pool.deallocate(a, 32);
    pool.deallocate(c, 32);
    EXPECT_EQ(pool.allocate(32, 0), c);
    EXPECT_EQ(pool.allocate(32, 0), a);
    EXPECT_EQ(log().allocations(), 1u);
}

TEST_F(NodePool, ReuseNeedsNoNewBlocks) {
    pool_allocator pool;
    std::vector<void*> held;
    for (int i = 0; i < 100; ++i)
        held.push_back(pool.allocate(8, 0));
    const uint32_t blocks = log().allocations();
    for (int round = 0; round < 10; ++round) {
        for (void* p : held)
            pool.deallocate(p, 8);
        std::set<void*> again;
        for (void*& p : held) {
            p = pool.allocate(8, 0);
            again.insert(p);
        }
        // Every round hands back 100 distinct addresses, and the block count taken before the
        // rounds never grows.
        EXPECT_EQ(again.size(), held.size());
    }
    EXPECT_EQ(log().allocations(), blocks);
}

TEST_F(NodePool, SharedPoolSurvivesTheFirstRelease) {
    pool_allocator first;
    void* a = first.allocate(16, 0);
    pool_allocator second(first);
    EXPECT_EQ(second.pool(), first.pool());
    // Sharing shows in the flags word, 8 above its single-owner value of 13. The first release
    // only drops it back and frees nothing.
    EXPECT_EQ(first.pool()->m_flags, 13u + 8u);
    first.release();
    EXPECT_EQ(log().releases(), 0u);
    EXPECT_EQ(second.pool()->m_flags, 13u);
    second.deallocate(a, 16);
    EXPECT_EQ(second.allocate(16, 0), a);
    second.release();
    // The pool goes with its last owner as one allocation, because a single 16-byte element never
    // left the first block.
    EXPECT_EQ(log().releases(), 1u);
}

TEST_F(NodePool, ReleasingAnUnusedAllocatorDoesNothing) {
    pool_allocator pool;
    // An allocator that never allocated has no pool, so releasing or copying it touches no memory.
    pool.release();
    pool_allocator copy(pool);
    EXPECT_EQ(copy.pool(), nullptr);
    EXPECT_TRUE(log().events.empty());
}

TEST_F(NodePool, DestructionReleasesToo) {
    {
        pool_allocator pool;
        for (int i = 0; i < 20; ++i)
            pool.allocate(40, 0);
    }
    // 20 elements of 40 bytes fill the 16-slot first block and take a second, so destruction frees
    // two allocations.
    EXPECT_EQ(log().releases(), 2u);
}

TEST_F(NodePool, SwapExchangesPools) {
    pool_allocator a;
    pool_allocator b;
    a.allocate(16, 0);
    const auto* pool_a = a.pool();
    a.swap(b);
    EXPECT_EQ(a.pool(), nullptr);
    EXPECT_EQ(b.pool(), pool_a);
}

}  // namespace
