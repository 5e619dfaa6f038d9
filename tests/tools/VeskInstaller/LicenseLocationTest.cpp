// The licence page's checks that need no window: usable folders, the elevation probe (run as an
// unprivileged user, where folders can be closed to it), the version comparison and the split
// of an old uninstaller's command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "VeskInstaller/interface/VeskInstallLicenseScreen.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

using test::TempFolder;

struct LocationRow {
    const char* text;
    bool valid;
};

TEST(LicenseLocation, ValidFoldersAreAbsoluteFourCharactersAndWithoutReservedCharacters)
{
    // The rows show the rules: surrounding spaces are ignored, the rest must start with "/" and
    // have at least four characters ("/abc" passes; "/ab" and " /a " fail), and none of ? | < > "
    // * may appear. "~" counts as relative, and non-ASCII letters are allowed.
    const LocationRow rows[] = {
        {"/", false},    {"/ab", false},         {"/abc", true},          {"  /abc  ", true},
        {" /a ", false}, {"Games/VESK", false},  {"/games/VESK?", false}, {"/a|b/c", false},
        {"/a<b", false}, {"/a>b", false},        {"/a\"b", false},        {"/a*b", false},
        {"", false},     {"/home/p/VESK", true}, {"~/VESK", false},       {"/Spiele/Größe", true},
    };
    for (const LocationRow& row : rows) {
        // QString::fromUtf8 lets "Größe" reach the check as its own letters, and streaming
        // row.text after the assertion names the failing row.
        EXPECT_EQ(row.valid, VeskInstallLicenseScreen::IsValidLocation(QString::fromUtf8(row.text))) << row.text;
    }
}

struct VersionRow {
    const char* installed;
    const char* offered;
    bool upgrade;
};

TEST(LicenseLocation, UpgradeOnlyFromALowerBuildNumber)
{
    // The build number is the digits after the last "-", reading stops at a non-digit ("A-12x"
    // gives 12), and a text without "-" gives 0.
    EXPECT_EQ(821189u, VeskInstallLicenseScreen::GetVersionNumber("STABLE-203-3C-821189"));
    EXPECT_EQ(0u, VeskInstallLicenseScreen::GetVersionNumber("821189"));
    EXPECT_EQ(12u, VeskInstallLicenseScreen::GetVersionNumber("A-12x"));
    // An upgrade needs the offered build to be strictly greater. An empty text reads as build 0,
    // so "" to any build upgrades, while "" to "" (0 > 0) does not.
    const VersionRow rows[] = {
        {"STABLE-203-3C-821189", "STABLE-203-3C-821190", true},
        {"STABLE-203-3C-821189", "STABLE-203-3C-821189", false},
        {"STABLE-203-3C-821190", "STABLE-203-3C-821189", false},
        {"", "STABLE-203-3C-821189", true},
        {"STABLE-203-3C-821189", "", false},
        {"", "", false},
        // Only the build number counts.
        {"STABLE-999-3C-5", "BETA-1-1A-6", true},
    };
    for (const VersionRow& row : rows) {
        EXPECT_EQ(row.upgrade, VeskInstallLicenseScreen::IsUpgradeAvailable(row.installed, row.offered))
            << row.installed << " -> " << row.offered;
    }
}

struct CommandRow {
    const char16_t* command;
    const char16_t* program;
    const char16_t* parameters;
};

TEST(LicenseLocation, OldUninstallCommandSplitsIntoProgramAndParameters)
{
    // A quoted program loses its quotes, and its parameters keep their leading space (" /quiet
    // /x"). A quote with no closing quote makes the whole rest the program. An unquoted command
    // keeps a leading space in the program.
    const CommandRow rows[] = {
        {u"/opt/old/uninstall /quiet", u"/opt/old/uninstall", u"/quiet"},
        {u"/opt/old/uninstall", u"/opt/old/uninstall", u""},
        {u"\"/opt/old dir/uninstall\" /quiet /x", u"/opt/old dir/uninstall", u" /quiet /x"},
        {u"\"/opt/old dir/uninstall", u"/opt/old dir/uninstall", u""},
        {u" /opt/a b", u" /opt/a", u"b"},
        {u"", u"", u""},
    };
    for (const CommandRow& row : rows) {
        std::u16string program;
        std::u16string parameters;
        VeskInstallLicenseScreen::SplitUninstallCommand(row.command, program, parameters);
        EXPECT_EQ(std::u16string(row.program), program);
        EXPECT_EQ(std::u16string(row.parameters), parameters);
    }
}

// The probe as a user without special rights: root may write everywhere, so a process run as
// root drops to "nobody" first.
TEST(LicenseLocation, NearestExistingFolderDecidesWhetherAdministratorRightsAreNeeded)
{
    TempFolder folder;
    const auto make = [&](const std::string& name, std::filesystem::perms mode) {
        std::filesystem::create_directories(folder / name);
        std::filesystem::permissions(folder / name, mode);
    };
    // 0755 lets a probe running as nobody pass through the test folder to reach the folders below
    // it.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms(0755));
    make("open", std::filesystem::perms(0777));
    make("open/sub", std::filesystem::perms(0777));
    // As root the folder belongs to root, so 0755 already denies nobody any write. An ordinary
    // user owns it, so it needs 0555 to be closed to that user.
    make("closed", std::filesystem::perms(geteuid() == 0 ? 0755 : 0555));
    make("closed/inner", std::filesystem::perms(0777));
    struct Row {
        std::string path;
        const char* expected;
    };
    // "0" means the nearest existing folder is writable without administrator rights, and "1"
    // means it is not.
    const std::vector<Row> rows = {
        {folder / "open", "0"},
        {folder / "open/new/deeper/VESK", "0"},
        {folder / "open/sub/../VESK", "0"},
        {folder / "closed", "1"},
        {folder / "closed/VESK", "1"},
        {folder / "closed/a/b/VESK", "1"},
        // A writable folder inside a closed one is writable.
        {folder / "closed/inner/VESK", "0"},
        // Nothing of the path exists below the root, which is closed to an ordinary user.
        {"/nonexistent-vesk-folder/VESK", "1"},
    };
    std::vector<std::string> command;
    // setpriv, found through env, sets user and group 65534 and clears the supplementary groups,
    // so none of root's groups grants access.
    if (geteuid() == 0) {
        command = {"/usr/bin/env", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // All paths go to one probe run, which prints one line per path in the given order, matching
    // the concatenated expected text.
    command.push_back(ZEL_LOCATION_PROBE);
    std::string expected;
    for (const Row& row : rows) {
        command.push_back(row.path);
        expected += std::string(row.expected) + "\n";
    }
    const test::ProgramRun run = test::RunProgram(command, 120);
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(expected, run.out);
    // Write permission is restored so that removing the temporary folder can delete closed/inner.
    std::filesystem::permissions(folder / "closed", std::filesystem::perms(0755));
}

}  // namespace
}  // namespace ZEL
