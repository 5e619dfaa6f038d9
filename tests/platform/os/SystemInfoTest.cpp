// The user's language from the locale variables, the system version and the per-user folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/SystemInfo.h"
#include "os/UserFolders.h"

namespace ZEL::os {
namespace {

struct LocaleRow {
    const char* name;
    uint16_t langId;
};

std::ostream& operator<<(std::ostream& out, const LocaleRow& row)
{
    return out << '"' << row.name << '"';
}

class LocaleNames : public testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleNames, GiveTheirLangId)
{
    EXPECT_EQ(GetParam().langId, LangIdFromLocaleName(GetParam().name)) << GetParam().name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, LocaleNames, testing::Values(
    LocaleRow{"de_DE.UTF-8", 0x0407},
    LocaleRow{"de_AT", 0x0407},
    LocaleRow{"fr@euro", 0x040c},
    LocaleRow{"en_GB.UTF-8", 0x0409},
    LocaleRow{"ko_KR.UTF-8", 0x0412},
    LocaleRow{"ru_RU", 0x0419},
    LocaleRow{"zh_TW.UTF-8", 0x0404},
    LocaleRow{"zh_CN.GB2312", 0x0804},
    LocaleRow{"zh_HK", 0x0c04},
    LocaleRow{"zh", 0x0804},
    LocaleRow{"C", 0x0409},
    LocaleRow{"C.UTF-8", 0x0409},
    LocaleRow{"POSIX", 0x0409},
    LocaleRow{"", 0x0409},
    LocaleRow{"xx_YY", 0x0400},
    LocaleRow{"de-DE", 0x0400}));
// clang-format on

// Sets or unsets the variables for one test and puts them back afterwards.
class ScopedVariables {
public:
    explicit ScopedVariables(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value != nullptr) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    ~ScopedVariables()
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(UserLanguage, FirstSetVariableOfLcAllLcMessagesLang)
{
    {
        ScopedVariables v({{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}});
        EXPECT_EQ(0x0407, GetUserDefaultUILanguage());
    }
    {
        ScopedVariables v({{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "ko_KR"}});
        EXPECT_EQ(0x040c, GetUserDefaultUILanguage());
    }
    {
        ScopedVariables v({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", "zh_TW.UTF-8"}});
        EXPECT_EQ(0x0404, GetUserDefaultUILanguage());
    }
    {
        ScopedVariables v({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}});
        EXPECT_EQ(0x0409, GetUserDefaultUILanguage());
    }
}

TEST(SystemVersion, MajorAndMinorOfTheKernelRelease)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    ASSERT_TRUE(GetSystemVersion(major, minor));
    EXPECT_GE(major, 3u);
    EXPECT_EQ(::geteuid() == 0, IsUserAnAdmin());
}

TEST(SystemVersion, ReleaseNamesAndProcessor)
{
    SystemRelease release;
    ASSERT_TRUE(GetSystemRelease(release));
    EXPECT_EQ("Linux", release.systemName);
    uint32_t major = 0;
    uint32_t minor = 0;
    ASSERT_TRUE(GetSystemVersion(major, minor));
    EXPECT_EQ(0u, release.release.rfind(std::to_string(major) + "." + std::to_string(minor), 0)) << release.release;
    EXPECT_FALSE(release.version.empty());
    EXPECT_FALSE(release.machine.empty());

    const ProcessorInfo processor = GetProcessorInfo();
    EXPECT_EQ(static_cast<uint32_t>(::sysconf(_SC_NPROCESSORS_ONLN)), processor.count);
#if defined(__x86_64__)
    // "GenuineIntel", "AuthenticAMD", ...: twelve letters in three words.
    std::string vendor(reinterpret_cast<const char*>(processor.vendor), sizeof(processor.vendor));
    EXPECT_EQ(12u, vendor.size());
    EXPECT_NE(std::string::npos, vendor.find_first_not_of('\0'));
    EXPECT_NE(0u, processor.versionInformation);
    EXPECT_NE(0u, processor.featureInformation & 1);  // every x86-64 processor has an FPU
#endif
}

TEST(UserFolders, VariableWhenAbsoluteElseBelowHome)
{
    {
        ScopedVariables v(
            {{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "/data/config/"}, {"XDG_STATE_HOME", "/data/state"}});
        EXPECT_EQ("/data/config", GetRoamingAppDataFolder());
        EXPECT_EQ("/data/state", GetStateFolder());
    }
    {
        ScopedVariables v({{"HOME", "/home/player"}, {"XDG_CONFIG_HOME", "relative/config"}, {"XDG_STATE_HOME", ""}});
        EXPECT_EQ("/home/player/.config", GetRoamingAppDataFolder());
        EXPECT_EQ("/home/player/.local/state", GetStateFolder());
    }
    {
        // Without HOME the account's own home folder counts.
        ScopedVariables v({{"HOME", nullptr}, {"XDG_CONFIG_HOME", nullptr}});
        const std::string folder = GetRoamingAppDataFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ('/', folder[0]);
        EXPECT_NE(std::string::npos, folder.find("/.config"));
    }
}

// The standard bias counts minutes west of UTC; a POSIX TZ string counts hours west too, so
// "UTC-8" is UTC+8 (bias -480). Daylight saving time is not part of it.
TEST(TimeZone, StandardBiasFromTheTzString)
{
    struct Row {
        const char* tz;
        int32_t bias;
    };
    for (const Row& row : {Row{"UTC", 0}, Row{"UTC-8", -480}, Row{"<-03>3", 180}, Row{"<+0530>-5:30", -330},
                           Row{"CET-1CEST,M3.5.0,M10.5.0/3", -60}, Row{"EST5EDT,M3.2.0,M11.1.0", 300}}) {
        ScopedVariables v({{"TZ", row.tz}});
        EXPECT_EQ(row.bias, GetStandardTimeZoneBias()) << row.tz;
    }
    ScopedVariables restore({{"TZ", nullptr}});
    GetStandardTimeZoneBias();
}

// XDG_DESKTOP_DIR of a user-dirs.dirs file: "$HOME/..." or an absolute path, in double quotes;
// anything else is ignored and a later line wins.
TEST(UserFolders, DesktopFromUserDirs)
{
    struct Row {
        const char* text;
        const char* folder;
    };
    for (const Row& row : {
             Row{"# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/p/Schreibtisch"},
             Row{"XDG_DESKTOP_DIR=\"/srv/desk/\"\r\n", "/srv/desk"},
             Row{"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/p"},
             Row{"XDG_DESKTOP_DIR=\"$HOME/My\\\"Desk\"\n", "/home/p/My\"Desk"},
             Row{"XDG_DESKTOP_DIR=\"relative\"\n", ""},
             Row{"XDG_DESKTOP_DIR=$HOME/Desktop\n", ""},
             Row{"XDG_DESKTOP_DIR=\"$HOMEX/a\"\n", ""},
             Row{"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
             Row{"XDG_DESKTOP_DIR=\"$HOME/A\"\n  XDG_DESKTOP_DIR=\"$HOME/B\"", "/home/p/B"},
         }) {
        EXPECT_EQ(row.folder, DesktopFolderFromUserDirs(row.text, "/home/p")) << row.text;
    }
}

// A program of the user's own takes the XDG variables; the desktop falls back on user-dirs.dirs,
// then on "<home>/Desktop".
TEST(UserFolders, OwnAccountFoldersFollowTheVariables)
{
    char folder[] = "/tmp/zel-userdirs-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string home = folder;
    ScopedVariables v({{"HOME", folder},
                       {"PKEXEC_UID", nullptr},
                       {"XDG_CONFIG_HOME", nullptr},
                       {"XDG_DATA_HOME", "/data/share"},
                       {"XDG_DESKTOP_DIR", nullptr}});
    const UserAccount self = GetInvokingUser();
    EXPECT_TRUE(self.isProcessUser);
    EXPECT_EQ(::geteuid(), self.uid);
    EXPECT_EQ(home + "/.config", GetConfigFolder(self));
    EXPECT_EQ("/data/share/applications", GetProgramsFolder(self));
    EXPECT_EQ(home + "/Desktop", GetDesktopFolder(self));
    ::mkdir((home + "/.config").c_str(), 0700);
    {
        std::ofstream dirs(home + "/.config/user-dirs.dirs");
        dirs << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
    }
    EXPECT_EQ(home + "/Bureau", GetDesktopFolder(self));
    ::setenv("XDG_DESKTOP_DIR", "/desk", 1);
    EXPECT_EQ("/desk", GetDesktopFolder(self));
    std::filesystem::remove_all(home);
}

// A program running as root for the user named by PKEXEC_UID works in that user's folders
// under the home of the password database; the environment (root's) does not count.
TEST(UserFolders, InvokingUserOfAnElevatedProgram)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only a program running as root works for another user";
    }
    const struct passwd* entry = ::getpwnam("nobody");
    if (entry == nullptr) {
        GTEST_SKIP() << "no account \"nobody\"";
    }
    const std::string uid = std::to_string(entry->pw_uid);
    const std::string home = entry->pw_dir;
    ScopedVariables v(
        {{"PKEXEC_UID", uid.c_str()}, {"XDG_CONFIG_HOME", "/root/.config"}, {"XDG_DESKTOP_DIR", "/root/Desktop"}});
    const UserAccount user = GetInvokingUser();
    EXPECT_FALSE(user.isProcessUser);
    EXPECT_EQ(entry->pw_uid, user.uid);
    EXPECT_EQ(entry->pw_gid, user.gid);
    EXPECT_EQ("nobody", user.name);
    EXPECT_EQ(home + "/.config", GetConfigFolder(user));
    EXPECT_EQ(home + "/.local/share/applications", GetProgramsFolder(user));
    EXPECT_EQ(home + "/Desktop", GetDesktopFolder(user));
    for (const char* invalid : {"0", "", "12x", "99999999999", "-5"}) {
        ::setenv("PKEXEC_UID", invalid, 1);
        EXPECT_TRUE(GetInvokingUser().isProcessUser) << invalid;
        EXPECT_EQ(0u, GetInvokingUser().uid) << invalid;
    }
}

// The user's name on this machine: the machine id, "-", the real user id.
TEST(UserAccountId, MachineIdAndUserId)
{
    std::string machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        if (std::getline(file, machine) && !machine.empty())
            break;
        machine.clear();
    }
    if (machine.empty()) {
        EXPECT_EQ("", GetUserAccountId());
        return;
    }
    EXPECT_EQ(machine + "-" + std::to_string(::getuid()), GetUserAccountId());
}

}  // namespace
}  // namespace ZEL::os
