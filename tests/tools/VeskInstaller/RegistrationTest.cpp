// What a committed installation writes outside its files, for real on a small machine: the
// uninstall record by install mode, the menu and desktop entries, the install folder's rule for
// the installing user; and the failures that stop it before anything is written or roll it back.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "os/KeyStore.h"
#include "tools/VeskInstaller/InstallMachineFixture.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VESK";

// A value of the record as text: texts decoded from UTF-16 (their terminator checked), numbers
// in decimal.
std::string ValueText(const os::KeyRecord::Value& value)
{
    if (value.type == os::KeyRecord::kU32 && value.data.size() == 4) {
        return std::to_string(value.data[0] | value.data[1] << 8 | value.data[2] << 16 | value.data[3] << 24);
    }
    std::u16string text;
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        text += static_cast<char16_t>(value.data[i] | value.data[i + 1] << 8);
    }
    if (value.type != os::KeyRecord::kText || text.empty() || text.back() != u'\0') {
        return "?";
    }
    text.pop_back();
    return ToUtf8(text);
}

class Registration : public InstallMachineFixture {
protected:
    os::KeyStore Store() const { return os::KeyStore(Home() + "/.config/vesk/registry/HKEY_CURRENT_USER"); }

    // "name=value" of every value of the uninstall record, in the key's order.
    std::vector<std::string> Record() const
    {
        os::KeyRecord record;
        EXPECT_TRUE(Store().ReadKey(kUninstallKey, record));
        std::vector<std::string> values;
        for (const auto& value : record.Values()) {
            values.push_back(value.name + "=" + ValueText(value));
        }
        return values;
    }
};

class UninstallRecord : public Registration, public testing::WithParamInterface<uint32_t> {};

// Modes 1, 2 and 4 write the whole record in its order; 3 and 5 only the game version.
TEST_P(UninstallRecord, ByMode)
{
    const uint32_t mode = GetParam();
    auto task = MakeTask();
    const std::vector<std::string> lines = Install(*task, mode);
    ASSERT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    const std::string folder = m_root / "games/a/b/Title";
    std::vector<std::string> expected = {
        "DisplayName=VESK",
        "DisplayIcon=" + folder + "/veskpatch",
        "Publisher=Morva Studios, Inc.",
        "InstallDate=20140305",
        "InstallLocation=" + folder + "/",
        "InstallSource=" + (m_root / "source") + "/",
        "VersionMajor=1",
        "VersionMinor=0",
        "EstimatedSize=4096",
        "UninstallString=" + folder + "/veskuninstall.exe",
        "HelpLink=https://forums.playvesk.com/",
        "URLInfoAbout=https://www.playvesk.com/en/",
        "URLUpdateInfo=https://forums.playvesk.com/patch-notes/",
        "Language=9",
        "NoModify=1",
        "NoRepair=1",
        "GameVersion=1.0.203",
    };
    if (mode == 3 || mode == 5) {
        expected = {"GameVersion=1.0.203"};
    }
    EXPECT_EQ(expected, Record());
}

INSTANTIATE_TEST_SUITE_P(Modes, UninstallRecord, testing::Values(1u, 2u, 3u, 4u, 5u));

// A repair over an existing record changes its data and records nothing: every key and value
// was there.
TEST_F(Registration, RepairOverAnExistingRecordRecordsNothing)
{
    auto first = MakeTask();
    ASSERT_EQ("finish 1", Install(*first, 1).back());
    m_config.SetValue(u"Version", u"GameVersion", u"1.0.204");
    m_config.SetInt(u"Installer", u"ProductMajorVersion", 2);
    auto repair = MakeTask();
    const std::vector<std::string> lines = InstallAgain(*repair, 2);
    ASSERT_EQ("finish 1", lines.back());
    EXPECT_TRUE(repair->GetRollbackLog()->CreatedKeys().empty());
    EXPECT_TRUE(repair->GetRollbackLog()->CreatedValues().empty());
    const std::vector<std::string> record = Record();
    EXPECT_EQ("VersionMajor=2", record[6]);
    EXPECT_EQ("GameVersion=1.0.204", record.back());
}

// With a start-menu path and an Internet shortcut for the game: the entries' places and bytes.
TEST_F(Registration, EntriesWithStartMenuPathAndInternetShortcut)
{
    m_config.SetValue(u"Installer", u"StartMenuPath", u"Games\\Studio");
    m_config.SetValue(u"Installer", u"GameInternetShortcut", u"Play VESK.url");
    auto task = MakeTask();
    ASSERT_EQ("finish 1", Install(*task, 1).back());
    const std::string folder = m_root / "games/a/b/Title";
    const std::string menu = Home() + "/.local/share/applications/Games/Studio/VESK/";
    const std::string game = "[Desktop Entry]\nType=Application\nName=VESK\nExec=\"" + folder +
                             "/Play VESK.url\"\nIcon=" + folder + "/veskpatch\n";
    EXPECT_EQ(game, TempFolder::Read(menu + "VESK.desktop"));
    EXPECT_EQ(game, TempFolder::Read(Home() + "/Desktop/VESK.desktop"));
    EXPECT_EQ("[Desktop Entry]\nType=Application\nName=Uninstall VESK\nExec=\"" + folder + "/veskuninstall.exe\"\n",
              TempFolder::Read(menu + "Uninstall VESK.desktop"));
    EXPECT_EQ("[Desktop Entry]\nType=Link\nName=VESK Website\nURL=https://www.playvesk.com/\n",
              TempFolder::Read(menu + "VESK Website.desktop"));
    EXPECT_EQ(fs::perms(0755), fs::status(menu + "VESK.desktop").permissions());
    EXPECT_EQ(fs::perms(0644), fs::status(menu + "VESK Website.desktop").permissions());
}

// Without an uninstall key nothing can be registered: the installation fails before it writes
// anything.
TEST_F(Registration, EmptyUninstallKeyFailsBeforeAnythingIsWritten)
{
    m_config.SetValue(u"Installer", u"UninstallKey", u"");
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeTask();
    int32_t result = 0;
    const std::vector<std::string> lines = Install(*task, 1, &result);
    EXPECT_EQ(5162, result);
    EXPECT_TRUE(Contains(lines, "error 0 5162 0")) << testing::PrintToString(lines);
    EXPECT_FALSE(Contains(lines, "INF Creating install directory: " + (m_root / "games/a/b/Title")));
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

// A menu folder that cannot be made fails the installation (5166) and rolls it back.
TEST_F(Registration, MenuFolderThatCannotBeMadeRollsBack)
{
    m_root.Write("home/.local/share/applications", "a file where the folder goes");
    const Snapshot before = TakeSnapshot(m_root.Path());
    auto task = MakeTask();
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_TRUE(Contains(lines, "error 0 5166 " + std::to_string(ENOTDIR))) << testing::PrintToString(lines);
    EXPECT_EQ("finish 2", lines.back());
    EXPECT_EQ(std::vector<std::string>(), Differences(before, TakeSnapshot(m_root.Path())));
}

// The install folder lets the installing user, and no one else, change the game's files.
TEST_F(Registration, InstallFolderRuleGrantsTheInstallingUser)
{
    auto task = MakeTask();
    ASSERT_EQ("finish 1", Install(*task, 1).back());
    const std::string folder = m_root / "games/a/b/Title";
    acl_t acl = ::acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT);
    ASSERT_NE(nullptr, acl);
    if (::acl_entries(acl) == 0) {
        ::acl_free(acl);
        GTEST_SKIP() << "the temporary folder's file system keeps no access rules";
    }
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string rules = text;
    ::acl_free(text);
    ::acl_free(acl);
    // One named entry, the installing user's; the others' rights stay as the mode gave them.
    std::vector<std::string> named;
    std::stringstream entries(rules);
    for (std::string entry; std::getline(entries, entry, ',');) {
        if (entry.size() > 2 && entry[1] == ':' && entry[2] != ':' && entry[0] != 'm' && entry[0] != 'o') {
            named.push_back(entry);
        }
    }
    EXPECT_EQ(std::vector<std::string>{"u:" + std::to_string(task->GetUser().uid) + ":rwx"}, named) << rules;
    EXPECT_EQ(std::string::npos, rules.find("o::rwx")) << rules;
}

}  // namespace
}  // namespace ZEL::test
