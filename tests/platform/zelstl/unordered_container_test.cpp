/*
 * Tests zel::unordered_map and zel::unordered_set for their layout, growth and lookup rules as
 * well as their results. Each bucket is a node-sized cell that can hold one value in place.
 * Further values of that bucket hang in a chain of nodes taken from the container's own pool. Most
 * cases run under CountingTest with counting_allocator, so they can assert the count and byte
 * sizes of the blocks taken. identity_hash makes the bucket key % cell count, which lets a case
 * steer keys into chosen buckets and read the cell-then-chain layout back through iteration order.
 */
#include "zelstl/unordered_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "counting_allocator.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;

// Keys pick their bucket directly: key % cell count.
struct identity_hash {
    // Returning the key itself puts keys b, b + c, b + 2c, ... all into bucket b of c cells.
    uint32_t operator()(uint32_t k) const { return k; }
};

using id_map = zel::unordered_map<uint32_t, int, identity_hash, zel::equal_to<uint32_t>, counting_allocator>;
using counted_map = zel::unordered_map<uint32_t, int, zel::hash<uint32_t>, zel::equal_to<uint32_t>, counting_allocator>;

class Unordered : public zeltest::CountingTest {};

template <typename M>
std::vector<uint32_t> keys_in_order(const M& m) {
    std::vector<uint32_t> keys;
    for (const auto& value : m)
        keys.push_back(value.first);
    return keys;
}

// A default container owns no cells and allocates nothing until its first value, yet find and
// begin must still return end with zero cells.
TEST_F(Unordered, NewContainerHasNoCells) {
    counted_map m;
    EXPECT_EQ(m.bucket_count(), 0u);
    EXPECT_EQ(m.find(5), m.end());
    EXPECT_EQ(m.begin(), m.end());
    EXPECT_EQ(log().allocations(), 0u);
    EXPECT_EQ(m.max_load_factor(), 0.75f);
}

TEST_F(Unordered, FirstInsertionCreatesEightCells) {
    counted_map m;
    EXPECT_TRUE(m.insert({1, 10}).second);
    EXPECT_EQ(m.bucket_count(), 8u);
    // One block of exactly eight node-sized cells; no chain pool is allocated while no chain node
    // is needed.
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{8 * counted_map::node_bytes});
}

TEST_F(Unordered, CellCountGrowthTable) {
    counted_map m;
    std::vector<std::pair<uint32_t, uint32_t>> growth;  // (value count at growth, new cell count)
    uint32_t cells = 0;
    // Keys are spaced by 7919 under zel::hash, and only the value counts at which bucket_count
    // changes are recorded.
    for (uint32_t i = 1; i <= 100; ++i) {
        m.insert({i * 7919u, 0});
        if (m.bucket_count() != cells) {
            cells = m.bucket_count();
            growth.emplace_back(i, cells);
        }
    }
    // Growth comes when a value would pass 0.75 of the cells: 6 values fill 8 cells, so the 7th
    // grows them to 8 + 4 = 12; 9 fill 12, so the 10th grows them to 18; 0.75 × 27 = 20.25, so the
    // 21st grows them to 27 + 13 = 40.
    const std::vector<std::pair<uint32_t, uint32_t>> want{{1, 8},   {7, 12},  {10, 18}, {14, 27},
                                                          {21, 40}, {31, 60}, {46, 90}, {68, 135}};
    EXPECT_EQ(growth, want);
}

TEST_F(Unordered, BucketCountForFollowsTheRule) {
    counted_map m;
    // Without cells: max(ceil(n / 0.75), 8).
    EXPECT_EQ(m.bucket_count_for(0), 8u);
    EXPECT_EQ(m.bucket_count_for(6), 8u);
    // ceil(7 / 0.75) = ceil(9.33) = 10.
    EXPECT_EQ(m.bucket_count_for(7), 10u);
    EXPECT_EQ(m.bucket_count_for(300), 400u);
    // 301 / 0.75 = 401.33, rounded up to 402.
    EXPECT_EQ(m.bucket_count_for(301), 402u);
    // 4,000,000,000 still fits a uint32_t and comes back exact.
    EXPECT_EQ(m.bucket_count_for(3000000000u), 4000000000u);
    m.insert({1, 1});
    // With 8 cells: growth is at least by half.
    EXPECT_EQ(m.bucket_count_for(7), 12u);
    // 3 values fit the 8 cells already there, so the count stays at 8 and does not drop.
    EXPECT_EQ(m.bucket_count_for(3), 8u);
}

// Neither insert nor operator [] overwrites a present value. The returned iterator points at the
// value already stored, and operator [] creates a value only for an absent key.
TEST_F(Unordered, InsertingAPresentKeyChangesNothing) {
    counted_map m;
    m.insert({3, 30});
    auto [it, added] = m.insert({3, 99});
    EXPECT_FALSE(added);
    EXPECT_EQ(it->second, 30);
    EXPECT_EQ(m.size(), 1u);
    m[3];
    EXPECT_EQ(m.find(3)->second, 30);
    m[4] = 40;
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.find(4)->second, 40);
}

TEST_F(Unordered, SameBucketFillsTheCellThenTheChain) {
    id_map m;
    m.insert({1, 10});
    m.insert({9, 90});  // bucket 1 of 8
    ASSERT_EQ(m.bucket_count(), 8u);
    EXPECT_EQ(log().allocations(), 2u);  // the cells and the node pool (first block)
    auto first = m.find(1);
    // A value held in its cell has a node address equal to the cell's address; a chain value's
    // node lies elsewhere but reports the same bucket.
    EXPECT_EQ(first.m_node, static_cast<void*>(first.m_bucket));  // in the cell itself
    auto second = m.find(9);
    EXPECT_NE(second.m_node, static_cast<void*>(second.m_bucket));  // a chain node
    EXPECT_EQ(second.m_bucket, first.m_bucket);

    // Erasing the cell's value leaves the cell empty while its chain stays attached to it, so 9
    // must still be found.
    EXPECT_EQ(m.erase(1u), 1u);
    EXPECT_EQ(m.find(9)->second, 90);  // still found through the chain
    EXPECT_TRUE(zel::unordered_core::slot_empty(second.m_bucket));
    m.insert({17, 170});  // the third key of the bucket takes the cell's slot again
    auto third = m.find(17);
    EXPECT_EQ(third.m_node, static_cast<void*>(third.m_bucket));
    EXPECT_EQ(keys_in_order(m), (std::vector<uint32_t>{17, 9}));
}

TEST_F(Unordered, NewestChainValueComesFirstInItsChain) {
    id_map m;
    for (uint32_t k : {2u, 10u, 18u, 26u})
        m.insert({k, 0});
    // 2 takes the cell, and each later key of bucket 2 is linked at the head of the chain, so the
    // chain reads 26, 18, 10.
    EXPECT_EQ(keys_in_order(m), (std::vector<uint32_t>{2, 26, 18, 10}));
}

TEST_F(Unordered, IterationVisitsChainsOfEmptyCells) {
    id_map m;
    // 1, 9 and 17 fall in bucket 1, and 3 and 11 in bucket 3; erasing 1 and 3 empties both cells
    // but keeps their chains.
    for (uint32_t k : {1u, 9u, 17u, 3u, 11u})
        m.insert({k, 0});
    m.erase(1u);
    m.erase(3u);
    std::vector<uint32_t> keys = keys_in_order(m);
    EXPECT_EQ(keys, (std::vector<uint32_t>{17, 9, 11}));
    uint32_t n = 0;
    for (auto it = m.begin(); it != m.end(); ++it)
        ++n;
    EXPECT_EQ(n, m.size());
}

TEST_F(Unordered, EraseOfTheLastValueReturnsEnd) {
    // The keys land in buckets 0, 5 and 7 of 8.
    id_map m;
    for (uint32_t k : {0u, 5u, 7u})
        m.insert({k, 0});
    auto last = m.find(7);
    // 7 sits in the last bucket, so nothing follows it.
    EXPECT_EQ(m.erase(last), m.end());
    auto next = m.erase(m.find(0));
    // Erasing 0 returns the value of the next occupied bucket, which holds 5.
    EXPECT_EQ(next->first, 5u);
}

TEST_F(Unordered, EraseWhileIterating) {
    counted_map m;
    for (uint32_t i = 0; i < 200; ++i)
        m.insert({i, static_cast<int>(i)});
    for (auto it = m.begin(); it != m.end();)
        it = (it->first % 3 == 0) ? m.erase(it) : std::next(it);
    // 67 multiples of 3 in 0..199 are erased, which leaves 133.
    EXPECT_EQ(m.size(), 133u);
    for (uint32_t i = 0; i < 200; ++i)
        EXPECT_EQ(m.find(i) != m.end(), i % 3 != 0);
}

TEST_F(Unordered, ReserveZeroFreesTheCellsOfAnEmptyContainerOnly) {
    counted_map m;
    m.insert({1, 1});
    // With a value present, reserve(0) keeps the cells.
    m.reserve(0);
    EXPECT_EQ(m.bucket_count(), 8u);
    m.clear();
    EXPECT_EQ(m.bucket_count(), 8u);
    // Only on an empty container does reserve(0) drop the cells, back to the state of a new
    // container.
    m.reserve(0);
    EXPECT_EQ(m.bucket_count(), 0u);
    EXPECT_EQ(m.find(1), m.end());
    m.reserve(100);
    // ceil(100 / 0.75) = ceil(133.33) = 134; a later, smaller reserve never shrinks the cells.
    EXPECT_EQ(m.bucket_count(), 134u);
    m.reserve(10);
    EXPECT_EQ(m.bucket_count(), 134u);
}

TEST_F(Unordered, RehashKeepsTheOrderOfEachBucket) {
    id_map m;
    for (uint32_t k : {1u, 9u, 17u, 25u, 33u, 41u})  // all in bucket 1 of 8
        m.insert({k, 0});
    EXPECT_EQ(keys_in_order(m), (std::vector<uint32_t>{1, 41, 33, 25, 17, 9}));
    m.rehash(4);  // 4 < cells wanted for 6 values (8): 8 cells, every key again in bucket 1
    EXPECT_EQ(m.bucket_count(), 8u);
    EXPECT_EQ(keys_in_order(m), (std::vector<uint32_t>{1, 41, 33, 25, 17, 9}));
    m.rehash(16);  // buckets 1 and 9 of 16
    // With 16 cells, 1, 33 and 17 go to bucket 1 and 41, 25 and 9 go to bucket 9, and each group
    // keeps its old relative order.
    EXPECT_EQ(keys_in_order(m), (std::vector<uint32_t>{1, 33, 17, 41, 25, 9}));
}

// After rehash (c) the values come bucket by bucket (key % c with the identity hash), each
// bucket in the order the values had before: a stable sort of the old order by new bucket.
struct rehash_row {
    std::vector<uint32_t> keys;
    // The count passed to rehash; the resulting count may be larger when the values need more
    // cells.
    uint32_t cells;
};

class UnorderedRehash : public zeltest::CountingTest, public ::testing::WithParamInterface<rehash_row> {};

TEST_P(UnorderedRehash, EachBucketKeepsTheOldOrder) {
    const rehash_row& row = GetParam();
    id_map m;
    for (uint32_t k : row.keys)
        m.insert({k, static_cast<int>(k)});
    std::vector<uint32_t> want = keys_in_order(m);
    // rehash never goes below what the current size calls for, so the expected count is the larger
    // of the two.
    const uint32_t cells = std::max(row.cells, m.bucket_count_for(m.size()));
    std::stable_sort(want.begin(), want.end(), [cells](uint32_t a, uint32_t b) { return a % cells < b % cells; });
    m.rehash(row.cells);
    ASSERT_EQ(m.bucket_count(), cells);
    EXPECT_EQ(keys_in_order(m), want);
    for (uint32_t k : row.keys)
        EXPECT_EQ(m.find(k)->second, static_cast<int>(k));
    // Every value is reachable from its own cell: a chain linked to the wrong place would lose some.
    uint32_t n = 0;
    for (auto it = m.begin(); it != m.end(); ++it, ++n)
        EXPECT_EQ(it.m_bucket, m.find(it->first).m_bucket);
    EXPECT_EQ(n, m.size());
}

// With identity_hash, the keys share one bucket whenever stride is a multiple of the cell count.
std::vector<uint32_t> keys_of_bucket(uint32_t bucket, uint32_t stride, uint32_t n) {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < n; ++i)
        keys.push_back(bucket + i * stride);
    return keys;
}

std::vector<uint32_t> mixed_keys() {
    std::vector<uint32_t> keys;
    // The fixed seed gives the same keys on each call. Every key % 1080 is i % 5, so 1080 cells
    // use only buckets 0 to 4.
    std::mt19937 rng(99);
    for (uint32_t i = 0; i < 300; ++i)
        keys.push_back((rng() % 64) * 1080 + (i % 5));  // few buckets, long chains
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Shuffling makes the insertion order, and with it the chain order, differ from key order.
    std::shuffle(keys.begin(), keys.end(), rng);
    return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnorderedRehash,
    ::testing::Values(rehash_row{keys_of_bucket(1, 8, 6), 16},    // one chain splits in two, alternating
                      rehash_row{keys_of_bucket(1, 32, 6), 16},   // one chain stays one chain
                      rehash_row{keys_of_bucket(3, 16, 40), 32},  // a long chain, appended in a run
                      rehash_row{keys_of_bucket(0, 7, 50), 200},  // chains scatter over many cells
                      rehash_row{mixed_keys(), 720}, rehash_row{mixed_keys(), 1080}, rehash_row{mixed_keys(), 2160}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// Counts the hashes computed, to see how often insert and operator [] hash a key.
struct counting_hash {
    // Shared by every hash_count_map; each row resets it before its operation.
    static inline uint32_t calls = 0;
    uint32_t operator()(uint32_t k) const {
        ++calls;
        return k;
    }
};
using hash_count_map = zel::unordered_map<uint32_t, int, counting_hash, zel::equal_to<uint32_t>, counting_allocator>;

TEST_F(Unordered, AnAbsentKeyIsHashedAgainOnlyWhenTheCellsWereRebuilt) {
    hash_count_map m;
    for (uint32_t k = 0; k < 6; ++k)
        m.insert({k, 0});
    ASSERT_EQ(m.bucket_count(), 8u);
    struct row {
        const char* what;
        uint32_t key;
        bool subscript;
        uint32_t hashes;
    };
    // The rows run in order on one map, so each growth happens at a known size: the 10th value
    // grows 12 cells to 18 and rehashes the 9 values before it.
    const row rows[] = {
        {"insert of a present key", 3, false, 1},
        {"operator [] of a present key", 3, true, 1},
        {"insert of an absent key, the 7th: 12 cells", 6, false, 1 + 6 + 1},  // lookup, rehash of 6, new bucket
        {"insert of an absent key without growth", 7, false, 1},
        {"operator [] of an absent key without growth", 8, true, 1},
        {"operator [] of an absent key, the 10th: 18 cells", 9, true, 1 + 9 + 1},
    };
    for (const row& r : rows) {
        counting_hash::calls = 0;
        if (r.subscript)
            m[r.key] = 1;
        else
            m.insert({r.key, 1});
        // One hash more than expected means the key was hashed again although the cells had not
        // changed.
        EXPECT_EQ(counting_hash::calls, r.hashes) << r.what;
        EXPECT_NE(m.find(r.key), m.end()) << r.what;
    }
    EXPECT_EQ(m.size(), 10u);
    EXPECT_EQ(m.bucket_count(), 18u);
}

TEST_F(Unordered, CopyHasTheSameValuesAndItsOwnPool) {
    id_map m;
    // i * 90 * 67 is a multiple of both 90 and 67, so with identity_hash every key lands in bucket
    // 0 at either size.
    for (uint32_t i = 0; i < 50; ++i)
        m.insert({i * 90 * 67, static_cast<int>(i * 2)});  // one chain in 90 cells and in the copy's 67
    ASSERT_EQ(m.bucket_count(), 90u);
    id_map copy(m);
    // The copy sizes its cells from its value count, ceil(50 / 0.75) = 67, and not from the
    // source's 90.
    EXPECT_EQ(copy.bucket_count(), 67u);
    EXPECT_EQ(copy.size(), 50u);
    ASSERT_NE(m.node_allocator().pool(), nullptr);
    ASSERT_NE(copy.node_allocator().pool(), nullptr);
    // Each container owns a separate node pool, so chain nodes are never shared with the source.
    EXPECT_NE(copy.node_allocator().pool(), m.node_allocator().pool());
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(copy.find(i * 90 * 67)->second, static_cast<int>(i * 2));
    counted_map source;
    for (uint32_t i = 0; i < 50; ++i)
        source.insert({i, static_cast<int>(i * 2)});
    counted_map assigned;
    assigned.insert({999, 1});
    assigned = source;
    EXPECT_EQ(assigned.size(), 50u);
    // Assignment replaces the old contents, so 999 must be gone.
    EXPECT_EQ(assigned.find(999), assigned.end());
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(assigned.find(i)->second, static_cast<int>(i * 2));
    counted_map empty;
    counted_map empty_copy(empty);
    // A copy of an empty container still gets the 8 cells of bucket_count_for(0), unlike a
    // default-constructed one.
    EXPECT_EQ(empty_copy.bucket_count(), 8u);
}

TEST_F(Unordered, SwapKeepsEveryChainNodeWithItsPool) {
    id_map a;
    id_map b;
    for (uint32_t k = 0; k < 5; ++k)
        a.insert({1 + 8 * k, 0});  // one cell value, four chain nodes
    for (uint32_t k = 0; k < 3; ++k)
        b.insert({2 + 8 * k, 0});
    const void* pool_a = a.node_allocator().pool();
    const void* pool_b = b.node_allocator().pool();
    // The pools travel with their containers, so each chain node stays with the pool that now
    // belongs to its container.
    a.swap(b);
    EXPECT_EQ(a.node_allocator().pool(), pool_b);
    EXPECT_EQ(b.node_allocator().pool(), pool_a);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(b.size(), 5u);
    // 17 and 10 are chain nodes, so erasing them hands nodes back to the swapped pools.
    b.erase(17u);
    a.erase(10u);
    EXPECT_EQ(b.find(33)->first, 33u);
    EXPECT_EQ(a.find(18)->first, 18u);
    // Releases of both pools are checked for their sizes by the fixture when a and b are destroyed.
}

TEST_F(Unordered, ChurnReusesChainNodesWithoutTheAllocator) {
    id_map m;
    // Reserved once, so the loop never rehashes, and every key k * cells + round lands in bucket
    // round.
    m.reserve(1000);
    const uint32_t cells = m.bucket_count();
    for (uint32_t round = 0; round < 20; ++round) {
        for (uint32_t k = 0; k < 500; ++k)
            m.insert({k * cells + round, 0});  // all into one bucket's chain
        for (uint32_t k = 0; k < 500; ++k)
            m.erase(k * cells + round);
        if (round == 0)
            log().events.clear();
    }
    // Erased chain nodes return to the pool and are handed out again, so rounds 1 to 19 take no
    // new block.
    EXPECT_EQ(log().allocations(), 0u);
    EXPECT_TRUE(m.empty());
}

TEST_F(Unordered, CountAndEqualRange) {
    counted_map m;
    m.insert({5, 1});
    m.insert({6, 2});
    EXPECT_EQ(m.count(5), 1u);
    EXPECT_EQ(m.count(7), 0u);
    auto range = m.equal_range(6);
    EXPECT_EQ(range.first->first, 6u);
    EXPECT_EQ(std::distance(range.first, range.second), 1);
    auto none = m.equal_range(7);
    EXPECT_EQ(none.first, m.end());
    EXPECT_EQ(none.second, m.end());
}

TEST_F(Unordered, StringKeyedSetAndMap) {
    zel::unordered_set<zel::string> names;
    EXPECT_TRUE(names.insert("textures/a.dds").second);
    EXPECT_FALSE(names.insert("textures/a.dds").second);
    EXPECT_TRUE(names.contains("textures/a.dds"));
    zel::unordered_map<zel::string, zel::string> paths;
    paths["pak001"] = "http://cdn.test/pak001";
    EXPECT_EQ(paths["pak001"], "http://cdn.test/pak001");
    EXPECT_EQ(paths.size(), 1u);
    const auto& cpaths = paths;
    EXPECT_NE(cpaths.find("pak001"), cpaths.end());
    // Only the stored path value is longer than 5 characters.
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [](const auto& p) { return p.second.size() > 5; }), 1);
}

TEST_F(Unordered, RandomOperationsAgreeWithStdUnorderedMap) {
    zel::unordered_map<uint32_t, uint32_t, zel::hash<uint32_t>, zel::equal_to<uint32_t>, counting_allocator> m;
    std::unordered_map<uint32_t, uint32_t> ref;
    std::mt19937 rng(12345);
    // About half the steps insert, a quarter erase and a quarter look up. The keys range over 2000
    // values, so every operation meets both present and absent keys.
    for (int step = 0; step < 30000; ++step) {
        const uint32_t key = rng() % 2000;
        switch (rng() % 4) {
        case 0:
        case 1: {
            const bool added = m.insert({key, key * 3}).second;
            EXPECT_EQ(added, ref.emplace(key, key * 3).second);
            break;
        }
        case 2: EXPECT_EQ(m.erase(key), ref.erase(key)); break;
        default: {
            auto it = m.find(key);
            auto rit = ref.find(key);
            ASSERT_EQ(it == m.end(), rit == ref.end());
            if (it != m.end()) {
                EXPECT_EQ(it->second, rit->second);
            }
        }
        }
        ASSERT_EQ(m.size(), ref.size());
        // Every 5000 steps, a full iteration checks that each value appears once and that nothing
        // extra shows up.
        if (step % 5000 == 0) {
            uint32_t n = 0;
            for (const auto& [k, v] : m) {
                EXPECT_EQ(ref.at(k), v);
                ++n;
            }
            EXPECT_EQ(n, ref.size());
        }
    }
}

// A cell table whose bytes do not fit 32 bits is refused before anything is allocated.
TEST_F(Unordered, CellTableBeyond32BitsIsRefused) {
    counted_map m;
    // 0x40000000 cells times node_bytes passes 32 bits, so rehash throws std::bad_alloc and
    // allocates nothing.
    EXPECT_THROW(m.rehash(0x40000000u), std::bad_alloc);
    EXPECT_EQ(log().allocations(), 0u);
    m[7] = 1;
    // The refused rehash leaves the container empty but usable.
    EXPECT_EQ(m[7], 1);
}

}  // namespace
