// Wide-string editing, UTF-8 conversion, splitting and path splitting.
#include "config/TextUtils.h"

#include "ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row gives the results of Trim, TrimLeft and TrimRight on separate copies of one input. All
// six ASCII whitespace characters count, and all-space or empty input becomes empty.
TEST(TextUtils, TrimAndQuote)
{
    struct Row {
        std::u16string input;
        std::u16string trimmed, left, right;
    };
    const Row rows[] = {
        {u" \t\r\n\v\fa b \t", u"a b", u"a b \t", u" \t\r\n\v\fa b"},
        {u"   ", u"", u"", u""},
        {u"", u"", u"", u""},
        {u"x", u"x", u"x", u"x"},
    };
    for (const Row& row : rows) {
        std::u16string both = row.input, left = row.input, right = row.input;
        ZEL::Trim(both);
        ZEL::TrimLeft(left);
        ZEL::TrimRight(right);
        EXPECT_EQ(both, row.trimmed);
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
    }

    struct QuoteRow {
        std::u16string input;
        bool quoted;
        std::u16string unquoted, requoted;
    };
    // IsQuoted needs a quote at both ends of at least two characters, so a lone quote is not
    // quoted. Unquote strips only one pair, and Quote always wraps, even text that is already
    // quoted.
    const QuoteRow quotes[] = {
        {u"\"", false, u"\"", u"\"\"\""},    {u"\"\"", true, u"", u"\"\"\"\""},
        {u"", false, u"", u"\"\""},          {u"\"a\"", true, u"a", u"\"\"a\"\""},
        {u"\"a", false, u"\"a", u"\"\"a\""}, {u"\"\"a\"\"", true, u"\"a\"", u"\"\"\"a\"\"\""},
    };
    for (const QuoteRow& row : quotes) {
        EXPECT_EQ(ZEL::IsQuoted(row.input), row.quoted);
        std::u16string u = row.input, q = row.input;
        ZEL::Unquote(u);
        ZEL::Quote(q);
        EXPECT_EQ(u, row.unquoted);
        EXPECT_EQ(q, row.requoted);
    }

    std::u16string path = u"a\\b\\c";
    ZEL::ReplaceChar(path, u'\\', u'/');
    EXPECT_EQ(path, u"a/b/c");
}

TEST(TextUtils, Split)
{
    struct Row {
        std::u16string text, delimiters;
        std::vector<std::u16string> parts;
    };
    const Row rows[] = {
        {u"a..b", u".", {u"a", u"b"}},
        {u".a.", u".", {u"a"}},
        {u"", u".", {}},
        {u"...", u".", {}},
        {u"abc", u".", {u"abc"}},
        {u";;a;;b;", u";", {u"a", u"b"}},
        {u"a b,c", u" ,", {u"a", u"b", u"c"}},
    };
    for (const Row& row : rows) {
        // Split appends to the vector, so the existing "kept" entry must survive. Each character
        // of the delimiter string splits on its own, and empty pieces from adjacent, leading or
        // trailing delimiters are dropped.
        std::vector<std::u16string> parts = {u"kept"};
        ZEL::Split(row.text, row.delimiters, parts);
        std::vector<std::u16string> expected = {u"kept"};
        expected.insert(expected.end(), row.parts.begin(), row.parts.end());
        EXPECT_EQ(parts, expected) << U8(row.text);
    }
}

TEST(TextUtils, SplitPath)
{
    struct Row {
        std::u16string path, folder, name, extension;
    };
    // The extension begins at the last dot of the last path component. So archive.tar.gz keeps
    // .tar in the name, a dot in the folder is ignored, and a leading dot makes the whole name the
    // extension.
    const Row rows[] = {
        {u"/game/a.cfg", u"/game/", u"a", u".cfg"},
        {u"a.cfg", u"", u"a", u".cfg"},
        {u"/", u"/", u"", u""},
        {u"/game/archive.tar.gz", u"/game/", u"archive.tar", u".gz"},
        {u"/game.d/readme", u"/game.d/", u"readme", u""},
        {u"/game/.hidden", u"/game/", u"", u".hidden"},
        {u"", u"", u"", u""},
    };
    for (const Row& row : rows) {
        std::u16string folder, name, extension;
        ZEL::SplitPath(row.path, &folder, &name, &extension);
        EXPECT_EQ(folder, row.folder) << U8(row.path);
        EXPECT_EQ(name, row.name) << U8(row.path);
        EXPECT_EQ(extension, row.extension) << U8(row.path);
    }
    // Any of the three output pointers may be null to skip that part.
    std::u16string only;
    ZEL::SplitPath(u"/x/y.z", nullptr, &only, nullptr);
    EXPECT_EQ(only, u"y");
}

TEST(TextUtils, Utf8Conversions)
{
    struct Row {
        std::string bytes;
        bool strictOk;
        std::u16string lenient;
    };
    // Rows with strictOk must convert the same way in both modes and turn back into the same
    // bytes. On failure, strict leaves its output untouched, while lenient gives each byte of an
    // overlong, surrogate or out-of-range sequence its own U+FFFD, and a truncated tail gets one.
    const Row rows[] = {
        {"plain", true, u"plain"},
        {"\xC3\xA9", true, u"\u00e9"},
        {"\xE2\x82\xAC", true, u"\u20ac"},
        {"\xF0\x9F\x98\x80", true, u"\U0001F600"},
        {"\xC3\x28", false, u"\uFFFD("},
        {"\xFF", false, u"\uFFFD"},
        {"\xC0\xAF", false, u"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"a\xE2\x82", false, u"a\uFFFD"},                          // truncated
        {"", true, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        std::u16string strict = u"untouched";
        EXPECT_EQ(ZEL::Utf8ToWideStrict(row.bytes.c_str(), strict), row.strictOk);
        EXPECT_EQ(strict, row.strictOk ? row.lenient : u"untouched");
        std::u16string lenient = u"old";
        ZEL::ToWide(ZEL::kCodePageUtf8, row.bytes.c_str(), lenient);
        EXPECT_EQ(lenient, row.lenient);
        if (row.strictOk) {
            EXPECT_EQ(ZEL::ToUtf8(lenient), row.bytes);
        }
    }
    // With null input, strict reports failure and leaves the output alone, while lenient clears
    // it.
    std::u16string out = u"x";
    EXPECT_FALSE(ZEL::Utf8ToWideStrict(nullptr, out));
    EXPECT_EQ(out, u"x");
    ZEL::ToWide(ZEL::kCodePageUtf8, nullptr, out);
    EXPECT_EQ(out, u"");
    // Unpaired surrogates become U+FFFD in UTF-8.
    EXPECT_EQ(ZEL::ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    // Conversions stop at the first NUL, like the zero-terminated forms.
    EXPECT_EQ(ZEL::ToWide(std::string("ab\0cd", 5)), u"ab");
}

// Under the classic locale only ASCII letters change case, and the surrogate pair of the emoji
// passes through intact.
TEST(TextUtils, CaseMapping)
{
    const std::locale& classic = std::locale::classic();
    EXPECT_EQ(ZEL::ToUpperCopy("abc-Z1", classic), "ABC-Z1");
    std::u16string wide = u"Setup.EXE";
    ZEL::ToLower(wide, classic);
    EXPECT_EQ(wide, u"setup.exe");
    EXPECT_EQ(ZEL::ToLowerCopy(u"DATA\U0001F600", classic), u"data\U0001F600");
}

}  // namespace
