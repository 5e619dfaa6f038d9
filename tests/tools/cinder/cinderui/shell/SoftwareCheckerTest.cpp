/*
 * Tests SoftwareChecker's graphics runtime setup against a local HTTPS test server that serves a
 * shell script as the setup, with LauncherServices pointing the setup URL and SHA-256 at it.
 * Message boxes are captured as "title|text" strings, and each box returns an answer the test
 * chooses. SetUp must run before each test: it points the settings, temporary folder and marker
 * file at per-test folders and saves the current services, which TearDown restores along with the
 * box script. A final test checks that process image names match exactly.
 */
#include "cinder/cinderui/shell/SoftwareChecker.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "ShellTestApplication.h"
#include "cinder/cinderui/shell/BackgroundDownloader.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/ProcessImages.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/net/TrustAnchors.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

using test::TempFolder;

// The stand-in graphics setup: it notes that it ran, in the file the test names.
const std::string kSetup = "#!/bin/sh\necho ran >> \"$ZEL_TEST_SETUP_MARKER\"\n";
// The same behind an interpreter line naming something that cannot be run: starting it directly
// fails with EACCES, through the elevation helper (here sh) it runs.
const std::string kSetupNotRunnable = "#!/dev/null\necho ran >> \"$ZEL_TEST_SETUP_MARKER\"\n";

// Lowercase hex SHA-256 of the bytes, in the form the services value expects.
std::string Sha256Hex(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

class SoftwareCheckerTest : public testing::Test {
protected:
    // The trust anchor is the test server's CA so the HTTPS download verifies, and no_proxy keeps
    // the request local.
    void SetUp() override
    {
        test::ShellApplication();
        SetTrustAnchorFile(test::TestServer::CaFile().c_str());
        m_environment.Set("XDG_CONFIG_HOME", m_config.Path().string());
        m_environment.Set("TMPDIR", m_temp.Path().string());
        m_environment.Set("no_proxy", "*");
        m_environment.Set("ZEL_TEST_SETUP_MARKER", Marker());
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        // ServeSetup replaces the process-wide current services, so the previous ones are kept
        // here for TearDown.
        m_saved = LauncherServices::Current();
        // The script captures this, so TearDown must clear it before the fixture goes away.
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.title.toStdString() + "|" + box.text.toStdString());
            return m_answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxScript(nullptr);
        LauncherServices::SetCurrent(m_saved);
    }

    // The marker lies in the config folder, not the temporary one, so NoTemporaryFolderLeft sees
    // only what the setup download leaves behind.
    std::string Marker() const { return m_config / "marker"; }
    bool SetupRan() const { return std::filesystem::exists(Marker()); }

    // The digest is passed separately from the bytes so that rows can configure a mismatching or
    // empty one.
    void ServeSetup(const std::string& bytes, const std::string& digest)
    {
        m_served.Write("patcher/dxwebsetup.exe", bytes);
        LauncherServices services;
        services.SetValue(LauncherServices::kDirectXSetupUrl, m_server.HttpsUrl("/patcher/dxwebsetup.exe"));
        services.SetValue(LauncherServices::kDirectXSetupSha256, digest);
        LauncherServices::SetCurrent(services);
    }

    // Runs fn on the dialog once it is shown.
    static void OnDownloadDialog(std::function<void(BackgroundDownloader&)> fn)
    {
        // InstallDirectX blocks in the dialog's modal loop, so a parentless timer polls every 10
        // ms for the modal BackgroundDownloader, runs fn once on it and then deletes itself.
        auto* timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, [timer, fn] {
            if (auto* dialog = qobject_cast<BackgroundDownloader*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                fn(*dialog);
            }
        });
        timer->start(10);
    }

    bool NoTemporaryFolderLeft() const { return std::filesystem::is_empty(m_temp.Path()); }

    TempFolder m_config;
    TempFolder m_temp;
    TempFolder m_served;
    // Declared after m_served, which it is built from; member order sets construction order.
    test::TestServer m_server{m_served.Path().string()};
    test::ScopedEnvironment m_environment;
    LauncherServices m_saved;
    std::vector<std::string> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

// After a successful run the parent must be enabled again and no temporary folder may be left.
TEST_F(SoftwareCheckerTest, ACheckedSetupRunsAndIsAwaited)
{
    ServeSetup(kSetup, Sha256Hex(kSetup));
    QWidget parent;
    EXPECT_TRUE(SoftwareChecker::InstallDirectX(&parent));
    EXPECT_TRUE(SetupRan());
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(NoTemporaryFolderLeft());
}

TEST_F(SoftwareCheckerTest, ASetupThatMayNotRunStartsThroughTheElevationHelper)
{
    // A script whose interpreter line names /dev/null cannot be executed directly, so it only runs
    // if the elevation helper from the patcher settings is used.
    ServeSetup(kSetupNotRunnable, Sha256Hex(kSetupNotRunnable));
    {
        // The scope ends the QSettings object so the helper is written out before InstallDirectX
        // reads it.
        QSettings patcher(PatcherConfigPath(), QSettings::IniFormat);
        patcher.setValue(QStringLiteral("Patcher/ElevationHelper"), QStringLiteral("/bin/sh"));
    }
    EXPECT_TRUE(SoftwareChecker::InstallDirectX(nullptr));
    EXPECT_TRUE(SetupRan());
    EXPECT_TRUE(m_boxes.empty());
}

// A 404, a wrong digest and an empty digest must all give the same 4001 box, run nothing and leave
// no temporary folder.
TEST_F(SoftwareCheckerTest, FailuresBeforeTheStartRunNothing)
{
    const struct {
        const char* name;
        bool serve;
        std::string digest;
    } rows[] = {
        {"missing on the server (404)", false, Sha256Hex(kSetup)},
        {"another digest", true, Sha256Hex("something else")},
        {"no digest configured", true, ""},
    };
    for (const auto& row : rows) {
        m_boxes.clear();
        ServeSetup(kSetup, row.digest);
        // Removed after ServeSetup has written it, so the server answers 404.
        if (!row.serve)
            std::filesystem::remove(m_served / "patcher/dxwebsetup.exe");
        EXPECT_FALSE(SoftwareChecker::InstallDirectX(nullptr)) << row.name;
        EXPECT_FALSE(SetupRan()) << row.name;
        EXPECT_EQ(
            std::vector<std::string>{"Download Failed|Unable to download the graphics runtime setup. (Error #4001)"},
            m_boxes)
            << row.name;
        EXPECT_TRUE(NoTemporaryFolderLeft()) << row.name;
    }
}

// With a helper that does not exist, InstallDirectX still returns true, but the setup never runs
// and a 4002 box is shown.
TEST_F(SoftwareCheckerTest, ASetupThatCannotStartIsTold)
{
    ServeSetup(kSetupNotRunnable, Sha256Hex(kSetupNotRunnable));
    {
        QSettings patcher(PatcherConfigPath(), QSettings::IniFormat);
        patcher.setValue(QStringLiteral("Patcher/ElevationHelper"),
                         QString::fromStdString(m_config / "no-such-helper"));
    }
    EXPECT_TRUE(SoftwareChecker::InstallDirectX(nullptr));
    EXPECT_FALSE(SetupRan());
    EXPECT_EQ(std::vector<std::string>{"Setup Failed|The graphics runtime setup failed to start. (Error #4002)"},
              m_boxes);
}

// Half of the setup arrives, then the server stalls: the bar stands at 5000 of 10000; Cancel ends
// the dialog without any box and runs nothing.
TEST_F(SoftwareCheckerTest, CancellingTheDownloadShowsNoBox)
{
    // The setup is padded to 200000 bytes and the server stalls after 100000, so the bar should
    // stop at 100000 / 200000 × 10000 = 5000.
    const std::string setup = kSetup + std::string(200000 - kSetup.size(), '#');
    ServeSetup(setup, Sha256Hex(setup));
    m_server.SetRule("/patcher/dxwebsetup.exe", "{\"stall_after\": 100000, \"stall\": 30}");
    int shownValue = -1;
    OnDownloadDialog([&shownValue](BackgroundDownloader& dialog) {
        auto* poll = new QTimer(&dialog);
        QElapsedTimer clock;
        clock.start();
        // The poll waits for the bar to reach 5000, or 20 seconds of clock time, before recording
        // the value, taking the screenshot and cancelling.
        QObject::connect(poll, &QTimer::timeout, [&dialog, poll, clock, &shownValue] {
            if (dialog.value() < 5000 && clock.elapsed() < 20000)
                return;
            poll->stop();
            shownValue = dialog.value();
            // Widened to at least 360 pixels so the screenshot shows the whole bar.
            dialog.resize(dialog.sizeHint().expandedTo(QSize(360, 0)));
            const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
            std::filesystem::create_directories(folder);
            dialog.grab().save(QString::fromStdString((folder / "download_dialog.png").string()));
            dialog.cancel();
        });
        poll->start(10);
    });
    EXPECT_FALSE(SoftwareChecker::InstallDirectX(nullptr));
    EXPECT_EQ(5000, shownValue);
    EXPECT_FALSE(SetupRan());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SoftwareCheckerTest, CheckAsksWhetherToGoOnWhenSomethingIsMissing)
{
    // The list is comma-separated and tolerates a space after the comma; both libraries load, so
    // nothing is reported.
    LauncherServices services;
    services.SetValue(LauncherServices::kGraphicsLibraries, "libc.so.6, libm.so.6");
    LauncherServices::SetCurrent(services);
    EXPECT_TRUE(SoftwareChecker::HasDirectX9());
    EXPECT_TRUE(SoftwareChecker::HasCRuntime());  // this program's runtime comes from the system
    EXPECT_TRUE(SoftwareChecker::Check(nullptr));
    EXPECT_TRUE(m_boxes.empty());

    // Graphics missing and the setup unavailable: the failure is listed and the player asked.
    services.SetValue(LauncherServices::kGraphicsLibraries, "libc.so.6,libzel-no-such-graphics.so.1");
    // This path is not served, so the setup download fails with a 404.
    services.SetValue(LauncherServices::kDirectXSetupUrl, m_server.HttpsUrl("/patcher/missing.exe"));
    LauncherServices::SetCurrent(services);
    EXPECT_FALSE(SoftwareChecker::HasDirectX9());
    // For each answer, three boxes come in order (missing, download failed, continue?), and Check
    // returns true only when the answer is Yes.
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
        m_boxes.clear();
        m_answer = answer;
        EXPECT_EQ(answer == QMessageBox::Yes, SoftwareChecker::Check(nullptr));
        ASSERT_EQ(3u, m_boxes.size());
        EXPECT_EQ(
            "Graphics runtime missing!|The graphics libraries the game needs could not be loaded. The graphics "
            "runtime setup will now be downloaded and run.",
            m_boxes[0]);
        EXPECT_EQ("Download Failed|Unable to download the graphics runtime setup. (Error #4001)", m_boxes[1]);
        EXPECT_EQ("Missing Software!|The graphics runtime setup failed to install\nDo you wish to continue?",
                  m_boxes[2]);
    }
}

// Image names are exact file names: a program named with capitals is found under that name only.
TEST(ProcessImages, NamesAreExact)
{
    // A copy of sleep renamed with capitals gives a child whose image name is known.
    TempFolder folder;
    const std::string program = folder / "VeskChild";
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcess(program, {program, "60"}, pid));
    EXPECT_EQ("VeskChild", ProcessImageName(pid).toStdString());
    EXPECT_TRUE(IsProcessRunning(QStringLiteral("VeskChild"), 0));
    // The second argument excludes that process id, so the only match is skipped.
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("VeskChild"), pid));  // the one skipped
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("veskchild"), 0));
    EXPECT_FALSE(IsProcessNotRunning(QStringLiteral("VeskChild")));
    // Ending the child makes IsProcessNotRunning true; process id 0 has no image name.
    test::WaitForExit(pid, 0);
    EXPECT_TRUE(IsProcessNotRunning(QStringLiteral("VeskChild")));
    EXPECT_EQ("", ProcessImageName(0).toStdString());
}

}  // namespace
}  // namespace ZEL
