// An allocator for the container tests that records every block: its size, the order of
// allocations and releases, and every release whose byte count differs from the count asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zeltest {

struct allocation_event {
    bool allocate;  // false: a release
    uint32_t bytes;
    void* p;
};

struct allocation_log {
    std::unordered_map<void*, uint32_t> live;  // block -> bytes asked for
    std::vector<allocation_event> events;
    uint32_t wrong_sizes = 0;
    uint32_t unknown_blocks = 0;
    uint32_t nonzero_flags = 0;

    void reset() { *this = allocation_log(); }
    uint32_t allocations() const {
        uint32_t n = 0;
        for (const auto& e : events)
            n += e.allocate;
        return n;
    }
    uint32_t releases() const { return static_cast<uint32_t>(events.size()) - allocations(); }
    std::vector<uint32_t> allocated_sizes() const {
        std::vector<uint32_t> sizes;
        for (const auto& e : events)
            if (e.allocate)
                sizes.push_back(e.bytes);
        return sizes;
    }
    uint64_t live_bytes() const {
        uint64_t n = 0;
        for (const auto& [p, bytes] : live)
            n += bytes;
        return n;
    }
};

// The one log every counting_allocator writes to; the fixture below resets and checks it.
inline allocation_log& log() {
    static allocation_log instance;
    return instance;
}

// An allocator over the global allocation function that checks each release against its block.
// Allocators with different ids compare unequal (for the swap paths that depend on equality).
class counting_allocator {
public:
    counting_allocator() = default;
    explicit counting_allocator(int id) : m_id(id) {}

    void* allocate(uint32_t n, int flags = 0) {
        if (flags != 0)
            ++log().nonzero_flags;
        void* p = ::operator new(n);
        log().live[p] = n;
        log().events.push_back({true, n, p});
        return p;
    }
    void* allocate(uint32_t n, uint32_t, uint32_t, int flags = 0) { return allocate(n, flags); }
    void* deallocate(void* p, uint32_t n) {
        auto it = log().live.find(p);
        if (it == log().live.end()) {
            ++log().unknown_blocks;
            ADD_FAILURE() << "release of a block that was not allocated here";
            return p;
        }
        if (it->second != n) {
            ++log().wrong_sizes;
            ADD_FAILURE() << "block of " << it->second << " bytes released with " << n;
        }
        log().live.erase(it);
        log().events.push_back({false, n, p});
        ::operator delete(p);
        return p;
    }

    int id() const { return m_id; }
    friend bool operator==(const counting_allocator& a, const counting_allocator& b) { return a.m_id == b.m_id; }

private:
    int m_id = 0;
};

// Fixture: a fresh log per test, and at the end no block left and no release with a wrong size.
class CountingTest : public ::testing::Test {
protected:
    void SetUp() override { log().reset(); }
    void TearDown() override {
        EXPECT_TRUE(log().live.empty()) << log().live.size() << " blocks not released";
        EXPECT_EQ(log().wrong_sizes, 0u);
        EXPECT_EQ(log().unknown_blocks, 0u);
        EXPECT_EQ(log().nonzero_flags, 0u);
    }
};

// An element that counts its constructions and destructions, to check element lifetimes.
struct tracked {
    static inline int live = 0;
    static inline int constructed = 0;
    static inline int destroyed = 0;
    static void reset() { live = constructed = destroyed = 0; }

    int value;
    tracked() : value(0) {
        ++live;
        ++constructed;
    }
    tracked(int v) : value(v) {
        ++live;
        ++constructed;
    }  // NOLINT: implicit for brevity in tests
    tracked(const tracked& o) : value(o.value) {
        ++live;
        ++constructed;
    }
    tracked& operator=(const tracked& o) = default;
    ~tracked() {
        --live;
        ++destroyed;
    }
    friend bool operator==(const tracked& a, const tracked& b) { return a.value == b.value; }
};

}  // namespace zeltest
