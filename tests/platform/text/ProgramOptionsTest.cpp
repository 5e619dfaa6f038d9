/*
 * Tests a command-line option parser through a table of rows. Each row gives arguments and expects
 * four things: an exit code (none means the program goes on), the text sent to the output and
 * error streams, the operands left over, and the option values applied. The test registers a flag,
 * a text option bound to a string, a whole-number option and a text option whose callback appends
 * to a log. It then parses each row's arguments into in-memory streams. Two more tests call the
 * static helpers for bounded number parsing and for spotting a leading help request.
 */
#include "text/ProgramOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ZEL {
namespace {

// What the output stream received.
class CapturedStream {
public:
    // m_data and m_size are declared before m_file, so their initialisers have run before
    // open_memstream is given their addresses; it keeps both updated as the stream is flushed or
    // closed.
    CapturedStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~CapturedStream()
    {
        // The stream is closed before the buffer is freed, because fclose writes the final buffer
        // pointer into m_data.
        std::fclose(m_file);
        std::free(m_data);
    }
    FILE* File() const { return m_file; }
    std::string Text() const
    {
        // Only after a flush do m_data and m_size reflect everything written so far; without it
        // Text could return short or empty text.
        std::fflush(m_file);
        return std::string(m_data, m_size);
    }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    FILE* m_file;
};

struct Row {
    const char* what;
    std::vector<std::string> arguments;
    // An empty value means Parse returned no exit code and parsing finished normally.
    std::optional<int> exit;
    std::string out;
    std::string err;
    std::vector<std::string> operands;
    std::string seen;  // the options applied, in order
};

class ProgramOptionsTest : public testing::TestWithParam<Row> {};

TEST_P(ProgramOptionsTest, ReadsOptionsAndOperandsOrEndsTheProgram)
{
    const Row& row = GetParam();
    // The --add callback appends here in argument order, while bound options are appended after
    // parsing in a fixed flag, name, count order whatever order the arguments had.
    std::string seen;
    bool flag = false;
    std::string name;
    uint32_t count = 0;
    ProgramOptions options("prog", "usage: prog [--flag] [--name N] [--count C] FILE...\n");
    options.Flag("--flag", flag);
    options.Text("--name", name);
    options.WholeNumber("--count", count);
    // A callback sees every repetition, while a bound option keeps only the last value: the
    // RepeatedValues row yields "add:1;add:2;name:y;".
    options.Text("--add", [&seen](const std::string& value) { seen += "add:" + value + ";"; });

    CapturedStream out, err;
    std::vector<std::string> operands;
    // Parse returns an optional exit code and writes usage to the output stream and errors to the
    // error stream.
    EXPECT_EQ(row.exit, options.Parse(row.arguments, operands, out.File(), err.File()));
    EXPECT_EQ(row.out, out.Text());
    EXPECT_EQ(row.err, err.Text());
    EXPECT_EQ(row.operands, operands);
    // Bound values are only checked when parsing did not end the program, since an early exit
    // leaves them partly set.
    if (!row.exit) {
        seen += (flag ? "flag;" : "") + (name.empty() ? std::string() : "name:" + name + ";") +
                (count != 0 ? "count:" + std::to_string(count) + ";" : std::string());
        EXPECT_EQ(row.seen, seen);
    }
}

// Matches the usage text given to the constructor, which the Help row expects verbatim on the
// output stream.
const std::string kUsage = "usage: prog [--flag] [--name N] [--count C] FILE...\n";

// The rows show several rules of Parse. --help ends parsing with exit 0 before a later unknown
// option is reached, keeping earlier operands. Any unknown option or bad value ends with exit 2
// before a later --help. The word after --name is taken as its value even when it looks like an
// option. "--" makes the rest operands. A lone "-" is an operand. Each instance is named after
// row.what.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramOptionsTest,
    testing::Values(
        Row{"Nothing", {}, std::nullopt, "", "", {}, ""},
        Row{"Options",
            {"--flag", "a", "--name", "n", "--count", "42", "b"},
            std::nullopt,
            "",
            "",
            {"a", "b"},
            "flag;name:n;count:42;"},
        Row{"RepeatedValues",
            {"--add", "1", "--add", "2", "--name", "x", "--name", "y"},
            std::nullopt,
            "",
            "",
            {},
            "add:1;add:2;name:y;"},
        Row{"Help", {"a", "--help", "--bogus"}, 0, kUsage, "", {"a"}, ""},
        Row{"UnknownLongOption",
            {"--flag", "--bogus", "--help"},
            2,
            "",
            "prog: unknown option '--bogus' (see prog --help)\n",
            {},
            ""},
        Row{"UnknownShortOption", {"-x"}, 2, "", "prog: unknown option '-x' (see prog --help)\n", {}, ""},
        Row{"MissingValue",
            {"a", "--name"},
            2,
            "",
            "prog: option '--name' needs a value (see prog --help)\n",
            {"a"},
            ""},
        Row{"Letters",
            {"--count", "abc"},
            2,
            "",
            "prog: option '--count' takes a whole number up to 4294967295, not 'abc' (see prog --help)\n",
            {},
            ""},
        Row{"Sign",
            {"--count", "-1"},
            2,
            "",
            "prog: option '--count' takes a whole number up to 4294967295, not '-1' (see prog --help)\n",
            {},
            ""},
        Row{"TooLarge",
            {"--count", "4294967296"},
            2,
            "",
            "prog: option '--count' takes a whole number up to 4294967295, not '4294967296' (see prog --help)\n",
            {},
            ""},
        Row{"Largest", {"--count", "4294967295"}, std::nullopt, "", "", {}, "count:4294967295;"},
        Row{"TrailingLetters",
            {"--count", "12x"},
            2,
            "",
            "prog: option '--count' takes a whole number up to 4294967295, not '12x' (see prog --help)\n",
            {},
            ""},
        Row{"Empty",
            {"--count", ""},
            2,
            "",
            "prog: option '--count' takes a whole number up to 4294967295, not '' (see prog --help)\n",
            {},
            ""},
        Row{"DashAloneIsAnOperand", {"-", "x"}, std::nullopt, "", "", {"-", "x"}, ""},
        Row{"DoubleDashEndsTheOptions", {"--", "--help", "-x"}, std::nullopt, "", "", {"--help", "-x"}, ""},
        Row{"ValueThatLooksLikeAnOption", {"--name", "--help"}, std::nullopt, "", "", {}, "name:--help;"}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.what); });

// ParseWholeNumber accepts only decimal digits, leading zeros included, up to the given limit. One
// past UINT64_MAX is rejected, not wrapped. A leading space or plus sign also fails.
TEST(ProgramOptions, WholeNumbersUpToTheLimit)
{
    uint64_t value = 7;
    EXPECT_TRUE(ProgramOptions::ParseWholeNumber("18446744073709551615", UINT64_MAX, value));
    EXPECT_EQ(UINT64_MAX, value);
    EXPECT_FALSE(ProgramOptions::ParseWholeNumber("18446744073709551616", UINT64_MAX, value));
    EXPECT_FALSE(ProgramOptions::ParseWholeNumber("256", 255, value));
    EXPECT_TRUE(ProgramOptions::ParseWholeNumber("0255", 255, value));
    EXPECT_EQ(255u, value);
    EXPECT_FALSE(ProgramOptions::ParseWholeNumber(" 1", 255, value));
    EXPECT_FALSE(ProgramOptions::ParseWholeNumber("+1", 255, value));
}

// Only the argument right after the program name is checked, and it must equal "--help" exactly,
// case included.
TEST(ProgramOptions, AsksForUsageOnlyWithHelpFirst)
{
    EXPECT_TRUE(ProgramOptions::AsksForUsage({"p", "--help"}));
    EXPECT_TRUE(ProgramOptions::AsksForUsage({"p", "--help", "x"}));
    EXPECT_FALSE(ProgramOptions::AsksForUsage({"p"}));
    EXPECT_FALSE(ProgramOptions::AsksForUsage({"p", "-depot", "--help"}));
    EXPECT_FALSE(ProgramOptions::AsksForUsage({"p", "--HELP"}));
}

}  // namespace
}  // namespace ZEL
