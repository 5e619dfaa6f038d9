/*
 * Checks how ReadUpdaterCommandLine sorts an argument list into a plain version, a usage request
 * or an unknown option. Each Row gives the expected kind, the version text and the offending
 * option. Every argument is joined with single spaces into the version, whatever the kind.
 */
#include "cinder/updraft/updater/UpdaterCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZEL {
namespace {

using Kind = UpdaterCommandLine::Kind;

// One case: its name also becomes the test name, so it must stay unique and be a valid identifier.
struct Row {
    const char* what;
    std::vector<std::string> arguments;
    Kind kind;
    std::u16string version;
    std::string option;
};

class UpdaterCommandLineTest : public testing::TestWithParam<Row> {};

TEST_P(UpdaterCommandLineTest, TellsAVersionFromAnOption)
{
    const Row& row = GetParam();
    // The version keeps the whole joined text even when the kind is not kVersion. The option is
    // set only for kUnknownOption.
    const UpdaterCommandLine read = ReadUpdaterCommandLine(row.arguments);
    EXPECT_EQ(row.kind, read.kind);
    EXPECT_EQ(row.version, read.version);
    EXPECT_EQ(row.option, read.option);
}

// "--help" anywhere in the list gives kUsage. A lone "-" and a dash-led build version count as a
// version, but the near miss "-203-3-CD-821189" is reported as an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Rows, UpdaterCommandLineTest,
    testing::Values(Row{"Nothing", {}, Kind::kVersion, u"", ""},
                    Row{"BuildVersion", {"STABLE-203-3-C-821189"}, Kind::kVersion, u"STABLE-203-3-C-821189", ""},
                    // The launcher accepts a server version whose first part is empty.
                    Row{"BuildVersionWithoutChannel", {"-203-3-C-821189"}, Kind::kVersion, u"-203-3-C-821189", ""},
                    Row{"WordsJoined", {"2.0", "beta"}, Kind::kVersion, u"2.0 beta", ""},
                    Row{"DashAlone", {"-"}, Kind::kVersion, u"-", ""},
                    Row{"Help", {"--help"}, Kind::kUsage, u"--help", ""},
                    Row{"HelpAfterAWord", {"2.0", "--help"}, Kind::kUsage, u"2.0 --help", ""},
                    Row{"UnknownOption", {"2.0", "--bogus"}, Kind::kUnknownOption, u"2.0 --bogus", "--bogus"},
                    Row{"NotQuiteABuildVersion",
                        {"-203-3-CD-821189"},
                        Kind::kUnknownOption,
                        u"-203-3-CD-821189",
                        "-203-3-CD-821189"}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace ZEL
