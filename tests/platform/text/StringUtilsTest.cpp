/*
 * Tests text helpers: UTF-8 and UTF-16 conversion both ways, trimming, splitting, ASCII case
 * mapping, lowercasing a path in a fixed buffer, and a case-insensitive hash. The conversion tests
 * drive both the string-returning wrappers and the counting form, where a null destination returns
 * only the number of output units. Ill-formed input must become replacement characters, embedded
 * NULs and null pointers must end the text, and a long mixed text must round-trip. Most tests are
 * tables, with SCOPED_TRACE naming the failing row.
 */
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/Unicode.h"

namespace {

// UTF-8 bytes and the UTF-16 units they decode to, invalid input included: each
// maximal ill-formed subpart becomes one U+FFFD.
struct Utf8Vector {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

// The table is a function-local static, built once on first call and shared by reference
// afterwards.
const std::vector<Utf8Vector>& Utf8Vectors()
{
    static const std::vector<Utf8Vector> vectors = {
        {"ascii", "abc", u"abc"},
        {"two bytes", "\xC3\xA9", u"\u00e9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20ac"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lone FF", "\xFF", u"\uFFFD"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"two continuations", "\x80\xBF", u"\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
        {"truncated three bytes", "\xE2\x82", u"\uFFFD"},
        {"truncated then ascii", "\xE2\x82z", u"\uFFFDz"},
        {"truncated four bytes then valid", "\xF0\x9F\x98\xC3\xA9", u"\uFFFD\u00e9"},
        {"lead without continuation", "\xC3(", u"\uFFFD("},
    };
    return vectors;
}

TEST(UnicodeTest, Utf8ToUtf16Vectors)
{
    for (const Utf8Vector& v : Utf8Vectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(ZEL::ToWide(v.utf8), v.utf16);
        // With a null destination Utf8ToUtf16 only counts, and the count must equal the decoded
        // length, each replacement character included.
        EXPECT_EQ(ZEL::Utf8ToUtf16(v.utf8.data(), v.utf8.size(), nullptr), v.utf16.size());
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST(UnicodeTest, Utf16ToUtf8Vectors)
{
    struct Row {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    // Unpaired surrogates are built with std::u16string(1, char16_t(...)) because a u"" literal
    // cannot hold one. In "high high low" only the first high unit lacks a partner and is
    // replaced; the second pairs with the low unit.
    const Row rows[] = {
        {"ascii", u"abc", "abc"},
        {"two bytes", u"\u00e9", "\xC3\xA9"},
        {"three bytes", u"\u20ac\uFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},
        {"lone low", std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"},
        {"high high low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"high at end", u"a" + std::u16string(1, char16_t(0xDBFF)), "a\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZEL::ToUtf8(row.utf16), row.utf8);
        EXPECT_EQ(ZEL::Utf16ToUtf8(row.utf16.data(), row.utf16.size(), nullptr), row.utf8.size());
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(UnicodeTest, ConversionsStopAtTheFirstNulAndAcceptNull)
{
    // The explicit length keeps the NUL inside the string, so the test shows conversion stopping
    // there rather than at the string's end.
    EXPECT_EQ(ZEL::ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(ZEL::ToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(ZEL::ToWide(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(ZEL::ToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(ZEL::ToWide(""), u"");

    // The output overload replaces the destination's old contents rather than appending to them.
    std::u16string out = u"old";
    ZEL::ToWide("new", out);
    EXPECT_EQ(out, u"new");
    std::string narrow = "old";
    ZEL::ToUtf8(u"n\u00e9w", narrow);
    EXPECT_EQ(narrow, "n\xC3\xA9w");
}

TEST(UnicodeTest, LongTextRoundTrips)
{
    std::string text;
    // Each repetition is 7 bytes (1 + 2 + 4) decoding to 4 UTF-16 units (1 + 1 + 2), so 2000
    // repetitions give 8000 units.
    for (int i = 0; i < 2000; ++i)
        text += "x\xC3\xA9\xF0\x9F\x98\x80";
    std::u16string wide = ZEL::ToWide(text);
    EXPECT_EQ(wide.size(), 2000u * 4);
    EXPECT_EQ(ZEL::ToUtf8(wide), text);
}

TEST(StringUtilsTest, Trim)
{
    struct Row {
        std::string in;
        std::string out;
    };
    // Trim works in place and strips space, tab, CR, LF, vertical tab and form feed from both ends
    // only, so the inner space of "a b" stays; all-whitespace input becomes empty.
    const Row rows[] = {
        {"  inner text \t", "inner text"}, {"   ", ""}, {"", ""}, {"\r\n\v\fx\r\n", "x"}, {"a b", "a b"},
    };
    for (const Row& row : rows) {
        std::string text = row.in;
        ZEL::Trim(text);
        EXPECT_EQ(text, row.out) << "'" << row.in << "'";
    }
}

TEST(StringUtilsTest, Split)
{
    struct Row {
        const char* text;
        const char* delimiters;
        std::vector<std::string> entries;
    };
    // Any single character of delimiters splits the text, empty pieces are dropped, and an empty
    // delimiter set returns the whole text as one entry.
    const Row rows[] = {
        {";;a;;b;", ";", {"a", "b"}},      {"", ";", {}},    {"whole", ";", {"whole"}},
        {"a, b,c", ", ", {"a", "b", "c"}}, {";;;", ";", {}}, {"x", "", {"x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Split appends to out, so the pre-filled "kept" entry must survive in front of the new
        // ones.
        std::vector<std::string> out = {"kept"};
        ZEL::Split(row.text, row.delimiters, out);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), row.entries.begin(), row.entries.end());
        EXPECT_EQ(out, expected);
    }
}

TEST(StringUtilsTest, CaseMapping)
{
    std::string text = "MiXeD 123 \xC3\x89";
    // Under the classic locale only ASCII letters change case; the bytes above 0x7F stay as they
    // are.
    ZEL::ToLower(text, std::locale::classic());
    EXPECT_EQ(text, "mixed 123 \xC3\x89");
    ZEL::ToUpper(text, std::locale::classic());
    EXPECT_EQ(text, "MIXED 123 \xC3\x89");
    EXPECT_EQ(ZEL::ToLowerCopy("ABC", std::locale::classic()), "abc");

    // LowerCasePath lowers the buffer in place and returns 0 when it finds the terminator within
    // kPathBufferSize.
    char16_t path[ZEL::kPathBufferSize] = u"C:/Program Files/VESK/Launcher.EXE";
    EXPECT_EQ(ZEL::LowerCasePath(path), 0);
    EXPECT_EQ(std::u16string(path), u"c:/program files/vesk/launcher.exe");

    // With no terminator anywhere in the buffer the call returns nonzero and leaves the buffer
    // unchanged, as the first unit still being 'A' shows.
    char16_t unterminated[ZEL::kPathBufferSize];
    std::fill(std::begin(unterminated), std::end(unterminated), u'A');
    EXPECT_NE(ZEL::LowerCasePath(unterminated), 0);
    EXPECT_EQ(unterminated[0], u'A');
}

TEST(StringUtilsTest, HashStringNoCase)
{
    // The empty string hashes to the FNV offset basis, since no byte is mixed in.
    EXPECT_EQ(ZEL::HashStringNoCase(""), 2166136261u);
    // FNV-1 of "a": (2166136261 * 16777619) mod 2^32 xor 'a'.
    EXPECT_EQ(ZEL::HashStringNoCase("a"), 0x050C5D7Eu);
    EXPECT_EQ(ZEL::HashStringNoCase("ASSETS.001"), ZEL::HashStringNoCase("assets.001"));
    EXPECT_EQ(ZEL::HashStringNoCase("Data/Core.PAK"), ZEL::HashStringNoCase("data/core.pak"));
    // Each byte is mixed in one after another, so the hash depends on order.
    EXPECT_NE(ZEL::HashStringNoCase("ab"), ZEL::HashStringNoCase("ba"));
    // Bytes above 0x7F are taken as they are.
    EXPECT_NE(ZEL::HashStringNoCase("\xC3\x89"), ZEL::HashStringNoCase("\xC3\xA9"));
}

}  // namespace
