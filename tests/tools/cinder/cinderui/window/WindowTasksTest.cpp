// The window's running-task slot with scripted runners: what a running task disables, a
// replaced task's late end, and closing while a run goes on.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "support/ScriptedPatchRunner.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

using test::RunnerCommand;
namespace script = test::script;

// Each test gets a started window whose runners are scripted: the factory hands out runners from
// m_runners, and Install puts one straight into the running-task slot without any window action
// starting it.
class WindowTasksTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the window is built and cleared only after it is destroyed in TearDown, so
        // any runner the window asks the factory for during its life is a scripted one rather than
        // a real worker.
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return m_runners.Create(director); });
        m_window = std::make_unique<VeskPatchUI>();
        m_window->ApplySettings();
        m_window->ParsePatchConfig(test::kDepotsDocument);
        m_window->SetRequestedDepot("LiveEU");
        ASSERT_TRUE(m_window->Start());
    }
    void TearDown() override
    {
        // Cleared first because the closing tests' scripts capture their body's local vector by
        // reference, and that vector no longer exists here; a box shown while the window is
        // destroyed must not reach it.
        SetMessageBoxScript(nullptr);
        m_window.reset();
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
    }
    // A scripted task installed as the running one (its script plays to no callbacks).
    PatcherTask* Install(int type, std::vector<test::ScriptedPatchRunner::Step> steps)
    {
        m_runners.Add(std::move(steps));
        PatcherTask* task = m_runners.Create(nullptr);
        // Installing is all these tests do to make the window busy: the disabled controls and the
        // waiting close() below follow from this call alone.
        m_window->SetRunningTask(type, task);
        return task;
    }
    bool WaitIdle()
    {
        return QTest::qWaitFor([this] { return !m_window->IsTaskRunning(); }, 30000);
    }
    std::vector<QWidget*> SignInControls() const
    {
        Ui::veskpatchuiClass* ui = m_window->Form();
        return {ui->username, ui->password, ui->recoverButton, ui->combo_patches, ui->combo_versions, ui->loginButton};
    }

    test::WindowEnvironment m_environment;
    test::ScriptedRunnerFactory m_runners;
    std::unique_ptr<VeskPatchUI> m_window;
};

TEST_F(WindowTasksTest, ARunningTaskDisablesTheSignInAndDepotControlsUntilItsThreadEnds)
{
    // WaitFor(Resume) holds the runner's thread until the test sends Resume, so the task stays
    // running through the checks that follow.
    PatcherTask* task = Install(VeskPatchUI::TaskPatch, {script::WaitFor(RunnerCommand::Resume)});
    EXPECT_EQ(VeskPatchUI::TaskPatch, m_window->TaskTypeRunning());
    EXPECT_EQ(task, m_window->RunningTask());
    for (QWidget* widget : SignInControls())
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    DownloadProgressUI* page = m_window->Form()->downloadProgress;
    // isVisibleTo(page) asks whether the cancel button would show with its page, which works even
    // though this window is never shown.
    EXPECT_TRUE(page->findChild<QWidget*>("cancelButton")->isVisibleTo(page));  // the page is busy

    AsPatchRunner(task)->Resume();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(nullptr, m_window->RunningTask());
    for (QWidget* widget : SignInControls())
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
}

TEST_F(WindowTasksTest, AReplacedTasksLateEndLeavesItsSuccessorInstalled)
{
    PatcherTask* first = Install(VeskPatchUI::TaskVersionsForPlay, {script::WaitFor(RunnerCommand::Pause)});
    PatcherTask* second = Install(VeskPatchUI::TaskPatchForPlay, {script::WaitFor(RunnerCommand::Resume)});
    // QPointer turns null once the first task object is deleted, which is the sign that the window
    // has released it.
    QPointer<PatcherTask> firstAlive(first);
    // Ending the replaced task now makes its finished() arrive after its successor already holds
    // the slot.
    AsPatchRunner(first)->Pause();
    // The first thread's finished() arrives: the window releases that task and keeps its slot.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstAlive.isNull(); }, 30000));
    // That late end must neither clear nor overwrite the slot: type and task are still the
    // second's.
    EXPECT_EQ(VeskPatchUI::TaskPatchForPlay, m_window->TaskTypeRunning());
    EXPECT_EQ(second, m_window->RunningTask());

    AsPatchRunner(second)->Resume();
    ASSERT_TRUE(WaitIdle());
}

TEST_F(WindowTasksTest, ClosingDuringARunAsksCancelsThePatchAndClosesWhenIdle)
{
    m_window->show();
    // This runner ends only when it receives Cancel, so the window stays busy until the close path
    // has cancelled it.
    Install(VeskPatchUI::TaskPatch, {script::WaitFor(RunnerCommand::Cancel)});
    std::vector<MessageBoxRecord> boxes;
    SetMessageBoxScript([&boxes](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return QMessageBox::Yes;
    });
    EXPECT_FALSE(m_window->close());  // asked, and the window stays until the run has ended
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Patching in progress. Would you like to cancel?", boxes[0].text);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_runners.Last()->Has(RunnerCommand::Cancel));

    // The cancelled script ends and the window closes itself once idle, with no second close()
    // call.
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_window->isVisible());
}

// Closing while a task that patches nothing runs (the sign-in, the self-version check) asks no
// question about a patch; the window goes as soon as that task has ended.
class WindowTasksWithoutPatch : public WindowTasksTest, public testing::WithParamInterface<int> {};

TEST_P(WindowTasksWithoutPatch, ClosingAsksNothingAndClosesWhenIdle)
{
    m_window->show();
    PatcherTask* task = Install(GetParam(), {script::WaitFor(RunnerCommand::Resume)});
    std::vector<MessageBoxRecord> boxes;
    SetMessageBoxScript([&boxes](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return QMessageBox::No;
    });
    EXPECT_FALSE(m_window->close());
    // The text streamed after EXPECT_TRUE is only built when the expectation fails, that is when
    // boxes is not empty, so boxes[0] is read only then.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    EXPECT_TRUE(m_window->isVisible());

    AsPatchRunner(task)->Resume();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(m_window->isVisible());
}

// One run per task type; the name function turns the two parameters into the readable case names
// SignIn and SelfVersion.
INSTANTIATE_TEST_SUITE_P(Tasks, WindowTasksWithoutPatch,
                         testing::Values(VeskPatchUI::TaskSignIn, VeskPatchUI::TaskSelfVersion),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == VeskPatchUI::TaskSignIn ? std::string("SignIn")
                                                                          : std::string("SelfVersion");
                         });

}  // namespace
}  // namespace ZEL
