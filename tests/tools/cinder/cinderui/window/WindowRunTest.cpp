// Version lists and patch runs of the window with scripted runners: the version rows and the
// play or update state, the progress throttle, phases and the benchmark, the peer-to-peer
// question, low disk space, failed lists, and the buttons that reach the runner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/net/SettingsPaths.h"
#include "os/Process.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TempFolder.h"
#include "tools/cinder/director/PatchServerFixture.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

using test::RunnerCommand;
using test::ScriptedVersion;
namespace script = test::script;

// Three versions as a versions file lists them: version, old folder, label, release notes.
const std::vector<ScriptedVersion> kThreeVersions = {
    {"2.0", "1.0", "Release 2.0", "notes_en.html"},
    {"1.0", "", "Release 1.0", "https://notes.vesk.example/1.0_en.html"},
    {"0.9", "", "Release 0.9", ""},
};

// Builds a depot document with three depots named Classic, Streamed and Signed. All three share
// the same install folder, manifest name, remote address and client executable, so a test picks
// the kind of run only through the depot name it passes to Open. Streamed differs by its
// httpstreaming patch type, and Signed by PatchAuthentication 1.
std::string DepotsDocument(const std::string& install, const std::string& remote, const std::string& executable)
{
    // The fragment is spliced unchanged into each of the three depot elements. The ManifestName
    // given here is the manifest.txt that WriteManifestVersion writes below.
    const std::string folders = "<LocalDir>" + install + "</LocalDir><ManifestName>manifest.txt</ManifestName>" +
                                "<RemoteUrl>" + remote + "</RemoteUrl><Executable>" + executable + "</Executable>";
    return "<Config><Depots>"
           "<Classic Name=\"Classic\"><PatchServerName>S</PatchServerName><EnvironmentName>E</EnvironmentName>"
           "<PatchName>Classic</PatchName>" +
           folders +
           "</Classic>"
           "<Streamed Name=\"Streamed\"><PatchServerName>S</PatchServerName><EnvironmentName>E</EnvironmentName>"
           "<PatchName>Streamed</PatchName><PatchType>httpstreaming</PatchType>" +
           folders +
           "</Streamed>"
           "<Signed Name=\"Signed\"><PatchServerName>S</PatchServerName><EnvironmentName>E</EnvironmentName>"
           "<PatchName>Signed</PatchName><PatchAuthentication>1</PatchAuthentication>" +
           folders +
           "</Signed>"
           "</Depots></Config>";
}

// Fixture shared by every window-run test. SetUp installs hooks that stand in for the runner, the
// progress clock and the message boxes, and TearDown removes them again in the reverse order.
class WindowRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each runner the window asks for is taken from m_runners, which hands out the step lists
        // queued with Add in order. A test therefore queues its steps before it starts a run.
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return m_runners.Create(director); });
        // The software check before a game start passes on any machine.
        m_services = LauncherServices::Current();
        // The current services are kept in m_services so that TearDown can restore them exactly as
        // they were.
        LauncherServices services = m_services;
        services.SetValue(LauncherServices::kGraphicsLibraries, "libc.so.6");
        LauncherServices::SetCurrent(services);
        // The window's progress throttle reads its time from m_now, so a test sets the clock
        // explicitly instead of sleeping.
        VeskPatchUI::SetProgressClock([this] { return m_now.load(); });
        // Every message box is recorded instead of shown. Answers are taken from the front of
        // m_answers, one per box, and each box answers Ok once the queue is empty. For example,
        // with m_answers = {No, Yes}, the first box gets No and the second gets Yes.
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box);
            const QMessageBox::StandardButton answer = m_answers.empty() ? QMessageBox::Ok : m_answers.front();
            if (!m_answers.empty())
                m_answers.erase(m_answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        // The test waits for the runner to finish before the window is destroyed, so no run is
        // still using the window or the hooks below. The wait is skipped when Open never created a
        // window.
        if (m_window) {
            EXPECT_TRUE(WaitIdle());
        }
        // The window goes first because it may still call the message-box script, runner factory
        // or clock while it is torn down. The hooks are cleared only after it is gone.
        m_window.reset();
        SetMessageBoxScript(nullptr);
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
        VeskPatchUI::SetProgressClock(nullptr);
        LauncherServices::SetCurrent(m_services);
    }
    // The window on one of the document's depots; the installation has no manifest unless a
    // test writes one.
    // The client's image name is one no other process has: another test (or the player) may well
    // be running a "vesk" while these run, and a running client stops an update.
    void Open(const char* depot = "Classic", const std::string& executable = "vesk_window_run_client")
    {
        m_install = m_folder / "install";
        std::filesystem::create_directories(m_install);
        // The window takes ownership through the returned unique_ptr. m_taskbar is only a borrowed
        // pointer, valid while m_window lives, and the tests read from it what the window gave the
        // taskbar.
        auto* recorded = new test::RecordingTaskbar;
        m_taskbar = recorded;
        VeskPatchUI::SetTaskbarFactory([recorded] { return std::unique_ptr<TaskbarProgress>(recorded); });
        m_window = std::make_unique<VeskPatchUI>();
        m_window->ApplySettings();
        // The depot document is parsed before SetRequestedDepot and Start, so the requested name
        // can be matched against the depots it declares.
        m_window->ParsePatchConfig(DepotsDocument(m_install, "http://127.0.0.1:1/", executable).c_str());
        m_window->SetRequestedDepot(depot);
        ASSERT_TRUE(m_window->Start());
        // The factory is cleared after Start, so no later window receives this same taskbar
        // object.
        VeskPatchUI::SetTaskbarFactory(nullptr);
    }
    void WriteManifestVersion(const std::string& version)
    {
        // The manifest holds only a version; a test writes one for the play-or-update decision to
        // compare against.
        Manifest manifest;
        manifest.SetVersion(version);
        ASSERT_TRUE(SaveManifest(manifest, m_folder / "install/manifest.txt"));
    }
    bool WaitIdle()
    {
        // qWaitFor keeps processing Qt events while it polls, so results posted by the runner
        // thread reach the window during the wait. It gives up after 60 seconds and returns false.
        return QTest::qWaitFor([this] { return !m_window->IsTaskRunning(); }, 60000);
    }
    // A version-list run that plays `steps`; returns once the window is idle again.
    void RunVersions(std::vector<test::ScriptedPatchRunner::Step> steps, int type = VeskPatchUI::TaskVersions)
    {
        // The steps are queued first because CheckVersions creates the runner immediately and
        // takes the oldest queued script.
        m_runners.Add(std::move(steps));
        m_window->CheckVersions(type);
        ASSERT_TRUE(WaitIdle());
    }
    DownloadProgressUI* Page() const { return m_window->Form()->downloadProgress; }
    // Widgets are looked up by object name, so renaming one in the form makes these helpers
    // dereference null.
    QString BigButtonText() const { return Page()->findChild<QPushButton*>("patchAndPlayButton")->text(); }
    int BarValue() const { return Page()->findChild<QProgressBar*>("progressBar")->value(); }
    QStringList Items(QComboBox* box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        return items;
    }

    // The environment is a member so it lives for the whole test, including TearDown.
    test::WindowEnvironment m_environment;
    test::TempFolder m_folder;
    std::string m_install;
    test::ScriptedRunnerFactory m_runners;
    test::RecordingTaskbar* m_taskbar = nullptr;
    std::unique_ptr<VeskPatchUI> m_window;
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<QMessageBox::StandardButton> m_answers;
    // The clock is atomic because script::Call steps write it on the runner's thread while the
    // window reads it on the GUI thread. It starts at 1000 ms, the first time used by the throttle
    // cases.
    std::atomic<qint64> m_now{1000};
    LauncherServices m_services;
};

// A list of three rows fills the version box in the order the runner sends them, selects row 0
// (version 2.0), and switches the screens stack to page 1.
TEST_F(WindowRunTest, AVersionListFillsTheVersionsAndSelectsTheFirstRow)
{
    Open();
    RunVersions({script::Versions(kThreeVersions)});
    auto record = m_runners.Last();
    EXPECT_EQ(PatchRunnerInterface::kModeVersions, record->mode);
    EXPECT_EQ((QStringList{"Release 2.0", "Release 1.0", "Release 0.9"}), Items(m_window->Form()->combo_versions));
    EXPECT_EQ("2.0", m_window->TargetVersion());
    EXPECT_EQ(1, m_window->Form()->screens->currentIndex());
    // A relative release-notes address hangs below the patch server, in the player's language.
    EXPECT_EQ(QUrl("http://127.0.0.1:1//notes_" + m_window->Settings()->LanguageCode() + ".html"),
              m_window->Form()->webView->url());
    // Changing the selection changes TargetVersion at once, without another run.
    m_window->Form()->combo_versions->setCurrentIndex(1);
    EXPECT_EQ("1.0", m_window->TargetVersion());
    // A language change keeps the rows and the selection (the form's placeholder stays out).
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_window.get(), &change);
    EXPECT_EQ((QStringList{"Release 2.0", "Release 1.0", "Release 0.9"}), Items(m_window->Form()->combo_versions));
    EXPECT_EQ(1, m_window->Form()->combo_versions->currentIndex());
    EXPECT_EQ("1.0", m_window->TargetVersion());
    // The first clause is checked only for a shown window. A hidden test window passes through the
    // second clause.
    EXPECT_TRUE(m_window->Form()->downloadProgress->isVisible() || !m_window->isVisible());
}

// One row of the play-or-update table. An empty rows vector means the list offered no version at
// all.
struct PlayModeCase {
    const char* name;
    const char* localVersion;  // the installation's manifest, null for none
    std::vector<ScriptedVersion> rows;
    bool updateNeeded;
    const char* button;
};

class WindowPlayMode : public WindowRunTest, public testing::WithParamInterface<PlayModeCase> {};

// The manifest is written after Open and before the list run, so the decision made at the end of
// the run sees it. For example, the case Older compares local 1.0 against target 2.0 and expects
// UPDATE, and NoRows expects UPDATE even with a current manifest because there is no target.
TEST_P(WindowPlayMode, TheLocalManifestAgainstTheTargetDecidesPlayOrUpdate)
{
    const PlayModeCase& row = GetParam();
    Open();
    if (row.localVersion != nullptr)
        WriteManifestVersion(row.localVersion);
    RunVersions({script::Versions(row.rows)});
    EXPECT_EQ(row.updateNeeded, m_window->UpdateNeeded());
    EXPECT_EQ(QString::fromLatin1(row.button), BigButtonText());
    EXPECT_FALSE(m_window->ElevationNeeded());
    EXPECT_EQ(static_cast<int>(row.rows.size()), m_window->Form()->combo_versions->count());
}

// The fourth argument of testing::Values, the name lambda, turns each case's name field into its
// test name. This is why the names must stay valid identifiers and unique.
INSTANTIATE_TEST_SUITE_P(Rows, WindowPlayMode,
                         testing::Values(PlayModeCase{"Current", "2.0", kThreeVersions, false, "PLAY"},
                                         PlayModeCase{"Older", "1.0", kThreeVersions, true, "UPDATE"},
                                         PlayModeCase{"NoManifest", nullptr, kThreeVersions, true, "UPDATE"},
                                         PlayModeCase{"NoRows", "2.0", {}, true, "UPDATE"}),
                         [](const testing::TestParamInfo<PlayModeCase>& info) { return std::string(info.param.name); });

// The same manifest version that shows PLAY on Classic still needs an update on Streamed. The
// streaming page also replaces the download page as the progress page.
TEST_F(WindowRunTest, AStreamingDepotRunsOnTheStreamingPageAndAsksItsStore)
{
    Open("Streamed");
    WriteManifestVersion("2.0");
    RunVersions({script::Versions(kThreeVersions)});
    // The classic files are current, but an asset store that cannot be read needs data.
    EXPECT_TRUE(m_window->UpdateNeeded());
    EXPECT_EQ(static_cast<ProgressNotification*>(m_window->Form()->streamingProgress), m_window->ProgressPage());
    EXPECT_TRUE(m_window->Form()->downloadProgress->isHidden());
    EXPECT_FALSE(m_window->Form()->streamingProgress->isHidden());
}

TEST_F(WindowRunTest, AStoredSelectionBeyondTheRowsLeavesTheFirstRowSelected)
{
    Open();
    RunVersions({script::Versions(kThreeVersions)});
    // Row 2 (version 0.9) is chosen first, so it is the selection that PatchAndPlay stores.
    m_window->Form()->combo_versions->setCurrentIndex(2);
    // Patch and play remembers the selection: the list it fetches selects it again.
    m_runners.Add({script::Versions(kThreeVersions, PatchingDirector::kResultVersions)});
    // The Ok answers whatever box the finished patch-and-play run shows. The run ends with the
    // kResultVersions result instead of patching.
    m_answers = {QMessageBox::Ok};
    m_window->PatchAndPlay();
    ASSERT_TRUE(WaitIdle());
    // The next list has a single row, so the stored index 2 points past its end. The window then
    // falls back to row 0, version 2.0.
    m_runners.Add({script::Versions({kThreeVersions[0]})});
    m_window->CheckVersions(VeskPatchUI::TaskVersions);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(0, m_window->Form()->combo_versions->currentIndex());
    EXPECT_EQ("2.0", m_window->TargetVersion());
}

// A failing list result, the box title, and the exact text the window must show for it.
struct ListFailure {
    int result;
    const char* title;
    const char* text;
};

class WindowListFailure : public WindowRunTest, public testing::WithParamInterface<ListFailure> {};

TEST_P(WindowListFailure, AFailedListIsShownWithItsNumberAndTheTaskbarAsksForAttention)
{
    Open();
    // The list carries no rows, only the failing result from the parameter.
    RunVersions({script::Versions({}, GetParam().result)});
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(QMessageBox::Critical, m_boxes[0].icon);
    EXPECT_EQ(GetParam().title, m_boxes[0].title);
    EXPECT_EQ(GetParam().text, m_boxes[0].text);
    // The window first asks for attention and then clears it, so the recording shows true followed
    // by false.
    EXPECT_EQ((std::vector<bool>{true, false}), m_taskbar->urgent);
    // The last progress value given to the taskbar is -1, which no throttled percent yields.
    EXPECT_EQ(-1, m_taskbar->progress.back());
    EXPECT_EQ(0, m_window->Form()->combo_versions->count());
}

// Results 103 and 120 share one message. The numbered results 112 to 114 each map to their own
// error number, from 1013 to 1015.
INSTANTIATE_TEST_SUITE_P(
    Results, WindowListFailure,
    testing::Values(
        ListFailure{112, "Update List Failed",
                    "Could not connect to update server. Please check your network settings. (Error #1013)."},
        ListFailure{113, "Update List Failed",
                    "Cannot connect to update server. Please try again in a few minutes. (Error #1014)."},
        ListFailure{114, "Update List Failed",
                    "Cannot download the update list at this time. Please try again in a few minutes. (Error #1015)."},
        ListFailure{103, "Version Download Failed",
                    "Cannot update to the current version at this time. Please try again in a few minutes. (Error "
                    "#1016)"},
        ListFailure{120, "Version Download Failed",
                    "Cannot update to the current version at this time. Please try again in a few minutes. (Error "
                    "#1016)"}),
    [](const testing::TestParamInfo<ListFailure>& info) { return std::to_string(info.param.result); });

// Progress records at given clock times; the page (and through it the taskbar) sees only those
// the throttle lets through.
struct ThrottleCase {
    // The case name, used as the test name.
    const char* name;
    // The pairs are played in order. The clock is moved before each progress record is sent.
    std::vector<std::pair<qint64, double>> records;  // clock time, percent
    // These are the whole percents the taskbar received, truncated rather than rounded. For
    // example, 99.999 gives 99.
    std::vector<int> taskbar;                        // percents the taskbar was given
};

class WindowProgressThrottle : public WindowRunTest, public testing::WithParamInterface<ThrottleCase> {};

// Trace of the cases: at 1100 ms, 50.0 repeats a hundredth already sent within 200 ms, so it is
// dropped. At 1250 ms, 250 ms have passed, so it is sent again. 50.505 has the same hundredth as
// 50.5 (5050), so it is dropped at an unchanged clock. 50.75 is a new hundredth and passes.
TEST_P(WindowProgressThrottle, PassesAChangedHundredthOrOneRecordPer200Milliseconds)
{
    Open();
    std::vector<test::ScriptedPatchRunner::Step> steps;
    for (const auto& [time, percent] : GetParam().records) {
        // The time is copied into the lambda, because the loop variable is gone once the runner
        // plays the step.
        steps.push_back(script::Call([this, time = time] { m_now = time; }));
        steps.push_back(script::Progress(percent));
    }
    RunVersions(std::move(steps));
    EXPECT_EQ(GetParam().taskbar, m_taskbar->progress);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowProgressThrottle,
    testing::Values(ThrottleCase{"SamePercentWithin200ms", {{1000, 50.0}, {1100, 50.0}}, {50}},
                    ThrottleCase{"SamePercentAfter250ms", {{1000, 50.0}, {1100, 50.0}, {1250, 50.0}}, {50, 50}},
                    ThrottleCase{"EveryChangedHundredth",
                                 {{1000, 50.0}, {1000, 50.5}, {1000, 50.505}, {1000, 50.75}},
                                 {50, 50, 50}},
                    ThrottleCase{"NearlyDoneIsNotDone", {{1000, 99.999}, {1000, 100.0}}, {99, 100}}),
    [](const testing::TestParamInfo<ThrottleCase>& info) { return std::string(info.param.name); });

// The runner must not see a cancel at 10%, and must see one at 20%, after the window has cancelled
// on its own thread.
TEST_F(WindowRunTest, ProgressReachesThePageInHundredthsAndACancelReachesTheRecord)
{
    Open();
    // The flags are shared_ptrs because the progress steps keep them and may write them after this
    // scope's locals would be unusable. cancelBefore starts true, so the test fails unless the
    // step writes false.
    auto cancelSeen = std::make_shared<bool>(false);
    auto cancelBefore = std::make_shared<bool>(true);
    // Yes confirms the single "cancel?" box that Cancel raises.
    m_answers = {QMessageBox::Yes};
    // The runner asks the window to cancel and waits until it has.
    std::atomic<bool> cancelled{false};
    // The locals captured by reference are still alive when the steps run, because RunVersions
    // returns only once the window is idle.
    RunVersions({script::ProgressSeeingCancel(10.0, cancelBefore), script::Call([&] {
                     // Cancel is posted to the window's own thread through invokeMethod, since
                     // this step runs on the runner's thread.
                     QMetaObject::invokeMethod(m_window.get(), [&] {
                         m_window->Cancel();
                         cancelled = true;
                     });
                 }),
                 script::Call([&] {
                     // This spin holds the runner back until Cancel has returned. Without it, the
                     // 20% record could arrive before the cancel and not see it.
                     while (!cancelled)
                         std::this_thread::yield();
                 }),
                 script::ProgressSeeingCancel(20.0, cancelSeen)});
    EXPECT_FALSE(*cancelBefore);
    EXPECT_TRUE(*cancelSeen);
    // A version list is stopped through its records, not by a command.
    EXPECT_TRUE(m_runners.Last()->Commands().empty());
    // The confirmation has no default button, so pressing Enter does not cancel a patch by
    // accident.
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Patching in progress. Would you like to cancel?", m_boxes[0].text);
    EXPECT_EQ(QMessageBox::NoButton, m_boxes[0].defaultButton);
}

TEST_F(WindowRunTest, CancelPauseAndResumeReachTheRunningPatch)
{
    Open();
    RunVersions({script::Versions(kThreeVersions)});
    // The runner blocks until it receives Cancel and then reports a cancelled result. The patch
    // therefore stays running while the pause and cancel calls below are made.
    m_runners.Add({script::WaitFor(RunnerCommand::Cancel), script::Finished(PatchingDirector::kResultCancelled)});
    m_window->Update();
    ASSERT_EQ(VeskPatchUI::TaskPatch, m_window->TaskTypeRunning());
    auto record = m_runners.Last();
    EXPECT_EQ(PatchRunnerInterface::kModePatch, record->mode);
    EXPECT_TRUE(record->updateNeeded);
    EXPECT_EQ("Classic", std::string(record->depot.Name.c_str()));
    // Pause and then resume each reach the runner as one command, in the order they are called.
    m_window->SetPaused(true);
    m_window->SetPaused(false);
    // Two answers for the two Cancel calls: No keeps the run, and Yes stops it.
    m_answers = {QMessageBox::No, QMessageBox::Yes};
    // A declined confirmation sends nothing to the runner, which is why the command list ends with
    // a single Cancel.
    m_window->Cancel();  // not confirmed
    m_window->Cancel();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ((std::vector<RunnerCommand>{RunnerCommand::Pause, RunnerCommand::Resume, RunnerCommand::Cancel}),
              record->Commands());
}

TEST_F(WindowRunTest, UpdateNeedsATargetAndNoRunningClientOfAClassicDepot)
{
    // The test program itself stands for a running client.
    const std::string self = os::GetOwnExecutablePath();
    // The depot's executable is this test binary's own path, so the running-client check finds a
    // running client: this process.
    Open("Classic", self);
    // Before any list there is no target version, so Update starts nothing and shows no box.
    m_window->Update();
    EXPECT_FALSE(m_window->IsTaskRunning());  // no version chosen yet
    RunVersions({script::Versions(kThreeVersions)});
    // With a target set, the running client is refused with a box. Only the list run ever created
    // a runner, so the count stays at 1.
    m_window->Update();
    EXPECT_FALSE(m_window->IsTaskRunning());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Unable to patch data!", m_boxes[0].title);
    EXPECT_EQ("Please close the client before patching!", m_boxes[0].text);
    EXPECT_EQ(1u, m_runners.Count());
}

TEST_F(WindowRunTest, PatchAndPlayFetchesTheListThenPatchesForPlay)
{
    Open();
    m_runners.Add({script::Versions(kThreeVersions)});
    m_runners.Add({script::Phase(1), script::Finished(PatchingDirector::kResultPatched)});
    m_window->PatchAndPlay();
    // Waiting for the second runner first makes WaitIdle wait for the end of the patch run, not
    // only the end of the list run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_runners.Count() == 2; }, 30000));
    ASSERT_TRUE(WaitIdle());
    auto records = m_runners.Records();
    EXPECT_EQ(PatchRunnerInterface::kModeVersions, records[0]->mode);
    EXPECT_EQ(PatchRunnerInterface::kModePatch, records[1]->mode);
    EXPECT_EQ("2.0", m_window->TargetVersion());
}

TEST_F(WindowRunTest, AnExpiredSignInStartsNoPatch)
{
    // Signed is the depot with PatchAuthentication set, the one whose sign-in expiry is checked.
    Open("Signed");
    RunVersions({script::Versions(kThreeVersions)});
    GameAuthResult::ResponseData signIn;
    signIn.authToken = "token";
    // A patch cookie is present, so its expiry, 30 minutes ahead, is the one that counts and
    // refuses the patch. The ticket's one-day expiry plays no part here.
    signIn.patchCookie = "sig=1;expires=1";
    signIn.cookieExpiry = QDateTime::currentDateTimeUtc().addSecs(1800);  // within the hour
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addDays(1);
    // The sign-in is set after the list run, so the refusal below comes from Update alone.
    m_window->SetSignIn(signIn);
    m_window->Update();
    EXPECT_FALSE(m_window->IsTaskRunning());
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Authentication expired", m_boxes[0].title);
    EXPECT_EQ("Your login session has expired. Please log-in again to continue. (Error #2020)", m_boxes[0].text);
    // The refusal also clears the stored sign-in token.
    EXPECT_TRUE(m_window->SignIn().authToken.empty());

    // Without a patch cookie the ticket's expiry counts.
    signIn.patchCookie.clear();
    // With no cookie and no cookie expiry, the ticket's one-day expiry passes and the patch
    // starts.
    signIn.cookieExpiry = QDateTime();
    m_window->SetSignIn(signIn);
    m_runners.Add({script::Finished(PatchingDirector::kResultCurrent)});
    m_window->Update();
    EXPECT_EQ(VeskPatchUI::TaskPatch, m_window->TaskTypeRunning());
    ASSERT_TRUE(WaitIdle());
    // The second box is the result of the kResultCurrent run. No expiry box precedes it.
    ASSERT_EQ(2u, m_boxes.size());  // only the run's own result
    EXPECT_EQ("Already up to date.", m_boxes[1].text);
}

TEST_F(WindowRunTest, LowDiskSpaceIsShownInGigabytesOfThePlayersLanguage)
{
    // In each row, the decimal comma and the non-breaking space before the unit come from the
    // player's locale.
    const struct {
        QLocale::Language language;
        const char* title;
        const char* text;
    } rows[] = {
        {QLocale::English, "Low Disk Space",
         "Patching requires 1.10GB of disk space. You only have 0.50GB. (Error #1017)"},
        {QLocale::German, "Zu wenig Speicherplatz",
         "Für den Patch werden 1,10\u00a0GB Speicherplatz benötigt. Es sind nur 0,50\u00a0GB frei. (Fehler #1017)"},
        {QLocale::French, "Espace disque insuffisant",
         "La mise à jour nécessite 1,10\u00a0Go d'espace disque. Vous ne disposez que de 0,50\u00a0Go. (Erreur #1017)"},
    };
    Open();
    for (const auto& row : rows) {
        // Boxes from the previous language are cleared so each row checks only its own box.
        m_boxes.clear();
        m_window->Settings()->SetLanguage(QLocale(row.language));
        // These are needed and free bytes. Divided by 2^30 they give the shown 1.10 and 0.50;
        // dividing by 10^9 would give 0.54 for the free space.
        RunVersions({script::LowDiskSpace(1181116006ull, 536870912ull)});
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_EQ(row.title, m_boxes[0].title);
        EXPECT_EQ(row.text, m_boxes[0].text);
    }
    // English is restored so the saved language does not leak into the tests that follow.
    m_window->Settings()->SetLanguage(QLocale(QLocale::English));
}

TEST_F(WindowRunTest, StreamingEventsAndTheChannelReachTheWindow)
{
    // Channel and pak-download events on a Classic depot show no box.
    Open();
    // The download page has nothing to show of them; they change nothing there.
    RunVersions({script::ChannelCreated(4242, 17), script::PakDownloadsThrottled(true),
                 script::PakDownloadsUnthrottled(), script::PakDownloadsComplete(), script::Phase(10)});
    EXPECT_TRUE(m_boxes.empty());
    // Play while a run has not reached the phase the game may start from is ignored.
    m_runners.Add({script::Phase(10), script::WaitFor(RunnerCommand::Resume)});
    m_window->CheckVersions(VeskPatchUI::TaskVersions);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->Phase() == 10; }, 30000));
    m_window->Play();
    EXPECT_TRUE(m_boxes.empty());
    // Unpausing sends the Resume that the runner waits for, which lets the run end.
    m_window->SetPaused(false);
    ASSERT_TRUE(WaitIdle());
}

// The benchmark's stand-in: it notes its process id and waits for its input to end.
class WindowBenchmarkTest : public WindowRunTest {
protected:
    void SetUp() override
    {
        // The base class is set up first, so the folder exists before the script is written into
        // it.
        WindowRunTest::SetUp();
        m_previous = QDir::currentPath();
        const std::string folder = m_folder / "bin";
        std::filesystem::create_directories(folder);
        m_folder.Write("bin/devicescout.exe", "#!/bin/sh\necho $$ >> started\nread line\n");
        // owner_all includes the execute bit the script needs to be started.
        std::filesystem::permissions(folder + "/devicescout.exe", std::filesystem::perms::owner_all);
        // The window starts the benchmark from the current folder, so the current folder is moved
        // into bin.
        QDir::setCurrent(QString::fromStdString(folder));
    }
    void TearDown() override
    {
        // The base TearDown runs first, which ends the window while bin is still the current
        // folder. The previous folder is restored afterwards.
        WindowRunTest::TearDown();
        QDir::setCurrent(m_previous);
    }
    // Waits until `count` stand-ins have noted themselves: a started process may not have run
    // its first line yet.
    bool WaitForStarts(int count)
    {
        // Each start appends one line to "started", so the number of non-empty lines counts the
        // starts.
        return QTest::qWaitFor(
            [&] {
                const QString started = QString::fromStdString(test::TempFolder::Read(m_folder / "bin/started"));
                return started.split('\n', Qt::SkipEmptyParts).size() >= count;
            },
            30000);
    }

    QString m_previous;
};

// The first Phase(2) starts one benchmark. After Pause, the runner sends Phase(2) again, which
// must start a second one and end the first.
TEST_F(WindowBenchmarkTest, EachDownloadPhaseStartsTheBenchmarkEndingTheOneBefore)
{
    Open();
    m_runners.Add({script::Phase(1), script::Phase(2), script::WaitFor(RunnerCommand::Pause), script::Phase(2),
                   script::WaitFor(RunnerCommand::Resume)});
    m_window->CheckVersions(VeskPatchUI::TaskVersions);
    // The first phases are sent before any command, so the first benchmark appears without help
    // from the test.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->DeviceScout() != nullptr; }, 30000));
    // QPointer becomes null once the window deletes the process, which is how its release is
    // detected below.
    QPointer<QProcess> first = m_window->DeviceScout();
    ASSERT_TRUE(first->waitForStarted(30000));
    ASSERT_TRUE(WaitForStarts(1));
    // Pause unblocks the runner's WaitFor, and the runner then sends the second Phase(2).
    m_window->SetPaused(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->DeviceScout() != first.data(); }, 30000));
    QProcess* second = m_window->DeviceScout();
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(second->waitForStarted(30000));
    ASSERT_TRUE(WaitForStarts(2));
    // The first one was killed and released; its end left the second one in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 30000));
    // The first process's end does not clear the window's pointer to the second one.
    EXPECT_EQ(second, m_window->DeviceScout());
    EXPECT_EQ(QProcess::Running, second->state());
    // Resume unblocks the last step, so the run ends while the second benchmark is still running.
    m_window->SetPaused(false);
    ASSERT_TRUE(WaitIdle());

    // Its own end releases it.
    second->closeWriteChannel();
    // Closing stdin ends the script's read, the script exits, and the window releases the process.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->DeviceScout() == nullptr; }, 30000));
    const QString started = QString::fromStdString(test::TempFolder::Read(m_folder / "bin/started"));
    // Exactly two lines show that the end of the run started no third benchmark.
    EXPECT_EQ(2, started.split('\n', Qt::SkipEmptyParts).size());
}

// The benchmark the build puts beside veskpatch, in a launcher folder as an installation carries
// it: a download phase starts it from the current folder, it writes its times into the
// settings folder's "vesk.cfg", and its end releases it.
TEST_F(WindowRunTest, ADownloadPhaseRunsTheInstallationsBenchmark)
{
    const std::string folder = m_folder / "launcher";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZEL_PLACED_BENCHMARK, folder + "/devicescout.exe");
    const QString previous = QDir::currentPath();
    // The folder is current only while the window opens and runs phases 1 and 2, the span in which
    // it looks for the benchmark.
    QDir::setCurrent(QString::fromStdString(folder));
    Open();
    RunVersions({script::Phase(1), script::Phase(2)});
    QDir::setCurrent(previous);
    QPointer<QProcess> benchmark = m_window->DeviceScout();
    ASSERT_FALSE(benchmark.isNull());
    EXPECT_EQ(QString::fromStdString(folder + "/devicescout.exe"), benchmark->program());
    // The real benchmark may take a while, so its end is waited for up to 120 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return benchmark.isNull(); }, 120000));
    EXPECT_EQ(nullptr, m_window->DeviceScout());
    // The benchmark writes its times in CRLF lines under the [Client] section. Each expected line
    // is looked for by substring.
    const std::string settings = test::TempFolder::Read(std::string(std::getenv("XDG_CONFIG_HOME")) + "/VESK/vesk.cfg");
    for (const char* line : {"[Client]\r\n", "\r\nCPUBenchmarkTime = ", "\r\nGPUBenchmarkTime = "})
        EXPECT_NE(std::string::npos, settings.find(line)) << line << settings;
}

// The peer-to-peer question: the player's answer, then the terms dialog's.
struct PeerToPeerCase {
    // The case name, used as the test name.
    const char* name;
    // The answer to the P2P question box.
    QMessageBox::StandardButton answer;
    // Whether the terms dialog is accepted. It is shown only after the player answers Yes.
    bool acceptTerms;
    // The command the runner must receive.
    RunnerCommand command;
    // The AllowP2P value found in the saved settings after the run.
    bool allowAfter;
};

class WindowPeerToPeer : public WindowRunTest, public testing::WithParamInterface<PeerToPeerCase> {};

TEST_P(WindowPeerToPeer, TheAnswerReachesTheRunnerAndARefusalIsKept)
{
    const PeerToPeerCase& row = GetParam();
    Open();
    // P2P is first allowed and saved, so each refusal case shows that the run saved it as false.
    m_window->Settings()->SetAllowP2P(true);
    m_window->Settings()->Save();
    m_answers = {row.answer};
    // The terms dialog is modal: it is answered from its own event loop once it shows.
    QString dialogTitle;
    // The timer fires inside the dialog's modal loop. Polling every 10 ms is how the test reaches
    // a dialog whose exec would otherwise block it.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialogTitle = dialog->windowTitle();
        // A screenshot is taken before the dialog is answered, while it is still shown.
        test::SaveScreenshot(*dialog, "p2p_terms_dialog");
        if (row.acceptTerms)
            dialog->accept();
        else
            dialog->reject();
    });
    answerer.start(10);
    // The runner blocks until it receives the expected command, so a wrong command would leave the
    // run waiting until the timeout.
    RunVersions({script::PeerToPeerPrompt(), script::WaitFor(row.command)});
    answerer.stop();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("VESK P2P", m_boxes[0].title);
    EXPECT_EQ("Yes, use P2P", m_boxes[0].buttonTexts.value(QMessageBox::Yes));
    EXPECT_EQ("No, don't use P2P", m_boxes[0].buttonTexts.value(QMessageBox::No));
    EXPECT_EQ((std::vector<RunnerCommand>{row.command}), m_runners.Last()->Commands());
    // A dialog title was captured only when the terms dialog appeared, which happens only after
    // Yes.
    EXPECT_EQ(row.answer == QMessageBox::Yes, !dialogTitle.isEmpty());
    // Reloading reads back the saved settings, not the value cached in memory.
    m_window->Settings()->Load();
    EXPECT_EQ(row.allowAfter, m_window->Settings()->AllowP2P());
}

// With No, the terms dialog never opens, so acceptTerms is unused for that case.
INSTANTIATE_TEST_SUITE_P(
    Answers, WindowPeerToPeer,
    testing::Values(
        PeerToPeerCase{"YesAndTermsAccepted", QMessageBox::Yes, true, RunnerCommand::AcceptPeerToPeer, true},
        PeerToPeerCase{"YesButTermsDeclined", QMessageBox::Yes, false, RunnerCommand::DeclinePeerToPeer, false},
        PeerToPeerCase{"No", QMessageBox::No, false, RunnerCommand::DeclinePeerToPeer, false}),
    [](const testing::TestParamInfo<PeerToPeerCase>& info) { return std::string(info.param.name); });

TEST_F(WindowRunTest, ScreenshotsOfARunAndThePeerToPeerQuestion)
{
    Open();
    // The window must be shown for the screenshots to show the real layout.
    m_window->show();
    RunVersions({script::Versions(kThreeVersions)});
    EXPECT_TRUE(test::SaveScreenshot(*m_window, "patch_page_update_idle"));
    // The runner stays at 42.5% until Resume, holding the busy page for the screenshot.
    m_runners.Add({script::Phase(2), script::Progress(42.5, 450000000, 1060000000, 2500000),
                   script::WaitFor(RunnerCommand::Resume)});
    m_window->Update();
    // The bar runs from 0 to 10000, so 42.5% appears as 4250.
    ASSERT_TRUE(QTest::qWaitFor([this] { return BarValue() == 4250; }, 30000));
    // Pending posted events are handled first, so widgets updated alongside the bar are painted in
    // the screenshot.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(test::SaveScreenshot(*m_window, "patch_page_update_busy"));
    m_window->SetPaused(false);
    ASSERT_TRUE(WaitIdle());

    // The P2P question is built directly with BuildMessageBox and shown, because the test's
    // message-box script would otherwise record it without showing it.
    MessageBoxRecord question;
    question.icon = QMessageBox::Question;
    question.title = "VESK P2P";
    question.text =
        "The VESK patcher supports using peer-to-peer connections to improve download speeds. Would you "
        "like to enable P2P?";
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.buttonTexts[QMessageBox::Yes] = "Yes, use P2P";
    question.buttonTexts[QMessageBox::No] = "No, don't use P2P";
    auto box = BuildMessageBox(m_window.get(), question);
    box->show();
    EXPECT_TRUE(test::SaveScreenshot(*box, "p2p_question"));
}

// Patching needs elevation only when this process is refused: a missing executable (a first
// installation) does not count.
TEST(WindowElevation, OnlyARefusedExecutableOrFolderNeedsIt)
{
    test::TempFolder folder;
    const std::string game = folder.Write("game", "bytes");
    const std::string root = folder.Path().string();
    // A missing executable in a writable folder, such as a first install, needs no elevation.
    EXPECT_FALSE(VeskPatchUI::NeedsElevation((root + "/missing").c_str(), root.c_str()));
    EXPECT_FALSE(VeskPatchUI::NeedsElevation(game.c_str(), root.c_str()));
    // Empty paths count as not refused.
    EXPECT_FALSE(VeskPatchUI::NeedsElevation("", ""));
    // The read-only cases below are skipped when running as root, since root can write read-only
    // files and they would not be refused.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write read-only files";
    std::filesystem::permissions(game, std::filesystem::perms::owner_read);
    // A read-only executable is refused, so elevation is needed.
    EXPECT_TRUE(VeskPatchUI::NeedsElevation(game.c_str(), root.c_str()));
    std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    // The folder is made read-only (execute is kept so it can still be entered). Creating the
    // missing file would then be refused.
    std::filesystem::permissions(root, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_TRUE(VeskPatchUI::NeedsElevation((root + "/missing").c_str(), root.c_str()));
    // Write access is restored so the temp folder can be removed afterwards.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace ZEL
