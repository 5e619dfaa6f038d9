/*
 * Tests zel::vector and zel::inline_vector against their growth rules, element lifetimes and
 * allocator handling. Growth starts from a base m: the new capacity is m + 8 while m is below 8,
 * and m + m / 2 from then on. reserve and copies take exactly what is asked. The Vector fixture
 * adds tracked element counts to CountingTest: SetUp resets them, and TearDown requires that no
 * tracked object is still alive, so every case also checks that each element it made was
 * destroyed. inline_vector keeps up to K elements in a buffer inside its allocator and moves to
 * the heap past that.
 */
#include "zelstl/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "zelstl/string.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;
using zeltest::tracked;

using counted_vector = zel::vector<int, counting_allocator>;

// Appends `count` values from `first` up, one push_back each, as the element type.
template <typename V>
void AppendCounting(V& v, int count, int first = 0) {
    // Builds the element from an int, so the one helper serves both int and tracked.
    for (int i = 0; i < count; ++i)
        v.push_back(typename V::value_type(first + i));
}

class Vector : public zeltest::CountingTest {
protected:
    void SetUp() override {
        // The counters are reset after the base SetUp, so a case sees only its own objects.
        CountingTest::SetUp();
        tracked::reset();
    }
    void TearDown() override {
        // Checked after the test body's vectors are gone and before the base teardown runs.
        EXPECT_EQ(tracked::live, 0);
        CountingTest::TearDown();
    }
};

TEST_F(Vector, PushBackGrowsBy8ThenByHalf) {
    counted_vector v;
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.data(), nullptr);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        v.push_back(i);
        if (capacities.empty() || capacities.back() != v.capacity())
            capacities.push_back(v.capacity());
    }
    // The first block holds 8, and each step then adds half: 8 + 4 = 12, 12 + 6 = 18, 18 + 9 = 27,
    // 27 + 13 = 40.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 12, 18, 27, 40, 60, 90, 135}));
    std::vector<uint32_t> bytes;
    for (uint32_t c : capacities)
        bytes.push_back(c * sizeof(int));
    // One allocation per capacity, each of exactly capacity × sizeof(int) bytes.
    EXPECT_EQ(log().allocated_sizes(), bytes);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(v[i], i);
}

struct growth_row {
    // capacity is reserved exactly and then filled; grown is the capacity after one more
    // push_back.
    uint32_t capacity;
    uint32_t grown;
};

class VectorGrowth : public ::testing::TestWithParam<growth_row> {};

TEST_P(VectorGrowth, AppendToFullVector) {
    const growth_row row = GetParam();
    zel::vector<int> v;
    v.reserve(row.capacity);
    for (uint32_t i = 0; i < row.capacity; ++i)
        v.push_back(static_cast<int>(i));
    ASSERT_EQ(v.capacity(), row.capacity);
    v.push_back(-1);
    EXPECT_EQ(v.capacity(), row.grown);
}

INSTANTIATE_TEST_SUITE_P(Rows, VectorGrowth,
                         ::testing::Values(growth_row{0, 8}, growth_row{1, 9}, growth_row{7, 15}, growth_row{8, 12},
                                           growth_row{9, 13}, growth_row{10, 15}, growth_row{100, 150}),
                         [](const auto& info) {
                             return "Capacity" + std::to_string(info.param.capacity) + "To" +
                                    std::to_string(info.param.grown);
                         });

TEST_F(Vector, NinthAppendGrowsTo12AndThirteenthTo18) {
    counted_vector v;
    AppendCounting(v, 8);
    EXPECT_EQ(v.capacity(), 8u);
    v.push_back(8);
    // 8 + 8 / 2 = 12, and then 12 + 6 = 18 once 12 is full.
    EXPECT_EQ(v.capacity(), 12u);
    for (int i = 9; i < 12; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacity(), 12u);
    v.push_back(12);
    EXPECT_EQ(v.capacity(), 18u);
}

TEST_F(Vector, FillInsertIntoEmptyVectorGivesCapacity11) {
    counted_vector v;
    // Fill insert grows from m = 0 + 3, which is below 8, so it takes 3 + 8 = 11. The returned
    // pointer is the first inserted element.
    int* first = v.insert(v.end(), 3, 7);
    EXPECT_EQ(first, v.begin());
    EXPECT_EQ(v.capacity(), 11u);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{11 * sizeof(int)});
}

TEST_F(Vector, FillInsertGrowthUsesOldCapacityPlusCount) {
    counted_vector v;
    AppendCounting(v, 8);
    ASSERT_EQ(v.capacity(), 8u);
    int* first = v.insert(v.begin() + 2, 10, 99);
    EXPECT_EQ(v.capacity(), 27u);  // m = 8 + 10 = 18, 18 + 9
    EXPECT_EQ(v.size(), 18u);
    EXPECT_EQ(first, v.begin() + 2);
    std::vector<int> want{0, 1};
    want.insert(want.end(), 10, 99);
    for (int i = 2; i < 8; ++i)
        want.push_back(i);
    EXPECT_TRUE(std::equal(v.begin(), v.end(), want.begin(), want.end()));
}

TEST_F(Vector, FillInsertInPlaceBothCases) {
    // Every position and count on five elements with room for 20, covering inserted runs both
    // shorter and longer than the elements after the position.
    for (uint32_t position = 0; position <= 5; ++position) {
        for (uint32_t n = 1; n <= 4; ++n) {
            zel::vector<tracked, counting_allocator> v;
            v.reserve(20);
            AppendCounting(v, 5);
            std::vector<int> want{0, 1, 2, 3, 4};
            want.insert(want.begin() + position, n, 42);
            tracked* first = v.insert(v.begin() + position, n, tracked(42));
            EXPECT_EQ(first, v.begin() + position);
            ASSERT_EQ(v.size(), want.size());
            EXPECT_EQ(v.capacity(), 20u);
            for (uint32_t i = 0; i < v.size(); ++i)
                EXPECT_EQ(v[i].value, want[i]) << "position " << position << " n " << n << " index " << i;
            // No copy of the tracked(42) argument survives, so the live count equals the size.
            EXPECT_EQ(tracked::live, static_cast<int>(v.size()));
        }
    }
}

// Reallocation happens when size + count reaches the capacity, not only when it passes it.
TEST_F(Vector, RangeInsertFillingStorageExactlyReallocates) {
    counted_vector v;
    v.reserve(8);
    AppendCounting(v, 6);
    const int two[] = {10, 11};
    int* first = v.insert(v.begin() + 1, two, two + 2);
    EXPECT_EQ(v.capacity(), 12u);  // 6 + 2 = 8 is not below the capacity: m = 8, 8 + 4
    EXPECT_EQ(*first, 10);
    // The returned pointer points into the new storage.
    EXPECT_EQ(first, v.begin() + 1);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{0, 10, 11, 1, 2, 3, 4, 5}));
}

TEST_F(Vector, RangeInsertBelowCapacityStaysInPlace) {
    counted_vector v;
    v.reserve(8);
    AppendCounting(v, 6);
    int* storage = v.data();
    const int one[] = {10};
    v.insert(v.begin() + 3, one, one + 1);
    EXPECT_EQ(v.capacity(), 8u);
    // The storage did not move, so pointers taken before the insert stay valid.
    EXPECT_EQ(v.data(), storage);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{0, 1, 2, 10, 3, 4, 5}));
}

TEST_F(Vector, RangeInsertInPlaceBothCases) {
    // The range counterpart of the fill-insert case, copying 1 to 4 values from a plain array.
    const int src[] = {100, 101, 102, 103};
    for (uint32_t position = 0; position <= 5; ++position) {
        for (uint32_t n = 1; n <= 4; ++n) {
            zel::vector<tracked, counting_allocator> v;
            v.reserve(20);
            AppendCounting(v, 5);
            std::vector<int> want{0, 1, 2, 3, 4};
            want.insert(want.begin() + position, src, src + n);
            v.insert(v.begin() + position, src, src + n);
            ASSERT_EQ(v.size(), want.size());
            for (uint32_t i = 0; i < v.size(); ++i)
                EXPECT_EQ(v[i].value, want[i]) << "position " << position << " n " << n;
            EXPECT_EQ(tracked::live, static_cast<int>(v.size()));
        }
    }
}

TEST_F(Vector, ReserveIsExactAndNeverShrinks) {
    counted_vector v;
    v.reserve(5);
    EXPECT_EQ(v.capacity(), 5u);
    // Exactly 5 ints, not rounded to the growth pattern.
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{5 * sizeof(int)});
    v.reserve(3);
    // A smaller reserve neither shrinks the storage nor allocates.
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_EQ(log().allocations(), 1u);
}

TEST_F(Vector, ClearKeepsStorageForTheNextPushBack) {
    counted_vector v;
    AppendCounting(v, 5);
    int* storage = v.data();
    v.clear();
    EXPECT_TRUE(v.empty());
    // The capacity of 8 from the first push_back survives clear.
    EXPECT_EQ(v.capacity(), 8u);
    v.push_back(9);
    EXPECT_EQ(v.data(), storage);
    EXPECT_EQ(log().allocations(), 1u);
}

TEST_F(Vector, ResizeSmallerDestroysOnlyTheSurplus) {
    zel::vector<tracked, counting_allocator> v;
    AppendCounting(v, 10);
    const uint32_t capacity = v.capacity();
    const int destroyed = tracked::destroyed;
    v.resize(4);
    // 10 - 4 = 6 destructor calls.
    EXPECT_EQ(tracked::destroyed - destroyed, 6);
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.capacity(), capacity);
}

TEST_F(Vector, ResizeLargerZeroFillsPlainRecordsAndGrowsLikeFillInsert) {
    struct record {
        int a;
        double b;
        void* c;
    };
    zel::vector<record, counting_allocator> v;
    // resize grows like fill insert: m = 0 + 3 is below 8, so the capacity becomes 3 + 8 = 11.
    v.resize(3);
    EXPECT_EQ(v.capacity(), 11u);
    // New elements are value-initialised, so every field of the plain record reads zero.
    for (const record& r : v) {
        EXPECT_EQ(r.a, 0);
        EXPECT_EQ(r.b, 0.0);
        EXPECT_EQ(r.c, nullptr);
    }
}

TEST_F(Vector, EraseLastElementDestroysOnlyIt) {
    zel::vector<tracked, counting_allocator> v;
    AppendCounting(v, 4);
    const int destroyed = tracked::destroyed;
    tracked* next = v.erase(v.end() - 1);
    // Nothing follows the erased element, so erase returns the new end.
    EXPECT_EQ(next, v.end());
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(tracked::destroyed - destroyed, 1);
}

TEST_F(Vector, EraseRangeShiftsTheTailDown) {
    counted_vector v;
    AppendCounting(v, 8);
    int* at = v.erase(v.begin() + 2, v.begin() + 5);
    // The returned pointer is where the first kept element after the range now sits: 5, at index
    // 2.
    EXPECT_EQ(*at, 5);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{0, 1, 5, 6, 7}));
}

TEST_F(Vector, PopBackAndBack) {
    counted_vector v;
    v.push_back(1);
    v.push_back(2);
    EXPECT_EQ(v.back(), 2);
    v.pop_back();
    EXPECT_EQ(v.back(), 1);
    EXPECT_EQ(v.size(), 1u);
}

TEST_F(Vector, PushBackWithoutValueAppendsDefault) {
    zel::vector<zel::string> v;
    // push_back without an argument returns a pointer to the new default-constructed element.
    zel::string* s = v.push_back();
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(v.size(), 1u);
}

TEST_F(Vector, CopyReservesExactlyTheSourceSize) {
    counted_vector v;
    AppendCounting(v, 9);
    counted_vector copy(v);
    // The source has capacity 12 after 9 pushes, but the copy reserves only the 9 it needs.
    EXPECT_EQ(copy.capacity(), 9u);
    EXPECT_TRUE(copy == v);
    counted_vector empty;
    counted_vector empty_copy(empty);
    // Copying an empty vector allocates nothing.
    EXPECT_EQ(empty_copy.data(), nullptr);
}

TEST_F(Vector, AssignmentShrinksGrowsAndSelfAssigns) {
    zel::vector<tracked, counting_allocator> a;
    zel::vector<tracked, counting_allocator> b;
    AppendCounting(a, 6);
    AppendCounting(b, 3, 10);
    a = b;  // 3 < 6: the last three destroyed
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2].value, 12);
    // A shrinking assignment keeps the existing storage.
    EXPECT_EQ(a.capacity(), 8u);
    b.push_back(tracked(13));
    b.push_back(tracked(14));
    a = b;  // 5 > 3: two constructed at the end
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a[4].value, 14);
    const auto& same = a;
    a = same;
    EXPECT_EQ(a.size(), 5u);
    // Self-assignment leaves the values as they were.
    EXPECT_EQ(a[0].value, 10);
    // 5 elements in a and 5 in b.
    EXPECT_EQ(tracked::live, 10);
}

TEST_F(Vector, SwapOverEqualAllocatorsExchangesStorage) {
    counted_vector a;
    counted_vector b;
    a.push_back(1);
    b.push_back(2);
    b.push_back(3);
    int* element_of_a = &a[0];
    a.swap(b);
    // Equal allocators let swap exchange the buffers, so an element's address moves to the other
    // vector.
    EXPECT_EQ(&b[0], element_of_a);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b[0], 1);
}

TEST_F(Vector, SwapOverUnequalAllocatorsExchangesElements) {
    zel::vector<int, counting_allocator> a(counting_allocator(1));
    zel::vector<int, counting_allocator> b(counting_allocator(2));
    AppendCounting(a, 3);
    AppendCounting(b, 10, 100);
    int* storage_a = a.data();
    a.swap(b);
    // Each vector keeps its own allocator, so the elements are exchanged instead of the buffers.
    EXPECT_EQ(a.get_allocator().id(), 1);
    EXPECT_EQ(b.get_allocator().id(), 2);
    EXPECT_NE(a.data(), storage_a);  // a grew to take ten elements
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()),
              (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{0, 1, 2}));
}

using inline_ptrs = zel::inline_vector<void*, 4, counting_allocator>;

TEST_F(Vector, InlineVectorHoldsKElementsWithoutTheHeap) {
    inline_ptrs v;
    EXPECT_EQ(v.capacity(), 4u);
    // The first elements live in the allocator's own buffer.
    EXPECT_EQ(static_cast<const void*>(v.data()), v.get_allocator().buffer());
    // buffer_size is K × sizeof(T) bytes.
    EXPECT_EQ(inline_ptrs::allocator_type::buffer_size, 4 * sizeof(void*));
    for (int i = 0; i < 4; ++i)
        v.push_back(nullptr);
    // Four elements fit the buffer without touching the heap.
    EXPECT_EQ(log().allocations(), 0u);
    v.push_back(nullptr);  // the fifth element: 4 + 8 = 12 on the heap
    EXPECT_EQ(v.capacity(), 12u);
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{12 * sizeof(void*)});
    // After the elements move to the heap, the buffer is marked free.
    EXPECT_TRUE(v.get_allocator().buffer_free());
}

TEST_F(Vector, InlineVectorCopyUsesItsOwnBuffer) {
    inline_ptrs v;
    int x = 0;
    v.push_back(&x);
    v.push_back(&x);
    inline_ptrs copy(v);
    // The copy's allocator has its own buffer, so copying stays off the heap.
    EXPECT_EQ(static_cast<const void*>(copy.data()), copy.get_allocator().buffer());
    EXPECT_NE(copy.data(), v.data());
    EXPECT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1], &x);
    EXPECT_EQ(log().allocations(), 0u);
}

TEST_F(Vector, SwapOfInlineVectorsInUseExchangesElementsByCopy) {
    // The buffers cannot be exchanged, so swapping inline vectors copies elements: each side is
    // resized to take the other's values.
    zel::inline_vector<int, 4, counting_allocator> a;
    zel::inline_vector<int, 4, counting_allocator> b;
    a.push_back(1);
    AppendCounting(b, 6, 10);  // b on the heap, its buffer free
    int* storage_a = a.data();
    int* storage_b = b.data();
    a.swap(b);
    EXPECT_EQ(a.size(), 6u);
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(b.data(), storage_b);  // b keeps its storage
    EXPECT_NE(a.data(), storage_a);  // a grew past its buffer to take six elements
    EXPECT_EQ(a.capacity(), 13u);    // by the fill insert of resize: m = 4 + 5, 9 + 4
    EXPECT_TRUE(a.get_allocator().buffer_free());
    EXPECT_EQ(a[5], 15);
    EXPECT_EQ(b[0], 1);
}

TEST_F(Vector, InlineVectorsInUse) {
    struct rec {
        zel::string s;
        uint32_t a;
        uint32_t b;
    };
    zel::inline_vector<rec, 8> records;
    // Types with non-trivial members fit the inline buffer too.
    zel::inline_vector<std::string, 4> texts;
    zel::inline_vector<void*, 16> p16;
    zel::inline_vector<void*, 8> p8;
    struct eight {
        uint32_t a, b;
    };
    zel::inline_vector<eight, 1> one;
    EXPECT_EQ(records.capacity(), 8u);
    EXPECT_EQ(texts.capacity(), 4u);
    EXPECT_EQ(p16.capacity(), 16u);
    EXPECT_EQ(p8.capacity(), 8u);
    EXPECT_EQ(one.capacity(), 1u);
    EXPECT_EQ(decltype(records)::allocator_type::buffer_size, 8 * sizeof(rec));
    records.push_back(rec{"name", 1, 2});
    texts.push_back("a");
    EXPECT_EQ(records[0].s, "name");
}

TEST_F(Vector, PointerFindAndRemoveAll) {
    int a = 0, b = 0, c = 0;
    zel::vector<int*, counting_allocator> v;
    for (int* p : {&a, &b, &a, &c, &a})
        v.push_back(p);
    // zel::find returns a pointer to the first match, or end when there is none.
    EXPECT_EQ(zel::find(v, &c), v.begin() + 3);
    EXPECT_EQ(zel::find(v, static_cast<int*>(nullptr)), v.end());
    // remove_all returns how many it removed; the survivors' order is not kept, and c now precedes
    // b.
    EXPECT_EQ(zel::remove_all(v, &a), 3u);
    EXPECT_EQ(std::vector<int*>(v.begin(), v.end()), (std::vector<int*>{&c, &b}));
}

TEST_F(Vector, WorksWithStdAlgorithms) {
    zel::vector<int, counting_allocator> v;
    for (int i = 0; i < 50; ++i)
        v.push_back((i * 37) % 50);
    std::sort(v.begin(), v.end());
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    EXPECT_EQ(std::accumulate(v.begin(), v.end(), 0), 49 * 50 / 2);
    EXPECT_EQ(*std::lower_bound(v.begin(), v.end(), 20), 20);
    int sum = 0;
    for (int x : v)
        sum += x;
    EXPECT_EQ(sum, 1225);
    EXPECT_EQ(*v.rbegin(), 49);
    zel::vector<zel::string> names;
    for (const char* s : {"pear", "apple", "fig"})
        names.push_back(s);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[0], "apple");
    EXPECT_EQ(names[2], "pear");
}

// Sizes are 32-bit byte counts: a request whose bytes do not fit is refused as an allocation
// that cannot be met, before any block of a wrapped (too small) size is taken.
TEST_F(Vector, ByteCountsBeyond32BitsAreRefused) {
    zel::vector<uint64_t, counting_allocator> v;
    EXPECT_THROW(v.reserve(0x20000000u), std::bad_alloc);  // 4 GiB exactly
    // The largest 32-bit count is refused the same way.
    EXPECT_THROW(v.reserve(0xFFFFFFFFu), std::bad_alloc);
    zel::vector<uint64_t, counting_allocator> filled;
    filled.push_back(1);
    EXPECT_THROW(filled.insert(filled.end(), 0xFFFFFFFFu, uint64_t(2)), std::bad_alloc);  // count overflows
    EXPECT_EQ(log().allocations(), 1u);  // only the first push_back's block
    // The refused insert leaves the vector unchanged.
    EXPECT_EQ(filled.size(), 1u);
    // The failed reserves left v without storage.
    EXPECT_EQ(v.capacity(), 0u);
}

}  // namespace
