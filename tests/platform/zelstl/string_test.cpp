/*
 * Tests zel::basic_string in three allocator setups seen through the counting allocator. narrow
 * has a 32-byte inline buffer, wide has a 64-byte buffer of char16_t units, and bulk has no
 * buffer. Capacity counts the terminator, so a 32-unit buffer holds 31 characters. Past that, the
 * string takes a heap block sized exactly to the text plus its terminator, and it never returns to
 * the buffer. The tests follow allocations and releases through assign, append, format, resize,
 * reserve, copying and comparison. They also check fixed_char_array copies and the refusal of byte
 * counts beyond 32 bits.
 */
#include "zelstl/string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "zelstl/fixed_char_array.h"

namespace {

using zeltest::counting_allocator;
using zeltest::log;

// The library's string forms over the counting allocator, so that every heap block is seen.
using narrow = zel::basic_string<char, zel::inline_buffer_allocator<32, alignof(void*), counting_allocator>>;
using wide = zel::basic_string<char16_t, zel::inline_buffer_allocator<64, alignof(void*), counting_allocator>>;
using bulk = zel::basic_string<char, counting_allocator>;

// True when p points into the bytes of object, which tells inline storage apart from a heap block.
bool inside(const void* p, const void* object, size_t size) {
    const char* c = static_cast<const char*>(p);
    const char* o = static_cast<const char*>(object);
    return c >= o && c < o + size;
}

using String = zeltest::CountingTest;

TEST_F(String, DefaultHoldsCapacity32InsideTheObject) {
    zel::string s;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 32u);
    EXPECT_TRUE(inside(s.c_str(), &s, sizeof(s)));
    EXPECT_STREQ(s.c_str(), "");
    zel::wstring w;
    // The wide form also reports 32 units of capacity inside the object.
    EXPECT_EQ(w.capacity(), 32u);
    EXPECT_TRUE(inside(w.c_str(), &w, sizeof(w)));
}

TEST_F(String, ThirtyOneCharactersStayInlineThirtyTwoMoveToAnExactBlock) {
    narrow s;
    s.assign(std::string(31, 'a').c_str());
    EXPECT_TRUE(inside(s.c_str(), &s, sizeof(s)));
    EXPECT_EQ(log().allocations(), 0u);
    s.assign(std::string(32, 'b').c_str());
    EXPECT_FALSE(inside(s.c_str(), &s, sizeof(s)));
    // 32 characters plus the terminator need 33 bytes, one more than the buffer holds, so an exact
    // block of 33 is taken.
    EXPECT_EQ(s.capacity(), 33u);
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{33});
    EXPECT_EQ(std::string(s.c_str()), std::string(32, 'b'));
    // Once the text has moved out, the inline buffer is reported free.
    EXPECT_TRUE(s.get_allocator().buffer_free());
    // A string never shrinks back into its buffer.
    s.assign("x");
    EXPECT_EQ(s.capacity(), 33u);
    EXPECT_FALSE(inside(s.c_str(), &s, sizeof(s)));
}

TEST_F(String, WideHolds31UnitsInlineAndMovesTo66Bytes) {
    wide w;
    std::u16string text(31, u'\u00e9');
    w.assign(text.c_str());
    EXPECT_TRUE(inside(w.c_str(), &w, sizeof(w)));
    EXPECT_EQ(log().allocations(), 0u);
    w.append(u"z");
    EXPECT_EQ(w.size(), 32u);
    EXPECT_EQ(w.capacity(), 33u);
    // 32 units plus the terminator, at 2 bytes each, give a block of 66 bytes.
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{66});
    EXPECT_EQ(w[31], u'z');
    EXPECT_EQ(w[32], 0);
    static_assert(sizeof(zel::wstring::value_type) == 2);
}

TEST_F(String, AppendGrowsExactlyOnEveryAppendPastTheBuffer) {
    narrow s;
    s.assign(std::string(40, 'q').c_str());
    // Growth is exact, never geometric: 40 + 1 = 41, then 42, then 44, and each step is a new
    // block.
    EXPECT_EQ(s.capacity(), 41u);
    s.append("r", 1);
    EXPECT_EQ(s.capacity(), 42u);
    s.append("st");
    EXPECT_EQ(s.capacity(), 44u);
    EXPECT_EQ(log().allocated_sizes(), (std::vector<uint32_t>{41, 42, 44}));
    EXPECT_EQ(std::string(s.c_str()), std::string(40, 'q') + "rst");
}

TEST_F(String, AssignAllocatesBeforeItReleases) {
    bulk s("abc");
    const void* old = s.c_str();
    s.assign("a longer text than before");
    const auto& events = log().events;
    // Event 0 is the block for "abc". The new block comes before the old one is released, so the
    // old text is still readable while it is copied.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[1].allocate);
    EXPECT_FALSE(events[2].allocate);
    EXPECT_EQ(events[2].p, old);
}

TEST_F(String, AssignFromInsideItselfAndSelfAppend) {
    narrow s("hello world");
    // The source lies inside the string's own storage: offset 6 of "hello world" gives "world".
    s.assign(s.c_str() + 6, 5);
    EXPECT_STREQ(s.c_str(), "world");
    s.assign(std::string(35, 'x').c_str());
    s.append(s.c_str(), s.size());  // grows: the source is the old storage
    EXPECT_EQ(std::string(s.c_str()), std::string(70, 'x'));
    const narrow& same = s;
    // Assigning the string to itself keeps all 70 characters.
    s = same;
    EXPECT_EQ(s.size(), 70u);
}

TEST_F(String, AssignZeroKeepsTheStorage) {
    narrow s(std::string(50, 'z').c_str());
    const char* storage = s.c_str();
    s.assign("", 0);
    EXPECT_EQ(s.size(), 0u);
    // Assigning nothing keeps the 51-byte block taken for the 50-character text.
    EXPECT_EQ(s.c_str(), storage);
    EXPECT_EQ(s.capacity(), 51u);
}

TEST_F(String, ClearOfABulkStringKeepsItsStorage) {
    bulk s("http://example.test/a/long/url");
    const char* storage = s.c_str();
    const uint32_t capacity = s.capacity();
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.c_str(), storage);
    EXPECT_EQ(s.capacity(), capacity);
    // Only the constructor allocated; clear took nothing and freed nothing.
    EXPECT_EQ(log().allocations(), 1u);
}

TEST_F(String, FormatCutsAtCapacityMinusOne) {
    narrow s;
    const std::string long_text(1500, 'L');
    s.format(1024, "%s", long_text.c_str());
    // format with room 1024 cuts the 1500 characters to 1023 and keeps the last slot for the
    // terminator.
    EXPECT_EQ(s.size(), 1023u);
    EXPECT_EQ(s.capacity(), 1024u);
    EXPECT_EQ(s[1023], 0);
    EXPECT_EQ(std::strlen(s.c_str()), 1023u);

    narrow t;
    const std::string exact(1023, 'E');
    t.format(1024, "%s", exact.c_str());
    EXPECT_EQ(t.size(), 1023u);
    EXPECT_EQ(t[1023], 0);

    narrow u;
    u.format(1024, "%d-%s", 42, "x");
    EXPECT_STREQ(u.c_str(), "42-x");
    EXPECT_EQ(u.size(), 4u);

    zel::string inline_room;
    inline_room.format(16, "%s", "0123456789012345678901234567890123456789");
    EXPECT_EQ(inline_room.capacity(), 32u);  // room below the capacity: the storage is kept
    // The cut falls at the existing capacity, 32 - 1 = 31 characters, rather than at the 16 asked
    // for.
    EXPECT_EQ(inline_room.size(), 31u);
}

TEST_F(String, ResizeFillsAndCuts) {
    narrow s("abc");
    s.resize(10, 'x');
    EXPECT_STREQ(s.c_str(), "abcxxxxxxx");
    EXPECT_EQ(s[10], 0);
    s.resize(2, 'y');
    EXPECT_STREQ(s.c_str(), "ab");

    narrow reused(std::string(60, 'w').c_str());
    reused.assign("abc");
    const char* storage = reused.c_str();
    // The 61-byte block from the 60-character text has room for 10 characters, so resize grows in
    // place.
    reused.resize(10, 'x');
    EXPECT_STREQ(reused.c_str(), "abcxxxxxxx");
    EXPECT_EQ(reused.c_str(), storage);

    bulk grown("abc");
    grown.resize(10, 'x');
    // A bulk string grows to exactly 10 characters plus the terminator.
    EXPECT_EQ(grown.capacity(), 11u);
    EXPECT_STREQ(grown.c_str(), "abcxxxxxxx");
}

struct compare_row {
    const char* a;
    const char* b;
    int sign;
};

class StringCompare : public ::testing::TestWithParam<compare_row> {};

TEST_P(StringCompare, BoundedComparisonThenShorterFirst) {
    const compare_row row = GetParam();
    zel::string a(row.a);
    const int r = a.compare(row.b);
    // In general only the sign of compare is fixed, so the result is reduced to -1, 0 or 1 before
    // checking.
    EXPECT_EQ((r > 0) - (r < 0), row.sign);
    // When one text is a prefix of the other, the length decides, and the result is exactly -1 or
    // 1.
    if (row.sign != 0 && (std::strlen(row.a) != std::strlen(row.b)) &&
        std::strncmp(row.a, row.b, std::min(std::strlen(row.a), std::strlen(row.b))) == 0) {
        EXPECT_EQ(r, row.sign);  // a prefix gives exactly -1 or 1
    }
}

// The row "b" against "abc" is decided by the first character, even though "b" is the shorter
// text.
INSTANTIATE_TEST_SUITE_P(Rows, StringCompare,
                         ::testing::Values(compare_row{"abc", "abd", -1}, compare_row{"ab", "abc", -1},
                                           compare_row{"abc", "ab", 1}, compare_row{"abc", "abc", 0},
                                           compare_row{"", "", 0}, compare_row{"", "a", -1},
                                           compare_row{"b", "abc", 1}),
                         [](const auto& info) {
                             // Parameter names must not be empty, so an empty text is named Empty.
                             auto name = [](const char* s) { return *s ? std::string(s) : std::string("Empty"); };
                             return name(info.param.a) + "_" + name(info.param.b);
                         });

TEST_F(String, EqualityAndInequality) {
    zel::string a("path/to/asset");
    zel::string b("path/to/asset");
    zel::string c("path/to/asseT");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != "path/to");
    EXPECT_TRUE(a != "path/to/assex");
    EXPECT_FALSE(a != "path/to/asset");
    const char* none = nullptr;
    // A null text compares as empty: a non-empty string differs from it, and an empty string
    // equals it.
    EXPECT_TRUE(a != none);
    EXPECT_FALSE(zel::string() != none);
    EXPECT_TRUE(zel::heap_string("x") == zel::string("x"));
}

TEST_F(String, NullTextIsEmptyForEveryForm) {
    zel::string a(static_cast<const char*>(nullptr));
    EXPECT_EQ(a.size(), 0u);
    zel::wstring w(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(w.size(), 0u);
    bulk h(static_cast<const char*>(nullptr));
    EXPECT_EQ(h.size(), 0u);
    // From a null text a bulk string still takes a 1-byte block for its terminator, unlike a
    // default-constructed one.
    EXPECT_EQ(h.capacity(), 1u);
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{1});
    EXPECT_EQ(h.c_str()[0], 0);
}

TEST_F(String, BulkStringAllocatesExactlyAndCopiesWithoutStorage) {
    bulk none;
    // A default bulk string has no block at all, yet c_str() still gives an empty text, and
    // copying it allocates nothing.
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.capacity(), 0u);
    EXPECT_STREQ(none.c_str(), "");
    bulk copy_of_none(none);
    EXPECT_EQ(copy_of_none.data(), nullptr);
    EXPECT_EQ(log().allocations(), 0u);

    bulk text("depot");
    // 5 characters plus the terminator give 6.
    EXPECT_EQ(text.capacity(), 6u);
    bulk copy(text);
    EXPECT_EQ(copy.capacity(), 6u);
    EXPECT_STREQ(copy.c_str(), "depot");
    EXPECT_EQ(log().allocated_sizes(), (std::vector<uint32_t>{6, 6}));
}

TEST_F(String, CopyOfInlineStringTakesItsOwnBuffer) {
    narrow a("short");
    narrow b(a);
    // A short copy uses its own inline buffer, not the source's; a long copy takes an exact
    // 41-byte block.
    EXPECT_TRUE(inside(b.c_str(), &b, sizeof(b)));
    EXPECT_STREQ(b.c_str(), "short");
    narrow c(std::string(40, 'c').c_str());
    narrow d(c);
    EXPECT_EQ(d.capacity(), 41u);
}

TEST_F(String, SwapValuesExchangesTexts) {
    zel::string a("first");
    zel::string b(std::string(45, 's').c_str());
    // swap_values exchanges an inline text with a heap one, and each text ends up in the other
    // object.
    a.swap_values(b);
    EXPECT_EQ(std::string(a.c_str()), std::string(45, 's'));
    EXPECT_STREQ(b.c_str(), "first");
}

TEST_F(String, ReserveKeepsTextAndIsExact) {
    narrow s("keep");
    s.reserve(20);
    // Reserving 20 fits in the 32-unit buffer, so nothing changes; 99 needs 100 with the
    // terminator, which is the only allocation.
    EXPECT_EQ(s.capacity(), 32u);
    s.reserve(99);
    EXPECT_EQ(s.capacity(), 100u);
    EXPECT_STREQ(s.c_str(), "keep");
    EXPECT_EQ(log().allocated_sizes(), std::vector<uint32_t>{100});
}

TEST_F(String, ConcatenationAndViews) {
    zel::string a("dir");
    zel::string b = a + "/" + zel::string("file.pak");
    EXPECT_EQ(b, "dir/file.pak");
    // The string converts to std::string_view, and view() gives the same text.
    std::string_view v = b;
    EXPECT_EQ(v, "dir/file.pak");
    b += '!';
    EXPECT_EQ(b.view(), "dir/file.pak!");
    EXPECT_TRUE(zel::string("a") < zel::string("b"));
}

TEST(FixedCharArray, CopyHoldsNMinusOneBytesAndATerminator) {
    static const zel::fixed_char_array<10> stored("abc\0defghXYZ");
    zel::fixed_char_array_copy<10> copy(stored);
    // The copy keeps the first N - 1 = 9 bytes of the text given to the stored array, embedded
    // zero included, plus a terminator; XYZ is dropped.
    const char* p = copy;
    EXPECT_EQ(std::memcmp(p, "abc\0defgh\0", 10), 0);  // the zero byte copied like any other
    EXPECT_STREQ(p, "abc");
}

TEST(FixedCharArray, CapacityTwentySixKeeps25Bytes) {
    static const zel::fixed_char_array<26> stored("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    zel::fixed_char_array_copy<26> copy(stored);
    // 26 letters at capacity 26 keep 25, so Z is dropped.
    EXPECT_STREQ(copy.c_str(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(copy.c_str()[25], 0);
}

TEST(FixedCharArray, CopyToSmallerDestination) {
    static const zel::fixed_char_array<10> stored("0123456789");
    char out[4];
    // copy_to writes at most size - 1 = 3 characters, plus a terminator.
    stored.copy_to(out, sizeof(out));
    EXPECT_STREQ(out, "012");
}

TEST(FixedCharArray, DestructionWipesTheCopy) {
    static const zel::fixed_char_array<10> stored("secret123");
    using copy_type = zel::fixed_char_array_copy<10>;
    // The copy is built inside a vector's bytes, so they can still be read after its destructor
    // has run.
    std::vector<unsigned char> space(sizeof(copy_type));
    auto* copy = ::new (space.data()) copy_type(stored);
    EXPECT_STREQ(copy->c_str(), "secret123");
    copy->~copy_type();
    // Keep the compiler from assuming anything about the bytes after the copy's lifetime.
    unsigned char* bytes = space.data();
    asm volatile("" : : "r"(bytes) : "memory");
    // Every byte of the copy's storage must be zero after destruction.
    for (size_t i = 0; i < space.size(); ++i)
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// Character counts whose bytes (with the terminator) do not fit 32 bits are refused before any
// block is taken; a wrapped count would have made a block too small for the text.
TEST_F(String, ByteCountsBeyond32BitsAreRefused) {
    // For char16_t, 0x80000000 units plus the terminator need 0x100000002 bytes, and 0xFFFFFFFF +
    // 1 wraps to 0.
    zel::basic_string<char16_t, counting_allocator> w;
    EXPECT_THROW(w.reserve(0x80000000u), std::bad_alloc);  // (n + 1) * 2 bytes
    EXPECT_THROW(w.resize(0xFFFFFFFFu), std::bad_alloc);   // n + 1 wraps
    bulk b;
    b.assign("abc", 3);
    const uint32_t before = log().allocations();
    // The source is the string's own text: the count is refused before a byte of it is read.
    EXPECT_THROW(b.append(b.c_str(), 0xFFFFFFFFu), std::bad_alloc);  // length + count wraps
    // In the append above, 3 + 0xFFFFFFFF wraps to 2 in 32 bits; here 0xFFFFFFFF + 1 wraps to 0.
    EXPECT_THROW(b.reserve(0xFFFFFFFFu), std::bad_alloc);
    // No refused call took a block, and the text is unchanged.
    EXPECT_EQ(log().allocations(), before);
    EXPECT_STREQ(b.c_str(), "abc");
}

}  // namespace
