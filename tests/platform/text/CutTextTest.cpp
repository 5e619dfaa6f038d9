// Texts cut to a line's length: the start stays in whole characters and a mark says the text
// was cut; formatting for such a line leaves no argument out.
#include "text/CutText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CutRow {
    const char* name;
    std::string text;
    size_t maxLength;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const CutRow& row)
{
    return out << row.name;
}

class CutTextTable : public testing::TestWithParam<CutRow> {};

TEST_P(CutTextTable, KeepsTheStartAndMarksTheCut)
{
    const CutRow& row = GetParam();
    std::string text = row.text;
    ZEL::CutText(text, row.maxLength);
    EXPECT_EQ(row.expected, text);
    EXPECT_LE(text.size(), row.maxLength);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, CutTextTable, testing::Values(
    CutRow{"Fits", "abc", 3, "abc"},
    CutRow{"OneByteTooMany", std::string(16, 'a'), 15, "aaaaa ... [cut]"},
    // "\xC3\xA9" is one character (e acute) whose second byte would be the last one kept.
    CutRow{"KeepsWholeCharacters", "abcd\xC3\xA9xxxxxxxxxxxx", 15, "abcd ... [cut]"},
    CutRow{"FourByteCharacter", "ab\xF0\x9F\x98\x80xxxxxxxxxxxx", 15, "ab ... [cut]"},
    CutRow{"TooShortForTheMark", "abcdefghijkl", 4, "abcd"},
    CutRow{"NothingKept", "abc", 0, ""}),
    [](const testing::TestParamInfo<CutRow>& info) { return std::string(info.param.name); });
// clang-format on

// A UTF-16 argument that does not fit the room left would be left out whole by the formatter
// alone; cut, the text keeps it up to the end of the buffer.
TEST(FormatTextCut, KeepsAWideArgumentThatDoesNotFit)
{
    char buffer[64];
    const std::u16string path = u"/games/" + std::u16string(100, u'\u00E9');
    const size_t count =
        ZEL::FormatTextCut(buffer, sizeof buffer, "Error creating directory {0} during extraction.", path);
    // 25 characters before the path, then "/games/" and as many two-byte characters as fit
    // before the mark.
    std::string expected = "Error creating directory /games/";
    while (expected.size() + 2 + 10 <= 63)
        expected += "\xC3\xA9";
    expected += " ... [cut]";
    EXPECT_EQ(expected, std::string(buffer));
    EXPECT_EQ(expected.size(), count);

    char plain[64];
    ZEL::FormatText(plain, sizeof plain, "Error creating directory {0} during extraction.", path);
    EXPECT_EQ("Error creating directory  during extraction.", std::string(plain)) << "the formatter alone";
}

// Texts that fit come out exactly as the formatter writes them, also where the arguments
// could have been longer than the buffer (an estimate that overshoots changes nothing); one
// character more is cut.
TEST(FormatTextCut, TextsThatFitAreTheFormattersOwn)
{
    char buffer[16];
    EXPECT_EQ(2u, ZEL::FormatTextCut(buffer, sizeof buffer, "{0}{1}", 1, 2));
    EXPECT_STREQ("12", buffer);
    EXPECT_EQ(15u, ZEL::FormatTextCut(buffer, sizeof buffer, "{0}", std::string(15, 'x')));
    EXPECT_EQ(std::string(15, 'x'), buffer);
    char wider[32];
    EXPECT_EQ(17u, ZEL::FormatTextCut(wider, sizeof wider, "%s and %d", u"some text", 100));
    EXPECT_STREQ("some text and 100", wider);
    EXPECT_EQ(8u, ZEL::FormatTextCut(buffer, sizeof buffer, "{0} {1}", static_cast<const char*>(nullptr), u"x"));
    EXPECT_STREQ("(null) x", buffer);
    // One character more than the buffer holds: cut like any other.
    EXPECT_EQ(15u, ZEL::FormatTextCut(buffer, sizeof buffer, "{0}", std::string(16, 'x')));
    EXPECT_STREQ("xxxxx ... [cut]", buffer);

    // No room at all writes nothing, as the formatter does.
    char none = 'X';
    EXPECT_EQ(0u, ZEL::FormatTextCut(&none, 0, "{0}", std::string(100, 'x')));
    EXPECT_EQ('X', none);
}

}  // namespace
