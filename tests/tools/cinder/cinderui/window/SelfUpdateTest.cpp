// The launcher's self-update against the loopback server: the version text and its outcome, the
// comparison with the own build version and its boxes, and the hand-over to a stand-in updater,
// directly or through a stand-in elevation helper when the updater may not be written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatcherTask.h"
#include "cinder/net/SettingsPaths.h"
#include "support/ChildProcess.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

// A version-list run that ends at once: the flow after the check got that far.
class EmptyRun : public PatcherTask {
protected:
    void run() override {}
};

class SelfUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector*) {
            ++m_versionRuns;
            return new EmptyRun();
        });
        m_root.Write("index.html", "");
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.title.toStdString() + "|" + box.text.toStdString());
            return m_answer;
        });
        // Stand-ins: the updater writes its arguments; the elevation helper notes its call and
        // runs the program it was given.
        m_updater = m_folder.Write("install/updraft", "#!/bin/sh\nprintf '%s' \"$*\" > \"$0.args\"\n");
        m_helper = m_folder.Write("helper", "#!/bin/sh\nprintf '%s' \"$*\" > \"$0.args\"\nexec \"$@\"\n");
        for (const std::string& script : {m_updater, m_helper})
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "us");
    }
    void TearDown() override
    {
        SetMessageBoxScript(nullptr);
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
    }

    std::unique_ptr<VeskPatchUI> MakeWindow()
    {
        SetSettingsDirectoryName(QStringLiteral("VESK"));  // where every launcher starts
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(test::kDepotsDocument);
        window->SetSelfUpdateExe(m_updater);
        EXPECT_TRUE(window->Start());  // no version address yet: no check at start
        // In the settings of the depot's folder, where the launcher now reads them.
        QSettings(PatcherConfigPath(), QSettings::IniFormat)
            .setValue("Patcher/ElevationHelper", QString::fromStdString(m_helper));
        return window;
    }
    // Runs the check of `url` to its end: the text and outcome the window received.
    std::pair<std::string, int> Check(VeskPatchUI& window, const std::string& url)
    {
        window.SetPatcherVersionUrl(url);
        QSignalSpy spy(&window, &VeskPatchUI::signal_selfVersion);
        EXPECT_TRUE(window.StartSelfVersionCheck());
        EXPECT_TRUE(spy.wait(60000));
        QCoreApplication::processEvents();  // the queued slot
        if (spy.isEmpty())
            return {"", 0};
        return {spy[0][0].toString().toStdString(), spy[0][1].toInt()};
    }
    static std::string Read(const std::string& path)
    {
        return std::filesystem::exists(path) ? test::TempFolder::Read(path) : std::string("(none)");
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_folder;
    test::TempFolder m_root;
    test::TestServer m_server{m_root.Path().string()};
    std::string m_updater;
    std::string m_helper;
    std::vector<std::string> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    int m_versionRuns = 0;
};

TEST_F(SelfUpdateTest, TheServersVersionDecides)
{
    const std::string own = GetBuildVersionString().toStdString();
    const std::string unreachable =
        "Error!|Unable to connect with the patch server, please try again later. (Error #1021)";
    const std::string invalid =
        "Error!|Invalid version string received from the patch server, please try again later. (Error #1021)";
    const std::string update = "Update Required|VeskPatch needs updating. Update now?";
    const struct {
        const char* name;
        std::string rule;  // of /version.txt; empty: a port nobody listens on
        QMessageBox::StandardButton answer;
        int outcome;
        std::string text;
        std::vector<std::string> boxes;
        bool closed;
        std::string updaterArguments;
    } rows[] = {
        {"equal", R"({"body": ")" + own + R"("})", QMessageBox::Ok, 1, own, {}, false, "(none)"},
        {"blanks",
         R"({"body": "  )" + own + R"( \r\n"})",
         QMessageBox::Ok,
         1,
         "  " + own + " \r\n",
         {},
         false,
         "(none)"},
        {"empty", R"({"body": ""})", QMessageBox::Ok, 1, "", {unreachable}, false, "(none)"},
        {"no server", "", QMessageBox::Ok, 2, "", {unreachable}, false, "(none)"},
        {"two letters",
         R"({"body": "stable-1-2-ab-33"})",
         QMessageBox::Ok,
         1,
         "stable-1-2-ab-33",
         {invalid},
         false,
         "(none)"},
        {"forbidden", R"({"status": 403, "body": "denied"})", QMessageBox::Ok, 3, "denied", {invalid}, false, "(none)"},
        {"not found", R"({"status": 404, "body": "gone"})", QMessageBox::Ok, 2, "gone", {invalid}, false, "(none)"},
        {"newer, quit",
         R"({"body": "stable-1-2-a-33\n"})",
         QMessageBox::Cancel,
         1,
         "stable-1-2-a-33\n",
         {update},
         true,
         "(none)"},
        {"newer, update",
         R"({"body": "stable-1-2-a-33"})",
         QMessageBox::Ok,
         1,
         "stable-1-2-a-33",
         {update},
         true,
         "stable-1-2-a-33"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(m_updater + ".args");
        m_boxes.clear();
        m_versionRuns = 0;
        m_answer = row.answer;
        m_server.Clear();
        std::string url = "http://127.0.0.1:" + std::to_string(test::TestServer::ClosedPort()) + "/version.txt";
        if (!row.rule.empty()) {
            m_server.SetRule("/version.txt", row.rule);
            url = m_server.HttpUrl("/version.txt");
        }
        auto window = MakeWindow();
        window->show();
        const auto [text, outcome] = Check(*window, url);
        EXPECT_EQ(row.outcome, outcome);
        EXPECT_EQ(row.text, text);
        EXPECT_EQ(row.boxes, m_boxes);
        EXPECT_EQ(row.closed, !window->isVisible());
        // Unless the launcher closes, the version list follows (the depot needs no direct sign-in).
        EXPECT_EQ(row.closed ? 0 : 1, m_versionRuns);
        // The updater is started detached: its note comes when it has run.
        if (row.updaterArguments != "(none)")
            EXPECT_TRUE(QTest::qWaitFor([&] { return Read(m_updater + ".args") == row.updaterArguments; }, 30000));
        else
            EXPECT_EQ("(none)", Read(m_updater + ".args"));
        EXPECT_EQ("(none)", Read(m_helper + ".args"));  // a writable updater needs no elevation
    }
}

TEST_F(SelfUpdateTest, NoCheckWithoutAddressForALocalBuildOrWithNoUpdate)
{
    auto window = MakeWindow();
    window->SetPatcherVersionUrl("");
    EXPECT_FALSE(window->StartSelfVersionCheck());
    window->SetPatcherVersionUrl(m_server.HttpUrl("/version.txt"));
    window->SetNoUpdate(true);
    EXPECT_FALSE(window->StartSelfVersionCheck());
    EXPECT_TRUE(m_server.Requests().empty());
    // The changelist of this build is not "local": without -noupdate the check runs.
    ASSERT_NE("local", GetBuildChangelist().toStdString());
}

// An updater this user may not write (read-only for others, immutable for the superuser) is
// started through the elevation helper; one that does not start is reported.
TEST_F(SelfUpdateTest, AnUnwritableUpdaterStartsThroughTheElevationHelper)
{
    std::filesystem::permissions(m_updater, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    bool immutable = false;
    if (VeskPatchUI::NeedsElevation(m_updater.c_str(), m_folder.Path().c_str()) == false) {
        immutable = test::RunProgram({"/usr/bin/chattr", "+i", m_updater}, 30).exitCode == 0;
        if (!immutable || !VeskPatchUI::NeedsElevation(m_updater.c_str(), m_folder.Path().c_str()))
            GTEST_SKIP() << "no way to make a file unwritable for this user here";
    }
    auto window = MakeWindow();
    EXPECT_TRUE(window->StartSelfUpdater("stable-1-2-a-33"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Read(m_updater + ".args") != "(none)"; }, 30000));
    if (immutable)
        (void)test::RunProgram({"/usr/bin/chattr", "-i", m_updater}, 30);
    EXPECT_EQ(m_updater + " stable-1-2-a-33", Read(m_helper + ".args"));
    EXPECT_EQ("stable-1-2-a-33", Read(m_updater + ".args"));
    EXPECT_TRUE(m_boxes.empty());

    window->SetSelfUpdateExe((m_folder.Path() / "missing").string());
    EXPECT_FALSE(window->StartSelfUpdater("stable-1-2-a-33"));
    EXPECT_EQ(std::vector<std::string>{"Self Update Failed|VeskPatch updater '" +
                                       (m_folder.Path() / "missing").string() + "' has failed to launch"},
              m_boxes);
}

}  // namespace
}  // namespace ZEL
