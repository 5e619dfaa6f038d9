/*
 * Tests ASCII upper-casing of UTF-16 text and FormatWide, a printf-style formatter that returns a
 * UTF-16 string. %S and %hs take narrow UTF-8 text, while %s, %ls and %ws take UTF-16. Width,
 * precision, flags, * and length modifiers work as in printf. %% prints one percent, a null string
 * prints "(null)", and unsupported conversions such as %n are copied literally. Output is cut at
 * 2047 units.
 */
#include "text/WideText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WideTextTest, ToUpperCopy)
{
    EXPECT_EQ(ZEL::ToUpperCopy(u"stable"), u"STABLE");
    // Only ASCII letters are upper-cased; the accented letter is left unchanged.
    EXPECT_EQ(ZEL::ToUpperCopy(u"Beta-2 \u00e9"), u"BETA-2 \u00e9");
    EXPECT_EQ(ZEL::ToUpperCopy(u""), u"");
}

TEST(WideTextTest, FormatWideTakesNarrowTextForCapitalS)
{
    EXPECT_EQ(ZEL::FormatWide(u"%S %S", "Jan  5 2011", "10:20:30"), u"Jan  5 2011 10:20:30");
    EXPECT_EQ(ZEL::FormatWide(u"%s-%d-%d", u"1.0", 42, -7), u"1.0-42--7");
    EXPECT_EQ(ZEL::FormatWide(u"%s-%d-%d-%s-%s", u"v", 1, 2, u"a\u00e9", u"b"), u"v-1-2-a\u00e9-b");
    EXPECT_EQ(ZEL::FormatWide(u"%S|%hs|%ls|%ws", "n\xC3\xA9", "h", u"l", u"w"), u"n\u00e9|h|l|w");
    EXPECT_EQ(ZEL::FormatWide(u"%c%C", u'\u00e9', 'x'), u"\u00e9x");
}

TEST(WideTextTest, FormatWideNumbersAndFields)
{
    EXPECT_EQ(ZEL::FormatWide(u"%05d|%-4u|%x|%X|%08.3f", 42, 7u, 255u, 255u, 3.14159), u"00042|7   |ff|FF|0003.142");
    EXPECT_EQ(ZEL::FormatWide(u"%lld %I64u %zu", -5LL, 6ULL, size_t{7}), u"-5 6 7");
    EXPECT_EQ(ZEL::FormatWide(u"[%5s][%-5S][%.2s][%*d]", u"ab", "cd", u"efgh", 4, 9), u"[   ab][cd   ][ef][   9]");
    EXPECT_EQ(ZEL::FormatWide(u"100%% %s", static_cast<const char16_t*>(nullptr)), u"100% (null)");
    EXPECT_EQ(ZEL::FormatWide(u"%n %q"), u"%n %q");
}

TEST(WideTextTest, FormatWideCutsAt2047)
{
    std::u16string long_text(3000, u'w');
    std::u16string result = ZEL::FormatWide(u"%s", long_text.c_str());
    EXPECT_EQ(result, std::u16string(2047, u'w'));
    // The cap applies to padding as well as to copied text: a field width of 3000 also yields 2047
    // units.
    EXPECT_EQ(ZEL::FormatWide(u"%3000d", 1).size(), 2047u);
}

}  // namespace
