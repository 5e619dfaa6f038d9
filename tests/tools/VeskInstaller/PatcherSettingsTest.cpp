// The completion phase's first and last steps for real: the launcher's "veskpatch.cfg" as Qt's
// INI settings read it, the region from the time zone, and the redistributables started through
// the elevated start (a stand-in program that records its arguments, a helper that refuses, a
// cancel while one runs, programs that are refused).
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>

#include <filesystem>

#include "tools/VeskInstaller/InstallMachineFixture.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

class PatcherSettings : public InstallMachineFixture {
protected:
    std::string SettingsFile() const { return Home() + "/.config/VESK/veskpatch.cfg"; }

    // Every key of the file as "group/key=value", as the launcher's settings object reads it.
    std::vector<std::string> ReadBack() const
    {
        QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        std::vector<std::string> values;
        for (const QString& key : settings.allKeys()) {
            values.push_back((key + "=" + settings.value(key).toStringList().join("|")).toStdString());
        }
        return values;
    }
};

TEST_F(PatcherSettings, WrittenKeysByMode)
{
    struct Row {
        uint32_t mode;
        bool forceRecovery;
    };
    for (const Row& row : {Row{1, false}, Row{2, true}, Row{3, true}, Row{4, false}, Row{5, false}}) {
        fs::remove_all(Home() + "/.config/VESK");
        auto task = MakeTask();
        task->SetIdentifiers(u"aff-7", u"");
        ASSERT_EQ("finish 1", InstallAgain(*task, row.mode).back());
        std::vector<std::string> expected = {"Patcher/AffiliateId=aff-7", "Patcher/Language=English",
                                             "Patcher/Region=europe"};
        if (row.forceRecovery) {
            expected.insert(expected.begin() + 1, "Patcher/ForceRecovery=True");
        }
        EXPECT_EQ(expected, ReadBack()) << row.mode;
        EXPECT_NE(std::string::npos, TempFolder::Read(SettingsFile()).find("[Patcher]")) << row.mode;
    }
}

// Other groups and keys of an existing file keep their values, whatever their quoting; Language
// and Region are replaced; a ForceRecovery that is there stays in an upgrade.
TEST_F(PatcherSettings, ExistingFileKeepsItsOtherValues)
{
    m_root.Write("home/.config/VESK/veskpatch.cfg",
                 "[General]\n"
                 "InstallPath=\"C:\\\\Games\\\\VESK\\\\\"\n"
                 "Servers=alpha, beta, \"gamma, delta\"\n"
                 "Title=\"quoted \\\"text\\\"\"\n"
                 "Trailing=ends with a backslash\\\\\n"
                 "\n[Patcher]\nLanguage=German\nRegion=us\nForceRecovery=True\nDepot=live\n"
                 "\n[Window]\nGeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n");
    const std::vector<std::string> before = ReadBack();
    auto task = MakeTask();
    ASSERT_EQ("finish 1", Install(*task, 4).back());
    std::vector<std::string> expected = before;
    for (std::string& value : expected) {
        if (value == "Patcher/Language=German") {
            value = "Patcher/Language=English";
        } else if (value == "Patcher/Region=us") {
            value = "Patcher/Region=europe";
        }
    }
    EXPECT_EQ(expected, ReadBack());
    EXPECT_NE(before, expected);
    EXPECT_TRUE(Contains(before, "InstallPath=C:\\Games\\VESK\\")) << testing::PrintToString(before);
    EXPECT_TRUE(Contains(before, "Servers=alpha|beta|gamma, delta")) << testing::PrintToString(before);
}

// A settings folder that cannot be made is reported (5160) but the installation commits.
TEST_F(PatcherSettings, FolderThatCannotBeMadeDoesNotStopTheInstallation)
{
    m_root.Write("home/.config/VESK", "a file where the folder goes");
    auto task = MakeTask();
    int32_t result = -1;
    const std::vector<std::string> lines = Install(*task, 1, &result);
    EXPECT_TRUE(Contains(lines, "error 0 5160 " + std::to_string(ENOTDIR))) << testing::PrintToString(lines);
    EXPECT_EQ("finish 1", lines.back());
    EXPECT_EQ(0, result);
}

// "europe" from UTC-2 to UTC+7 in whole hours toward zero, "us" elsewhere; a POSIX TZ string
// counts hours west.
TEST(PatcherRegion, FromTheStandardTimeZone)
{
    struct Row {
        const char* tz;
        const char* region;
    };
    ScopedVariables variables;
    for (const Row& row :
         {Row{"UTC-8", "us"}, Row{"<-03>3", "us"}, Row{"<+0530>-5:30", "europe"}, Row{"<-02>2", "europe"},
          Row{"<-0230>2:30", "europe"}, Row{"UTC", "europe"}, Row{"<+0745>-7:45", "europe"},
          Row{"CET-1CEST,M3.5.0,M10.5.0/3", "europe"}, Row{"EST5EDT,M3.2.0,M11.1.0", "us"}}) {
        variables.Set("TZ", row.tz);
        EXPECT_EQ(row.region, VeskInstallTask::GetRegionFromTimeZone()) << row.tz;
    }
}

class Redistributables : public InstallMachineFixture {
protected:
    // An executable script below the installer's folder.
    std::string Script(const std::string& name, const std::string& body, fs::perms mode = fs::perms(0755))
    {
        const std::string path = m_root.Write("installer/" + name, "#!/bin/sh\n" + body);
        fs::permissions(path, mode);
        return path;
    }
    // A stand-in package: writes its arguments, one a line, beside itself and exits with `code`.
    std::string Package(const std::string& name, int code)
    {
        return Script(name,
                      "for a in \"$@\"; do echo \"[$a]\"; done > \"$0.args\"\nexit " + std::to_string(code) + "\n");
    }
};

TEST_F(Redistributables, RunWithTheirArgumentsAndLogTheirResult)
{
    Package("redist/vc.sh", 0);
    Package("redist/dx.sh", 3);
    m_config.SetValue(u"Installer", u"VCRedist", u"redist\\vc.sh");
    m_config.SetValue(u"Installer", u"VCRedistArgs", u"/q \"C:\\Program Files\\\\\" a\\\"b");
    m_config.SetValue(u"Installer", u"DXRedist", u"redist/dx.sh");
    m_config.SetValue(u"Installer", u"DXRedistArgs", u"$(touch x); `y`");
    auto task = MakeTask();
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_EQ("[/q]\n[C:\\Program Files\\]\n[a\"b]\n", TempFolder::Read(m_root / "installer/redist/vc.sh.args"));
    EXPECT_EQ("[$(touch]\n[x);]\n[`y`]\n", TempFolder::Read(m_root / "installer/redist/dx.sh.args"));
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_EQ((std::vector<std::string>{
                  "INF Installing Visual C++ redist: redist\\vc.sh /q \"C:\\Program Files\\\\\" a\\\"b",
                  "status Installing Visual C++ Redistributable...",
                  "INF Redist installation finished with result 0.",
                  "INF Installing DirectX redist: redist/dx.sh $(touch x); `y`",
                  "status Installing DirectX Redistributable...",
                  "INF Redist installation finished with result 3.",
                  "finish 1",
              }),
              tail)
        << testing::PrintToString(lines);
}

// A helper that the player refuses leaves a warning; the installation stays committed.
TEST_F(Redistributables, RefusedElevationIsAWarning)
{
    Package("vc.sh", 0);
    const std::string helper = Script("helper/refuse.sh", "exit 126\n");
    m_config.SetValue(u"Installer", u"VCRedist", u"vc.sh");
    m_config.SetValue(u"Installer", u"ElevationHelper", ToWide(helper));
    auto task = MakeTask();
    const std::vector<std::string> lines = Install(*task, 1);
    EXPECT_TRUE(Contains(lines, "WRN Redist installation failed. The elevation was declined."))
        << testing::PrintToString(lines);
    EXPECT_FALSE(fs::exists(m_root / "installer/vc.sh.args"));
    EXPECT_EQ("finish 1", lines.back());
}

// A cancel while a package runs ends the wait; the package goes on and its result is not read.
TEST_F(Redistributables, CancelDuringTheWaitStopsWaiting)
{
    const std::string started = m_root / "started";
    const std::string release = m_root / "release";
    // The package lets go of the test's output at once and ends as soon as it is released or its
    // folder is gone: a package still running after the test would hold the runner's pipe open.
    Script("long.sh", "exec >/dev/null 2>&1\ntouch \"" + started + "\"\nfor i in $(seq 600); do [ -e \"" + release +
                          "\" ] && exit 5; [ -e \"" + started + "\" ] || exit 7; sleep 0.1; done\nexit 6\n");
    m_config.SetValue(u"Installer", u"VCRedist", u"long.sh");
    auto task = MakeTask();
    UseTask(*task);
    std::thread copy([&] { task->Run(); });
    ASSERT_TRUE(m_window.WaitForCopy(30.0));
    ASSERT_TRUE(m_window.Send(StandInWindow::OptionsRecord(InstallFolder(), 1)));
    std::vector<std::string> lines;
    bool cancelled = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((lines.empty() || lines.back().rfind("finish", 0) != 0) && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : Describe(m_window.CollectUntilFinished(0.2))) {
            lines.push_back(line);
        }
        if (!cancelled && fs::exists(started)) {
            ASSERT_TRUE(m_window.Send(StandInWindow::CancelRecord()));
            cancelled = true;
        }
    }
    m_window.Channel().MarkClosed();
    copy.join();
    TempFolder::Read(release);
    m_root.Write("release", "");
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(Contains(lines, "INF Processing cancellation request.")) << testing::PrintToString(lines);
    EXPECT_EQ("finish 1", lines.back());
    for (const std::string& line : lines) {
        EXPECT_EQ(std::string::npos, line.find("finished with result")) << line;
    }
}

// Only a program inside the installer's folder that nobody else can change is started.
TEST_F(Redistributables, ProgramsOutsideOrWritableAreRefused)
{
    Package("ok.sh", 0);
    Package("open.sh", 0);
    fs::permissions(m_root / "installer/open.sh", fs::perms(0777));
    Package("shared/p.sh", 0);
    fs::permissions(m_root / "installer/shared", fs::perms(0775));
    Package("../outside.sh", 0);
    fs::create_symlink(m_root / "outside.sh", m_root / "installer/link.sh");
    struct Row {
        const char16_t* program;
        const char* problem;
    };
    for (const Row& row :
         {Row{u"/bin/true", "it is not a relative path"}, Row{u"../outside.sh", "it leaves the installer's folder"},
          Row{u"shared\\..\\..\\outside.sh", "it leaves the installer's folder"},
          Row{u"link.sh", "it leaves the installer's folder"},
          Row{u"open.sh", "is not a file that only its owner can change"},
          Row{u"shared/p.sh", "is not a file that only its owner can change"},
          Row{u"missing.sh", "it cannot be found"}}) {
        m_config.SetValue(u"Installer", u"VCRedist", row.program);
        auto task = MakeTask();
        const std::vector<std::string> lines = InstallAgain(*task, 4);
        const std::string prefix =
            "WRN Redist installation failed. " + ToUtf8(std::u16string(row.program)) + " is refused: ";
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        ASSERT_NE(lines.end(), line) << testing::PrintToString(lines);
        EXPECT_NE(std::string::npos, line->find(row.problem)) << *line;
        EXPECT_EQ("finish 1", lines.back());
    }
    EXPECT_FALSE(fs::exists(m_root / "outside.sh.args"));
    EXPECT_FALSE(fs::exists(m_root / "installer/open.sh.args"));
    EXPECT_FALSE(fs::exists(m_root / "installer/shared/p.sh.args"));
}

}  // namespace
}  // namespace ZEL::test
