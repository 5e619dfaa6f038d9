/*
 * Checks the library hash functors against fixed expected values. Integer keys of any width give
 * the hash_int32 result of their low 32 bits, and narrow keys are zero-extended first. Strings are
 * hashed with FNV-1 over a sample of characters whose spacing depends on the length. The local
 * fnv1 recomputes that sample from characters listed by hand. The equal_to checks show that keys
 * which share a hash still compare in full.
 */
#include "zelstl/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct int_row {
    int32_t key;
    uint32_t hash;
};

class IntegerHash : public ::testing::TestWithParam<int_row> {};

// Each expected value is key * 16807 reduced modulo 2147483647, with a negative key kept negative.
// For example, 2 gives 33614, 2147483647 gives 0, and -1 gives 2147483647 - 16807 = 2147466840.
// The unsigned form of each key must give the same value.
TEST_P(IntegerHash, ParkMillerStep) {
    const int_row row = GetParam();
    EXPECT_EQ(zel::hash<int32_t>()(row.key), row.hash);
    EXPECT_EQ(zel::hash<uint32_t>()(static_cast<uint32_t>(row.key)), row.hash);
}

// 127773 and 127772 lie just below the point where key * 16807 passes 2147483647, so their
// products need no reduction.
INSTANTIATE_TEST_SUITE_P(Vectors, IntegerHash,
                         ::testing::Values(int_row{0, 0u}, int_row{1, 16807u}, int_row{127773, 2147480811u},
                                           int_row{-1, 2147466840u}, int_row{2147483647, 0u}, int_row{2, 33614u},
                                           int_row{127772, 2147464004u}),
                         [](const auto& info) {
                             const int32_t k = info.param.key;
                             // Parameter names may hold only letters, digits and underscores, so a
                             // negative key is named Minus plus its magnitude. The key is widened
                             // to 64 bits before it is negated.
                             return (k < 0 ? "Minus" : "Key") + std::to_string(k < 0 ? -int64_t{k} : k);
                         });

TEST(IntegerHash, NarrowKeysAreZeroExtended) {
    EXPECT_EQ(zel::hash<uint16_t>()(0xFFFF), zel::hash_int32(0xFFFF));
    // int16_t -1 hashes like 0xFFFF, not like int32 -1: narrow keys are zero-extended whatever
    // their sign.
    EXPECT_EQ(zel::hash<int16_t>()(-1), zel::hash_int32(0xFFFF));
    EXPECT_EQ(zel::hash<char16_t>()(u'\xE9'), zel::hash_int32(0xE9));
}

TEST(IntegerHash, WideKeysUseTheLowWordOnly) {
    // Only the low word counts. A low word of 1 gives 16807, an all-ones low word matches int32
    // -1, and a zero low word gives 0.
    EXPECT_EQ(zel::hash<uint64_t>()(0x1234567800000001ull), 16807u);
    EXPECT_EQ(zel::hash<int64_t>()(-1), 2147466840u);
    EXPECT_EQ(zel::hash<uint64_t>()(0xFFFFFFFF00000000ull), 0u);
}

// FNV-1 over all the listed characters, for checking the sample.
uint32_t fnv1(std::initializer_list<int32_t> units) {
    uint32_t h = 2166136261u;
    for (int32_t u : units)
        h = (h * 16777619u) ^ static_cast<uint32_t>(u);
    return h;
}

TEST(StringHash, EmptyTextIsTheOffsetBasis) {
    EXPECT_EQ(zel::hash<zel::string>()(zel::string()), 2166136261u);
    EXPECT_EQ(zel::hash<std::string>()(std::string()), 2166136261u);
    EXPECT_EQ(zel::hash<zel::wstring>()(zel::wstring()), 2166136261u);
}

TEST(StringHash, SampleByLength) {
    zel::hash<zel::string> h;
    EXPECT_EQ(h("a"), fnv1({'a'}));
    EXPECT_EQ(h("ab"), fnv1({'a'}));                               // L = 2: only the first character
    EXPECT_EQ(h("abc"), fnv1({'a', 'b'}));                         // s = 1, limit 2
    EXPECT_EQ(h("0123456789"), fnv1({'0', '2', '4', '6'}));        // s = 2, limit 8
    EXPECT_EQ(h("0123456789A"), fnv1({'0', '2', '4', '6', '8'}));  // L = 11: s = 2, limit 9
    // L = 25: s = 3, limit 22 -> 0, 3, ..., 21
    const std::string t = "abcdefghijklmnopqrstuvwxy";
    EXPECT_EQ(h(t.c_str()), fnv1({'a', 'd', 'g', 'j', 'm', 'p', 's', 'v'}));
}

TEST(StringHash, TwoCharacterTextsWithTheSameFirstHashAlike) {
    zel::hash<zel::string> h;
    // Both texts have length 2, where only the first character is sampled.
    EXPECT_EQ(h("xa"), h("xz"));
}

TEST(StringHash, LastCharacterNeverCounts) {
    zel::hash<zel::string> h;
    for (std::string text :
         std::vector<std::string>{"ab", "abc", "data/textures/rock.dds", "0123456789", std::string(200, 'p')}) {
        std::string changed = text;
        // Flipping the lowest bit changes only the final character, which the sample never reaches
        // at any of these lengths.
        changed.back() ^= 1;
        EXPECT_EQ(h(text.c_str()), h(changed.c_str())) << text;
    }
}

TEST(StringHash, NarrowCharactersAreSignExtendedWideZeroExtended) {
    // A char of 0x80 enters the hash as -128, that is 0xFFFFFF80, while a char16_t of 0x80 enters
    // as 0x80.
    EXPECT_EQ(zel::hash<zel::string>()("\x80"), fnv1({-128}));
    EXPECT_EQ(zel::hash<std::string>()(std::string("\xff")), fnv1({-1}));
    EXPECT_EQ(zel::hash<zel::wstring>()(u"\x80"), fnv1({0x80}));
    EXPECT_EQ(zel::hash<std::u16string>()(u"\xffff"), fnv1({0xffff}));
}

TEST(StringHash, AllNarrowFormsAgree) {
    const char* path = "Data/Art/Characters/Hero/hero_diffuse.dds";
    const uint32_t expected = zel::hash<std::string>()(path);
    EXPECT_EQ(zel::hash<zel::string>()(path), expected);
    EXPECT_EQ(zel::hash<zel::heap_string>()(path), expected);
    EXPECT_EQ(zel::hash_narrow(path, static_cast<uint32_t>(std::strlen(path))), expected);
}

TEST(StringHash, LibraryStringsHashBeforeTheFirstZero) {
    zel::string with_zero("ab", 2);
    with_zero.append("\0cdefgh", 7);
    // The appended text lies after a zero, so only "ab" counts, and at length 2 only its 'a' is
    // sampled.
    EXPECT_EQ(zel::hash<zel::string>()(with_zero), zel::hash<zel::string>()("ab"));
}

TEST(EqualTo, ComparesWholeKeys) {
    EXPECT_TRUE(zel::equal_to<uint64_t>()(0x100000001ull, 0x100000001ull));
    // These keys share their low word and therefore their hash, yet they compare unequal.
    EXPECT_FALSE(zel::equal_to<uint64_t>()(0x100000001ull, 0x200000001ull));
    EXPECT_TRUE(zel::equal_to<zel::string>()("abc", "abc"));
    EXPECT_FALSE(zel::equal_to<zel::string>()("abc", "abcd"));
}

}  // namespace
