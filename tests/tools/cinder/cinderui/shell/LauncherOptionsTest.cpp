/*
 * Checks that ParseLauncherOptions turns a whole argument list into LauncherOptions, using a table
 * of rows where each row becomes one named test and is compared field by field. The rows pin down
 * the parser's edge cases: an option at the end that lacks its value, a later option overriding an
 * earlier one, case-sensitive names, and prefix-only number reading. Two further tests cover
 * IsWorkerCommandLine and the build-info and StringEquals helpers.
 */
#include "cinder/cinderui/shell/LauncherOptions.h"

#include <gtest/gtest.h>

#include "cinder/cinderui/shell/BuildInfo.h"

namespace ZEL {
namespace {

// One table row; name becomes the generated test's name, and arguments start with the program path
// because the parser scans that element too.
struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    LauncherOptions expected;
};

// Parameters follow the LauncherOptions fields in a fixed order (depot, simple, noUpdate,
// autoLaunch, realm, character, hosts), so a row's expectation is read positionally.
LauncherOptions Options(std::string depot, bool simple, bool noUpdate, bool autoLaunch, int32_t realm,
                        uint64_t character, std::vector<std::string> hosts)
{
    LauncherOptions options;
    options.depot = std::move(depot);
    options.simple = simple;
    options.noUpdate = noUpdate;
    options.autoLaunch = autoLaunch;
    options.realmId = realm;
    options.characterId = character;
    options.hosts = std::move(hosts);
    return options;
}

class LauncherOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(LauncherOptionsTest, Parses)
{
    const OptionCase& row = GetParam();
    // The whole list is parsed, element zero included, so "-simple" given as the program path
    // still sets simple.
    const LauncherOptions parsed = ParseLauncherOptions(row.arguments);
    // Fields are compared one by one so that a failure names the field that differs.
    EXPECT_EQ(row.expected.depot, parsed.depot);
    EXPECT_EQ(row.expected.simple, parsed.simple);
    EXPECT_EQ(row.expected.noUpdate, parsed.noUpdate);
    EXPECT_EQ(row.expected.autoLaunch, parsed.autoLaunch);
    EXPECT_EQ(row.expected.realmId, parsed.realmId);
    EXPECT_EQ(row.expected.characterId, parsed.characterId);
    EXPECT_EQ(row.expected.hosts, parsed.hosts);
}

// Worked values: "-autolaunch 12 18446744073709551615" gives realm 12 and the largest uint64_t;
// "-7x" and "42abc" read only their numeric prefixes as -7 and 42; a single value after
// -autolaunch sets only the flag; "a,,b" splits on commas into three hosts with an empty middle
// one. Row names must stay unique and made of letters, as the lambda below turns them into test
// names.
INSTANTIATE_TEST_SUITE_P(
    Rows, LauncherOptionsTest,
    testing::Values(
        OptionCase{"None", {"veskpatch"}, Options("", false, false, false, 0, 0, {})},
        OptionCase{"All",
                   {"veskpatch", "-depot", "live", "-simple", "-noupdate", "-autolaunch", "12", "18446744073709551615",
                    "-hosts", "a:1:x,b:2:y"},
                   Options("live", true, true, true, 12, 18446744073709551615ull, {"a:1:x", "b:2:y"})},
        OptionCase{"DepotAtTheEndIsIgnored", {"veskpatch", "-depot"}, Options("", false, false, false, 0, 0, {})},
        OptionCase{
            "LaterDepotWins", {"veskpatch", "-depot", "a", "-depot", "b"}, Options("b", false, false, false, 0, 0, {})},
        OptionCase{"AutoLaunchWithOneValueOnlySetsTheFlag",
                   {"veskpatch", "-autolaunch", "5"},
                   Options("", false, false, true, 0, 0, {})},
        OptionCase{"AutoLaunchValuesReadAsAtoiAndStrtoull",
                   {"veskpatch", "-autolaunch", "-7x", "42abc"},
                   Options("", false, false, true, -7, 42, {})},
        OptionCase{"HostsKeepEmptyParts",
                   {"veskpatch", "-hosts", "a,,b"},
                   Options("", false, false, false, 0, 0, {"a", "", "b"})},
        OptionCase{"LaterHostsReplace",
                   {"veskpatch", "-hosts", "a,,b", "-hosts", "c"},
                   Options("", false, false, false, 0, 0, {"c"})},
        OptionCase{"HostsAtTheEndIsIgnored", {"veskpatch", "-hosts"}, Options("", false, false, false, 0, 0, {})},
        OptionCase{
            "NamesAreCaseSensitive", {"veskpatch", "-Simple", "-NOUPDATE"}, Options("", false, false, false, 0, 0, {})},
        OptionCase{"AValueIsNotTakenAsAnOption",
                   {"veskpatch", "-depot", "-simple"},
                   Options("-simple", false, false, false, 0, 0, {})},
        OptionCase{"TheProgramPathIsScannedToo", {"-simple"}, Options("", true, false, false, 0, 0, {})},
        OptionCase{"AStrayPatchIsIgnored", {"veskpatch", "-patch"}, Options("", false, false, false, 0, 0, {})}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// A command line counts as the worker only with at least three arguments and exactly "-patch"
// second: two arguments, "-patch" third, or "-Patch" all fail.
TEST(LauncherEntry, TheWorkerNeedsThreeArgumentsWithPatchSecond)
{
    struct Row {
        std::vector<const char*> argv;
        bool worker;
    } rows[] = {
        {{"veskpatch", "-patch"}, false},
        {{"veskpatch", "-patch", "-pid"}, true},
        {{"veskpatch", "-simple", "-patch"}, false},
        {{"veskpatch", "-Patch", "-pid", "1"}, false},
        {{"veskpatch"}, false},
    };
    // The argument count is printed on failure to tell the rows apart.
    for (const Row& row : rows)
        EXPECT_EQ(row.worker, IsWorkerCommandLine(static_cast<int>(row.argv.size()), row.argv.data()))
            << row.argv.size();
}

// The version string and changelist are pinned to the build's values; StringEquals must match case
// and length exactly, and an empty string equals no non-empty text.
TEST(LauncherEntry, BuildVersionAndStringEquals)
{
    EXPECT_EQ("STABLE-203-3-C-821189", GetBuildVersionString().toStdString());
    EXPECT_EQ("821189", GetBuildChangelist().toStdString());
    EXPECT_TRUE(StringEquals(zel::string("abc"), "abc"));
    EXPECT_FALSE(StringEquals(zel::string("abc"), "ABC"));
    EXPECT_FALSE(StringEquals(zel::string("abc"), "abcd"));
    EXPECT_FALSE(StringEquals(zel::string(""), "a"));
}

}  // namespace
}  // namespace ZEL
