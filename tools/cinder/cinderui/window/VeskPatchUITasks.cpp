// The window's background tasks: the one running-task slot, the runners it makes for version
// lists and patch runs, and file recovery.
#include "cinder/cinderui/window/VeskPatchUI.h"

#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "text/Logger.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

VeskPatchUI::PatchRunnerFactory& PatchRunnerFactoryInstance()
{
    static VeskPatchUI::PatchRunnerFactory factory = [](PatchingDirector* director) {
        return static_cast<PatcherTask*>(new PatchRunner(director));
    };
    return factory;
}

}  // namespace

void VeskPatchUI::SetPatchRunnerFactory(PatchRunnerFactory factory)
{
    if (factory) {
        PatchRunnerFactoryInstance() = std::move(factory);
        return;
    }
    PatchRunnerFactoryInstance() = [](PatchingDirector* director) {
        return static_cast<PatcherTask*>(new PatchRunner(director));
    };
}

void VeskPatchUI::SetRunningTask(int type, PatcherTask* task)
{
    m_taskType = type;
    m_task = task;
    m_cancelRequested = false;

    if (m_progressPage != nullptr) {
        m_progressPage->SetTask(type, task);
        m_progressPage->SetPhase(0);
    }

    const bool idle = type == TaskNone;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->anonPage1, m_ui->anonPage2, m_ui->recoverButton,
                                                           m_ui->username, m_ui->password, m_ui->secondFactor})
        widget->setEnabled(idle);
    SetSelectorsEnabled(idle);
    m_ui->loginButton->setEnabled(idle && CanSignIn());

    if (idle && m_closeWhenIdle)
        close();

    if (task != nullptr) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Starting task type {0}", type);
        m_taskSerial = task->GetSequenceNumber();
        // The window releases its tasks; until their threads end they stay its children, so
        // that none outlives it unnoticed.
        task->setParent(this);
        connect(task, &QThread::finished, this, &VeskPatchUI::taskThreadFinished, Qt::QueuedConnection);
        task->start(QThread::InheritPriority);
    }
}

void VeskPatchUI::taskThreadFinished()
{
    auto* task = qobject_cast<PatcherTask*>(sender());
    if (task == nullptr)
        return;
    // A replaced task's late end must not clear its successor's slot.
    if (task->GetSequenceNumber() == m_taskSerial && task == m_task)
        SetRunningTask(TaskNone, nullptr);
    if (task != m_task)
        task->deleteLater();
}

bool VeskPatchUI::CancelPatchRun()
{
    if (m_taskType != TaskPatch && m_taskType != TaskPatchForPlay)
        return false;
    PatchRunnerInterface* runner = AsPatchRunner(m_task);
    if (runner == nullptr)
        return false;
    runner->Cancel(true);
    return true;
}

void VeskPatchUI::SetSelectorsEnabled(bool enabled)
{
    for (QComboBox* box : {m_ui->combo_patch_servers, m_ui->combo_environments, m_ui->combo_patches,
                           m_ui->combo_versions})
        box->setEnabled(enabled);
}

}  // namespace ZEL
