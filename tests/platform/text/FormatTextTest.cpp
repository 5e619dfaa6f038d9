/*
 * Tests the text formatter, which takes brace directives ({index,width:type precision}) and printf
 * directives in one format. The two kinds share a running argument index. Table rows run each
 * example through the narrow build and the UTF-16 build with the same arguments, and compare both
 * the output and the diagnostics ErrorLog collects. Further tests cover writing into a fixed
 * buffer, conversion between UTF-8 and UTF-16, and the FormatTextDetails parsers and printf-spec
 * builder on their own. Integer output is checked against snprintf over every flag, width and
 * precision combination, and random formats check that output stays inside the buffer.
 */
#include "text/FormatText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ErrorLog.h"
#include "zelstl/string.h"

using ZEL::FormatText;
using ZEL::FormatTextString;
namespace D = ZEL::FormatTextDetails;

namespace {

// Diagnostics are compared for exact equality, so rewording a message fails every row that expects
// it.
const std::string kIndexOutOfRange = "FormatText: Directive index out of range.";
const std::string kInvalidDirective = "FormatText: Invalid directive.";
const std::string kUnsupportedFlag = "FormatText: Unsupported flag.";
const std::string kStringOnBool = "FormatText: String format type 'S' can't be used with boolean values.";
const std::string kStringOnInteger = "FormatText: String format type 'S' can't be used with integer values.";
const std::string kStringOnFloat = "FormatText: String format type 'S' can't be used with floating-point values.";
const std::string kStringOnPointer = "FormatText: String format type 'S' can't be used with pointer values.";
const std::string kDecimalOnString = "FormatText: Decimal format type 'D' can't be used with string values.";
const std::string kExponentOnString = "FormatText: Floating-point format type 'E' can't be used with string values.";
const std::string kFixedOnString = "FormatText: Floating-point format type 'F' can't be used with string values.";
const std::string kHexOnString = "FormatText: Hexadecimal format type 'X' can't be used with string values.";
const std::string kExponentOnPointer = "FormatText: Floating-point format type 'E' can't be used with pointer values.";
const std::string kFixedOnPointer = "FormatText: Floating-point format type 'F' can't be used with pointer values.";

// Turns each byte into one char16_t, which is right only for ASCII. Every format and expected text
// passed through it here is ASCII.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// One formatting example: an ASCII format and its expected output, run through both the
// narrow and the UTF-16 build with the same arguments.
struct Case {
    std::string format;
    std::string expected;
    // The diagnostics expected in order; each build must report the same list.
    std::vector<std::string> errors;
    std::function<std::string(const char*)> narrow;
    std::function<std::u16string(const char16_t*)> wide;
};

// Both lambdas capture the arguments by value, so one argument list drives both builds. String
// literals and pointers are captured as pointers, and the data they point to is static.
template <class... Ts>
Case Row(std::string format, std::string expected, std::vector<std::string> errors, Ts... args)
{
    return Case{std::move(format), std::move(expected), std::move(errors),
                [=](const char* f) { return FormatTextString(f, args...); },
                [=](const char16_t* f) { return FormatTextString(f, args...); }};
}

// The null is typed as text, so it goes through the string path and prints "(null)". A bare
// nullptr is formatted as a pointer instead and prints "0".
const char* const kNullText = nullptr;
// The global has static storage, so its address is the same when the lambda runs later and when
// the expected text is built.
int g_object = 0;

std::vector<Case> Examples()
{
    // The same pointer prints as "BEEF" through a brace directive and as "beef" through %p.
    const void* pointer = reinterpret_cast<const void*>(uintptr_t{0xBEEF});
    // Some worked rows. "{{0}}" gives "{0}}", because a doubled "{" is an escape while "}}" is
    // copied as it is. "{0,150}" of 42 pads to width 99, so 97 spaces and two digits. "{0:X8}" of
    // -1 gives sixteen F's, because the int is widened to 64 bits before the hex is written.
    // "{0:{1}}" gives "{0:b}": the brace parser refuses at the inner "{", and the scan then finds
    // "{1}".
    return {
        // Escapes and literal text.
        Row("{{0}}", "{0}}", {}, 5),
        Row("%%d", "%d", {}, 5),
        Row("100%", "100%", {kInvalidDirective}, 5),
        Row("}}", "}}", {}, 5),
        Row("a{{b}}%%", "a{b}}%", {}),
        // Brace directives that do not parse stay literal and are not reported.
        Row("{10}", "{10}", {}, 5),
        Row("{x}", "{x}", {}, 5),
        Row("{0:}", "{0:}", {}, 5),
        Row("{0:Q}", "{0:Q}", {}, 5),
        Row("{0:F123}", "{0:F123}", {}, 5),
        Row("ab{0", "ab{0", {}, 5),
        Row("{0,5x}", "{0,5x}", {}, 5),
        // The scan resumes on the character the parser refused: a nested directive is found.
        Row("{0:{1}}", "{0:b}", {}, "a", "b"),
        Row("%q{0}", "%q7", {kInvalidDirective}, 7),
        // Indices and the running index shared by both forms.
        Row("{1}", "{1}", {kIndexOutOfRange}, 5),
        Row("%d %d", "5 %d", {kIndexOutOfRange}, 5),
        Row("{0} %s", "1 a", {}, 1, "a"),
        Row("{1}-{0}", "7-a", {}, "a", 7),
        Row("{0}{0}", "aa", {}, "a", 7),
        Row("{0} %s %s", "1 x y", {}, 1, "x", "y"),
        Row("%s {0}", "x x", {}, "x"),
        Row("{2}", "{2}", {kIndexOutOfRange}, 1, 2),
        Row("{2}", "3", {}, 1, 2, 3),
        Row("{1}{0} %s", "ba c", {}, "a", "b", "c"),
        Row("{0}", "{0}", {kIndexOutOfRange}),
        Row("{9}", "j", {}, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'),
        // Width and flags.
        Row("{0,5}", "   42", {}, 42),
        Row("{0,-5}|", "42   |", {}, 42),
        Row("{0,+5}", "   42", {}, 42),
        Row("{0,150}", std::string(97, ' ') + "42", {}, 42),
        Row("{0,5}", "ab", {}, "ab"),
        Row("% 05d", "00042", {}, 42),
        Row("%0 5d", "   42", {}, 42),
        Row("%+d", "+42", {}, 42),
        Row("%-05d|", "42   |", {}, 42),
        Row("%#x", "ff", {kUnsupportedFlag}, 255u),
        Row("%5.2f", " 3.14", {}, 3.14159),
        Row("%lld %I64u %I32d %hs %ls", "1 2 3 a b", {}, 1LL, 2ULL, 3, "a", u"b"),
        Row("%I6d", "%I6d", {kInvalidDirective}, 1),
        // Integers: reinterpretation and 64-bit widening.
        Row("{0:X8}", "0000001F", {}, 31u),
        Row("{0:X8}", "FFFFFFFFFFFFFFFF", {}, -1),
        Row("{0:x2}", "0a", {}, static_cast<unsigned char>(10)),
        Row("{1:D3}", "007", {}, 0, 7),
        Row("%u", "4294967295", {}, -1),
        Row("%u", "65535", {}, static_cast<short>(-1)),
        Row("%d", "-1", {}, 4294967295u),
        Row("%d", "-1", {}, static_cast<unsigned short>(65535)),
        Row("{0:x}", "ffffffffffffffff", {}, static_cast<short>(-1)),
        Row("{0}", "-9223372036854775808", {}, std::numeric_limits<long long>::min()),
        Row("{0}", "18446744073709551615", {}, std::numeric_limits<unsigned long long>::max()),
        Row("%d", "-9223372036854775808", {}, std::numeric_limits<int64_t>::min()),
        Row("{0:F2}", "7.00", {}, 7),
        Row("{0:F0}", "7.", {}, 7),
        Row("{0:F}", "-5.00", {}, -5),
        Row("{0:E}", "1.000000E+00", {}, 1),
        Row("{0:e2}", "1.23e+02", {}, 123u),
        Row("%c", "", {kStringOnInteger}, 65),
        Row("{0:S}", "", {kStringOnInteger}, static_cast<unsigned char>(65)),
        // Characters.
        Row("{0}", "A", {}, 'A'),
        Row("%c", "A", {}, 'A'),
        Row("%d", "65", {}, 'A'),
        Row("%u", "18446744073709551615", {}, static_cast<char>(-1)),
        Row("%d", "-1", {}, static_cast<signed char>(-1)),
        Row("%u", "255", {}, static_cast<signed char>(-1)),
        Row("{0}", "A", {}, u'A'),
        Row("%d", "65", {}, u'A'),
        // Floating point: the general rule and the other types.
        Row("{0:F}", "2.500000", {}, 2.5),
        Row("{0}", "2.500000", {}, 2.5),
        Row("{0}", "1234567.000000", {}, 1234567.0),
        Row("{0}", "1.000000E-05", {}, 0.00001),
        Row("{0}", "0.000000E+00", {}, 0.0),
        Row("{0}", "1.234568E+07", {}, 12345678.0),
        Row("{0:g}", "1.234568e+07", {}, 12345678.0),
        Row("{0:G2}", "1.23E+02", {}, 123.0),
        Row("{0:G2}", "12.00", {}, 12.0),
        Row("%g", "1.000000e-06", {}, 0.000001),
        Row("{0:e}", "1.234500e+03", {}, 1234.5),
        Row("{0}", "2.500000", {}, 2.5f),
        Row("{0}", "-0.500000", {}, -0.5L),
        Row("{0:D}", "-2", {}, -2.7),
        Row("%u", "3", {}, 3.9),
        Row("{0:X}", "FFFFFFFFFFFFFFFF", {}, -1.0),
        Row("{0:x}", "8000000000000000", {}, 1e30),
        Row("{0:S}|", "|", {kStringOnFloat}, 1.0),
        // Booleans.
        Row("{0}", "True", {}, true),
        Row("{0,8}", "False", {}, false),
        Row("{0:D}", "1", {}, true),
        Row("{0:F}", "1.00", {}, true),
        Row("%d", "0", {}, false),
        Row("{0:S}|", "|", {kStringOnBool}, true),
        // Strings.
        Row("{0}", "(null)", {}, kNullText),
        Row("%s", "(null)", {}, kNullText),
        Row("{0:S3}", "abc", {}, "abcdef"),
        Row("{0:S10}|", "abc|", {}, "abc"),
        Row("%.2s|%S", "ab|cd", {}, "abc", std::string("cd")),
        Row("{0:D}|rest", "|rest", {kDecimalOnString}, "abc"),
        Row("%d%i%u", "", {kDecimalOnString, kDecimalOnString, kDecimalOnString}, "a", "b", "c"),
        Row("{0:E}{0:e}", "", {kExponentOnString, kExponentOnString}, "a"),
        Row("{0:F}", "", {kFixedOnString}, std::string("a")),
        Row("{0:X}%x%p", "", {kHexOnString, kHexOnString, kHexOnString}, u"a", u"b", std::u16string(u"c")),
        Row("{0} {1}", "narrow wide", {}, std::string("narrow"), std::u16string(u"wide")),
        // Pointers.
        Row("{0}", "BEEF", {}, pointer),
        Row("%p", "beef", {}, pointer),
        Row("{0:D}|{0:d}", "48879|48879", {}, pointer),
        Row("{0:X8}", "0000BEEF", {}, pointer),
        Row("{0:E}{0:F}{0:S}|", "|", {kExponentOnPointer, kFixedOnPointer, kStringOnPointer}, pointer),
        Row("{0:x}", "0", {}, nullptr),
        Row("{0:X}", "0", {}, static_cast<int*>(nullptr)),
        Row("{0:D}", std::to_string(reinterpret_cast<uintptr_t>(&g_object)), {}, &g_object),
    };
}

TEST(FormatTextTest, EveryExampleInBothBuilds)
{
    // Each example gets a fresh ErrorLog, so no messages carry over from one example to the next.
    for (const Case& c : Examples()) {
        SCOPED_TRACE("format '" + c.format + "'");
        ErrorLog errors;
        EXPECT_EQ(c.narrow(c.format.c_str()), c.expected);
        // Take empties the list, so the wide build below is checked against only its own
        // diagnostics.
        EXPECT_EQ(errors.Take(), c.errors) << "narrow";
        EXPECT_EQ(c.wide(Widen(c.format).c_str()), Widen(c.expected));
        EXPECT_EQ(errors.Take(), c.errors) << "wide";
    }
}

// Output into a buffer of a given capacity: the result keeps capacity - 1 characters.
struct CutCase {
    // Counts the terminator too, so at most capacity - 1 characters of text are written.
    size_t capacity;
    std::string format;
    std::string expected;
    std::string wideExpected;  // narrow text arguments are converted whole or not at all
    std::function<size_t(char*, size_t, const char*)> narrow;
    std::function<size_t(char16_t*, size_t, const char16_t*)> wide;
};

// Takes separate expectations for the two builds, because text converted between widths is written
// whole or not at all. For example, with capacity 5, "ab{0}cd" and "xyz": the narrow build cuts
// the argument to "abxy", while the wide build drops the whole converted "xyz" and writes "abcd".
// A u"xyz" argument gives the reverse.
template <class... Ts>
CutCase CutBoth(size_t capacity, std::string format, std::string expected, std::string wideExpected, Ts... args)
{
    return CutCase{capacity,
                   std::move(format),
                   std::move(expected),
                   std::move(wideExpected),
                   [=](char* b, size_t n, const char* f) { return FormatText(b, n, f, args...); },
                   [=](char16_t* b, size_t n, const char16_t* f) { return FormatText(b, n, f, args...); }};
}

// Takes one expectation for both builds, for cases with no converted text.
template <class... Ts>
CutCase Cut(size_t capacity, std::string format, std::string expected, Ts... args)
{
    std::string wideExpected = expected;
    return CutBoth(capacity, std::move(format), std::move(expected), std::move(wideExpected), args...);
}

TEST(FormatTextTest, CutsAtCapacity)
{
    // Capacity 8 with "abc{0}" and 123456 keeps 7 characters, "abc1234". Capacity 1 has room only
    // for the terminator. "{0:e}" of 1.5 in capacity 3 keeps "1.", so numbers are cut character by
    // character and not dropped whole.
    const std::vector<CutCase> cases = {
        Cut(8, "abc{0}", "abc1234", 123456),
        Cut(1, "abc{0}", "", 123456),
        Cut(4, "abcdef", "abc"),
        CutBoth(5, "ab{0}cd", "abxy", "abcd", "xyz"),
        CutBoth(5, "{0}{1}", "12ab", "12", 12, "abcdef"),
        CutBoth(5, "ab{0}cd", "abcd", "abxy", u"xyz"),
        Cut(5, "{0}X{1}", "1234", 123456, 7),
        Cut(4, "{0:F}", "5.0", 5),
        Cut(6, "{0}", "True", true),
        Cut(4, "{0}", "Fal", false),
        Cut(4, "%+d", "+12", 1234),
        Cut(3, "a{0}", "ab", u'b'),
        Cut(2, "a{0}", "a", u'b'),
        Cut(3, "ab{0}", "ab", 'c'),
        Cut(2, "%%%%", "%"),
        Cut(3, "{0:e}", "1.", 1.5),
        Cut(4096, "{0,99}", std::string(98, ' ') + "1", 1),
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity) + " format '" + c.format + "'");
        // One extra 'Z' cell past the capacity; it must still read 'Z' afterwards, which proves
        // nothing is written beyond the given capacity.
        std::vector<char> narrow(c.capacity + 1, 'Z');
        // The return value is the length written, not counting the terminator.
        EXPECT_EQ(c.narrow(narrow.data(), c.capacity, c.format.c_str()), c.expected.size());
        EXPECT_EQ(std::string(narrow.data()), c.expected);
        EXPECT_EQ(narrow[c.capacity], 'Z') << "wrote past the capacity";

        std::vector<char16_t> wide(c.capacity + 1, u'Z');
        EXPECT_EQ(c.wide(wide.data(), c.capacity, Widen(c.format).c_str()), c.wideExpected.size());
        EXPECT_EQ(std::u16string(wide.data()), Widen(c.wideExpected));
        EXPECT_EQ(wide[c.capacity], u'Z') << "wrote past the capacity";
    }
}

TEST(FormatTextTest, CapacityZeroWritesNothing)
{
    char narrow[2] = {'Z', 'Z'};
    // With capacity 0 not even a terminator is written, so the first cell keeps its 'Z'.
    EXPECT_EQ(FormatText(narrow, 0, "abc{0}", 1), 0u);
    EXPECT_EQ(narrow[0], 'Z');
    char16_t wide[2] = {u'Z', u'Z'};
    EXPECT_EQ(FormatText(wide, 0, u"abc{0}", 1), 0u);
    EXPECT_EQ(wide[0], u'Z');
}

TEST(FormatTextTest, NullFormatGivesEmptyText)
{
    char buffer[4] = {'Z', 'Z', 'Z', 'Z'};
    // A null format writes an empty, terminated text and returns 0.
    EXPECT_EQ(FormatText(buffer, sizeof buffer, static_cast<const char*>(nullptr), 1), 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST(FormatTextTest, StringEntryKeeps4095Characters)
{
    std::string long_text(5000, 'q');
    // FormatTextString keeps at most 4095 characters, so 5000 'q's are cut to 4095.
    std::string narrow = FormatTextString("{0}", long_text);
    EXPECT_EQ(narrow, std::string(4095, 'q'));
    std::u16string wide = FormatTextString(u"{0}", std::u16string(5000, u'q'));
    EXPECT_EQ(wide, std::u16string(4095, u'q'));
    // Narrow text in a UTF-16 line is converted whole or not at all.
    EXPECT_EQ(FormatTextString(u"<{0}>", long_text), u"<>");
    // Width 99 is below the argument's 4000 characters, so no padding is added. "x" and 8000 'a's
    // are then cut to 4095.
    EXPECT_EQ(FormatTextString("x{0,99}{0,99}", std::string(4000, 'a')).size(), 4095u);
}

TEST(FormatTextTest, ConvertsTextBetweenUtf8AndUtf16)
{
    // UTF-16 text into narrow output becomes UTF-8, and the other way round.
    EXPECT_EQ(FormatTextString("[{0}]", u"h\u00e9\u20ac\U0001F600"), "[h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80]");
    // Each UTF-8 sequence becomes one UTF-16 character; U+1F600 becomes a surrogate pair.
    EXPECT_EQ(FormatTextString(u"[{0}]", "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"[h\u00e9\u20ac\U0001F600]");
    // "%S" in a UTF-16 format with narrow text writes that text.
    EXPECT_EQ(FormatTextString(u"%S %s", "date", u"time"), u"date time");
    // The precision of a converted string counts source characters.
    EXPECT_EQ(FormatTextString("{0:S2}", u"\u00e9\u00e9\u00e9"), "\xC3\xA9\xC3\xA9");
    // Precision 2 counts source bytes here: the two bytes of one "é" make one UTF-16 character.
    EXPECT_EQ(FormatTextString(u"{0:S2}", "\xC3\xA9\xC3\xA9"), u"\u00e9");
    // A UTF-16 character in narrow output is written in UTF-8; a lone surrogate is not.
    EXPECT_EQ(FormatTextString("{0}|{1}", u'\u00e9', char16_t(0xD800)), "\xC3\xA9|");
    // A non-ASCII byte is no character of its own in UTF-16 output.
    EXPECT_EQ(FormatTextString(u"{0}|", '\xE9'), u"|");
}

TEST(FormatTextTest, ConvertedTextIsNeverCut)
{
    // sizeof narrow is 4, so 3 cells hold text. "a" plus "é" (2 bytes) is 3 and fits. "a" plus
    // "éé" would be 5, so the argument is dropped and "b" follows "a". With capacity 3, "a" plus
    // "é" would need 3 cells where 2 are left, so only "a" is written.
    char narrow[4];
    // "é" needs two bytes; with three cells after "a" only... "aé" fits, "aéé" does not.
    EXPECT_EQ(FormatText(narrow, sizeof narrow, "a{0}", u"\u00e9"), 3u);
    EXPECT_STREQ(narrow, "a\xC3\xA9");
    EXPECT_EQ(FormatText(narrow, sizeof narrow, "a{0}b", u"\u00e9\u00e9"), 2u);
    EXPECT_STREQ(narrow, "ab");
    EXPECT_EQ(FormatText(narrow, 3, "a{0}", u'\u00e9'), 1u);
    EXPECT_STREQ(narrow, "a");

    char16_t wide[3];
    // Capacity 3 leaves 2 cells. The pair takes both, so "x" is left out. In the second call, "a"
    // plus the pair would need 3 cells, so the pair is dropped and "x" fits after "a".
    EXPECT_EQ(FormatText(wide, 3, u"{0}x", "\xF0\x9F\x98\x80"), 2u);  // a surrogate pair fits
    EXPECT_EQ(std::u16string(wide), u"\U0001F600");
    EXPECT_EQ(FormatText(wide, 3, u"a{0}x", "\xF0\x9F\x98\x80"), 2u);
    EXPECT_EQ(std::u16string(wide), u"ax");
}

// The built spec always carries "ll" for integer conversions. A brace directive with no type gets
// precision 6 for Fixed, as "{0}" gives "%0.6f". The longest case, "%+-099.99lli", is 12
// characters, the bound checked below.
TEST(FormatTextTest, BuildsOnePrintfConversionPerDirective)
{
    struct SpecCase {
        const char* format;
        D::PrintfConversion conversion;
        const char* spec;
    };
    const SpecCase cases[] = {
        {"{0:X8}", D::PrintfConversion::HexUpper, "%0.8llX"},
        {"{0,-5}", D::PrintfConversion::Signed, "%--5lli"},
        {"{1:D3}", D::PrintfConversion::Signed, "%0.3lli"},
        {"{0}", D::PrintfConversion::Fixed, "%0.6f"},
        {"{0,12:E3}", D::PrintfConversion::ExponentUpper, "%12.3E"},
        {"%+-099.99d", D::PrintfConversion::Signed, "%+-099.99lli"},
        {"% 7u", D::PrintfConversion::Unsigned, "% 7llu"},
        {"%05x", D::PrintfConversion::HexLower, "%05llx"},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.format);
        D::Directive directive;
        const char* cursor = c.format;
        // The first character selects the parser. The printf parser is given 0 as the running
        // argument index.
        bool parsed = c.format[0] == '{' ? D::ParseBraceDirective(cursor, directive)
                                         : D::ParsePrintfDirective(cursor, 0, directive);
        ASSERT_TRUE(parsed);
        // A successful parse leaves the cursor on the terminator, so the whole directive was used.
        EXPECT_EQ(*cursor, 0);
        char spec[D::kPrintfSpecSize];
        size_t length = D::BuildPrintfSpec(spec, directive, c.conversion);
        EXPECT_STREQ(spec, c.spec);
        EXPECT_LE(length, 12u);
    }
}

// Integers are written without the C library; every combination of flags, width and
// precision must still give exactly what its conversion gives.
TEST(FormatTextTest, IntegersMatchTheCLibrary)
{
    const long long values[] = {0,
                                1,
                                -1,
                                42,
                                -42,
                                255,
                                65535,
                                1234567890123LL,
                                std::numeric_limits<long long>::min(),
                                std::numeric_limits<long long>::max()};
    const char* const flagSets[] = {"", "-", "+", "0", " ", "+0", "-0", "+-", " -", "+ "};
    const char* const widths[] = {"", "1", "5", "12", "30"};
    const char* const precisions[] = {"", ".", ".0", ".1", ".3", ".25"};
    const char conversions[] = {'d', 'u', 'x', 'X'};
    int checked = 0;
    for (long long value : values) {
        for (const char* flags : flagSets) {
            for (const char* width : widths) {
                for (const char* precision : precisions) {
                    for (char conversion : conversions) {
                        std::string ours = std::string("%") + flags + width + precision + conversion;
                        // snprintf needs "ll" for a long long, while FormatText takes the format
                        // without it and widens integers itself.
                        std::string theirs = std::string("%") + flags + width + precision + "ll" + conversion;
                        char expected[128];
                        // For u, x and X the value is passed as unsigned long long, matching the
                        // unsigned "ll" conversion.
                        if (conversion == 'd')
                            std::snprintf(expected, sizeof expected, theirs.c_str(), value);
                        else
                            std::snprintf(expected, sizeof expected, theirs.c_str(),
                                          static_cast<unsigned long long>(value));
                        ASSERT_EQ(FormatTextString(ours.c_str(), value), expected) << ours << " of " << value;
                        ASSERT_EQ(FormatTextString(Widen(ours).c_str(), value), Widen(expected)) << ours;
                        ++checked;
                    }
                }
            }
        }
    }
    // 10 values × 10 flag sets × 5 widths × 6 precisions × 4 conversions = 12000 combinations, so
    // none was skipped.
    EXPECT_EQ(checked, 10 * 10 * 5 * 6 * 4);
    // Brace widths: negative left-aligns.
    EXPECT_EQ(FormatTextString("[{0,-6:X4}]", 0xABu), "[00AB  ]");
    EXPECT_EQ(FormatTextString("[{0,6:d0}]", 0), "[      ]");
}

// Random formats made of directive characters never write past the capacity, always
// terminate, and return the length of what they wrote.
TEST(FormatTextTest, RandomFormatsStayInsideTheBuffer)
{
    // Made of directive characters, so random formats keep reaching the parsers' edge cases.
    const std::string alphabet = "{}%0123456789,:-+ .#DdEeFfGgSsXxhlLwIcpu";
    // A fixed seed makes the same 3000 formats on every run, so a failure printed by the trace can
    // be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string format;
        size_t length = next() % 24;
        for (size_t i = 0; i < length; ++i)
            format += alphabet[next() % alphabet.size()];
        // Capacity ranges from 1 to 24, so there is always room for at least the terminator.
        size_t capacity = 1 + next() % 24;
        SCOPED_TRACE("capacity " + std::to_string(capacity) + " format '" + format + "'");

        std::vector<char> narrow(capacity + 8, 'Z');
        // One argument of each kind the formatter handles, so any index a random format picks
        // meets a different path.
        size_t n = FormatText(narrow.data(), capacity, format.c_str(), -7, "text", 2.5, u"wide", true, 'c',
                              static_cast<void*>(nullptr), 18446744073709551615ull, u'w', 3u);
        // The length must stay below the capacity, leaving the cell for the terminator.
        ASSERT_LT(n, capacity);
        ASSERT_EQ(narrow[n], 0);
        // No null is written before position n, so the returned length agrees with what the
        // terminator marks.
        ASSERT_EQ(std::strlen(narrow.data()), n);
        for (size_t i = capacity; i < narrow.size(); ++i)
            ASSERT_EQ(narrow[i], 'Z');

        std::u16string wideFormat = Widen(format);
        std::vector<char16_t> wide(capacity + 8, u'Z');
        size_t w = FormatText(wide.data(), capacity, wideFormat.c_str(), -7, "text", 2.5, u"wide", true, 'c',
                              static_cast<void*>(nullptr), 18446744073709551615ull, u'w', 3u);
        ASSERT_LT(w, capacity);
        ASSERT_EQ(wide[w], 0);
        for (size_t i = capacity; i < wide.size(); ++i)
            ASSERT_EQ(wide[i], u'Z');
    }
}

TEST(FormatTextTest, ParsersFillTheDirectiveRecord)
{
    D::Directive d;
    // Width -150 clamps to -99 and sets kFlagMinus; the precision 42 follows the type letter.
    const char* cursor = "{3,-150:x42}tail";
    ASSERT_TRUE(D::ParseBraceDirective(cursor, d));
    EXPECT_STREQ(cursor, "tail");
    EXPECT_EQ(d.index, 3);
    EXPECT_EQ(d.width, -99);
    EXPECT_EQ(d.flags, D::kFlagMinus);
    EXPECT_EQ(d.type, D::kTypeHexLower);
    EXPECT_EQ(d.precision, 42);

    // The expected flags do not include the space flag, which is set together with plus here.
    // Precision 345 clamps to 99. The modifiers "lhwI64" are consumed, 'p' maps to kTypeHexLower,
    // and the cursor stops at "Z".
    const char16_t* wide = u"%+ 0-12.345lhwI64pZ";
    ASSERT_TRUE(D::ParsePrintfDirective(wide, 4, d));
    EXPECT_EQ(std::u16string(wide), u"Z");
    EXPECT_EQ(d.index, 4);
    EXPECT_EQ(d.flags, D::kFlagPlus | D::kFlagZero | D::kFlagMinus);
    EXPECT_EQ(d.width, 12);
    EXPECT_EQ(d.precision, 99);
    EXPECT_EQ(d.type, D::kTypeHexLower);

    // "F123" is refused, and the cursor is left on the rejected '3'. This is the character the
    // scan resumes from, as the "{0:{1}}" example shows.
    const char* refused = "{0:F123}";
    EXPECT_FALSE(D::ParseBraceDirective(refused, d));
    EXPECT_EQ(*refused, '3');
    // A directive cut off at the end leaves the cursor on the terminator.
    const char* cutOff = "%5";
    EXPECT_FALSE(D::ParsePrintfDirective(cutOff, 0, d));
    EXPECT_EQ(*cutOff, 0);
}

TEST(FormatTextTest, ContainerLibraryStrings)
{
    // As arguments: their character data is written like any other text.
    zel::string narrow("core.pak");
    zel::wstring wide(u"r\u00e9gion");
    EXPECT_EQ(FormatTextString("{0}/{1}", narrow, wide), "core.pak/r\xC3\xA9gion");
    // Precision 3 counts the UTF-16 source characters "r", "é" and "g".
    EXPECT_EQ(FormatTextString(u"{0}/{1:S3}", narrow, wide), u"core.pak/r\u00e9g");

    // As output: the whole text, up to 4095 characters, replaces the string's contents.
    zel::string name("previous contents");
    // The return value is the new length, 15, and "previous contents" is fully replaced.
    EXPECT_EQ(FormatText(name, "{0}/assets.{1:D3}", "data", 7), 15u);
    EXPECT_STREQ(name.c_str(), "data/assets.007");
    EXPECT_EQ(name.size(), 15u);

    zel::wstring key;
    FormatText(key, u"SOFTWARE/Morva/Instances/{0}", 1234u);
    EXPECT_EQ(std::u16string(key.c_str()), u"SOFTWARE/Morva/Instances/1234");

    zel::string longText;
    // 6000 characters are cut to 4095, the same limit FormatTextString keeps.
    FormatText(longText, "{0}{0}", std::string(3000, 'z'));
    EXPECT_EQ(longText.size(), 4095u);
}

}  // namespace
