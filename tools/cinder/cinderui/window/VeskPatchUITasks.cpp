// The window's background tasks: the one running-task slot, the runners it makes for version
// lists and patch runs, and file recovery.
#include "cinder/cinderui/window/VeskPatchUI.h"

#include <QDir>
#include <QSettings>
#include <QWebView>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "log/Logger.h"
#include "os/FileSystem.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// A function-local static, built on first use. Until it is replaced, each call makes a
// PatchRunner.
VeskPatchUI::PatchRunnerFactory& PatchRunnerFactoryInstance()
{
    static VeskPatchUI::PatchRunnerFactory factory = [](PatchingDirector* director) {
        return static_cast<PatcherTask*>(new PatchRunner(director));
    };
    return factory;
}

}  // namespace

// An empty factory restores the default PatchRunner maker, and any other factory replaces it.
// Runners that were already made are not affected.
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

// The window has a single task slot. Each call resets the cancel flag, the progress counters and
// the phase, enables the inputs only when idle, and starts the new task's thread.
void VeskPatchUI::SetRunningTask(int type, PatcherTask* task)
{
    m_taskType = type;
    m_task = task;
    m_cancelRequested = false;
    // Only a real task clears the first error and opens the log file. Clearing the slot does
    // neither.
    if (type != TaskNone) {
        ClearFirstError();
        OpenLogFile();
    }
    m_lastProgressSignal = -1;
    m_lastProgressLog = -1;
    m_phase = 0;

    if (m_progressPage != nullptr) {
        m_progressPage->SetTask(type, task);
        m_progressPage->SetPhase(0);
    }

    const bool idle = type == TaskNone;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->anonPage1, m_ui->anonPage2, m_ui->recoverButton,
                                                           m_ui->username, m_ui->password, m_ui->secondFactor})
        widget->setEnabled(idle);
    SetSelectorsEnabled(idle);
    // Even when idle, the login button needs CanSignIn.
    m_ui->loginButton->setEnabled(idle && CanSignIn());

    // A close requested while a task runs waits until the slot is set to TaskNone.
    if (idle && m_closeWhenIdle)
        close();

    if (task != nullptr) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Starting task type {0}", type);
        // The serial lets taskThreadFinished tell the current task from one that has since been
        // replaced.
        m_taskSerial = task->GetSequenceNumber();
        // The window releases its tasks; until their threads end they stay its children, so
        // that none outlives it unnoticed.
        task->setParent(this);
        // A queued connection, so taskThreadFinished runs in the window's thread after the task's
        // thread ends.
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
    // Clearing the slot sets m_task to null, so the finished current task is released here as
    // well. Only a task still in the slot is kept.
    if (task != m_task)
        task->deleteLater();
}

// Returns whether a cancel was sent, which happens only for a patch run whose task offers the
// runner interface.
bool VeskPatchUI::CancelPatchRun()
{
    if (m_taskType != TaskPatch && m_taskType != TaskPatchForPlay)
        return false;
    // A task without the runner interface gives nullptr, for example one made by a replaced
    // factory.
    PatchRunnerInterface* runner = AsPatchRunner(m_task);
    if (runner == nullptr)
        return false;
    runner->Cancel(true);
    return true;
}

void VeskPatchUI::SetSelectorsEnabled(bool enabled)
{
    for (QComboBox* box :
         {m_ui->combo_patch_servers, m_ui->combo_environments, m_ui->combo_patches, m_ui->combo_versions})
        box->setEnabled(enabled);
}

// The selected patch's item data is an index into m_depots. A missing or out-of-range index, or a
// task already running, starts nothing.
void VeskPatchUI::CheckVersions(int taskType)
{
    if (IsTaskRunning())
        return;
    bool ok = false;
    const int index = m_ui->combo_patches->currentData().toInt(&ok);
    if (!ok || index < 0 || static_cast<size_t>(index) >= m_depots.size())
        return;
    StartVersionList(taskType, m_depots[static_cast<size_t>(index)]);
}

void VeskPatchUI::StartVersionList(int taskType, const PatchDepotConfig& config)
{
    m_versionRows.clear();
    m_ui->combo_versions->clear();
    // The director is set up with or without sign-in, following the depot's patch authentication.
    ConfigureDirector(*m_director, config.PatchAuthentication != 0);

    // The download page for classic depots, the streaming page otherwise (while the streaming
    // page cannot show a run, streaming depots stay on the download page).
    QWidget* download = m_ui->downloadProgress;
    QWidget* streaming = m_ui->streamingProgress;
    auto* streamingPage = dynamic_cast<ProgressNotification*>(streaming);
    // If the streaming widget is not a ProgressNotification, every depot uses the download page.
    const bool classic = config.PatchType == kPatchTypeClassic || streamingPage == nullptr;
    download->setVisible(classic);
    streaming->setVisible(!classic);
    m_progressPage = classic ? static_cast<ProgressNotification*>(m_ui->downloadProgress) : streamingPage;

    // The P2P choice is shown only in simple mode for DownloadType 2. Blocking signals keeps
    // setChecked from saving the value straight back.
    if (m_simpleMode && config.DownloadType == 2) {
        m_ui->checkBoxEnableP2P->show();
        m_ui->labelP2PInfo->show();
        m_ui->checkBoxEnableP2P->blockSignals(true);
        m_ui->checkBoxEnableP2P->setChecked(m_settings->AllowP2P());
        m_ui->checkBoxEnableP2P->blockSignals(false);
    }
    m_progressPage->SetSimpleMode(m_simpleMode);
    m_progressPage->SetDepotConfig(config);

    // The task is made before ConfigurePatchingDirector runs, but it only gets the director's
    // pointer and starts afterwards, in SetRunningTask.
    PatcherTask* task = PatchRunnerFactoryInstance()(m_director.get());
    ConfigurePatchingDirector(config, *m_director);
    if (PatchRunnerInterface* runner = AsPatchRunner(task))
        runner->SetMode(PatchRunnerInterface::kModeVersions);
    SetRunningTask(taskType, task);
}

std::vector<std::string> VeskPatchUI::RunnerStringList() const
{
    // A sign-in result carries no counted entries to hand on: the list stays empty.
    return {};
}

// The director is configured step by step, the runner is made, and the sign-in lifetime is checked
// last, before the task is started.
void VeskPatchUI::StartPatch(int taskType, bool fullRepair, bool recovery)
{
    slot_addLog(LogLevelNotice, QStringLiteral("Beginning patch: %1").arg(QString::fromStdString(TargetVersion())));
    m_director->SetRecoveryAllowed(true);
    m_director->SetVersion(m_selectedVersion.version.c_str());
    m_director->SetRemoveVersionFolder(m_selectedVersion.oldVersionFolder.c_str());
    // RedownloadFromZero selects recovery mode 2, and anything else mode 1.
    m_director->SetRecoveryMode(m_depotConfig.RedownloadFromZero ? 2 : 1);
    m_director->SetFullRepair(fullRepair);
    // VerifySslCert is read from the patcher's ini file each time, and defaults to true when the
    // key is absent.
    m_director->SetVerifySsl(QSettings(PatcherConfigPath(), QSettings::IniFormat)
                                 .value(QStringLiteral("Patcher/VerifySslCert"), true)
                                 .toBool());
    m_director->SetAllowP2P(m_settings->AllowP2P());
    const bool withSignIn = m_depotConfig.PatchAuthentication != 0;
    ConfigureDirector(*m_director, withSignIn);

    PatcherTask* task = PatchRunnerFactoryInstance()(m_director.get());
    if (PatchRunnerInterface* runner = AsPatchRunner(task)) {
        runner->SetMode(PatchRunnerInterface::kModePatch);
        runner->SetUpdateNeeded(m_updateNeeded);
        runner->SetElevate(m_elevationNeeded);
        runner->SetDepotConfig(m_depotConfig);
        runner->SetRecovery(recovery);
        runner->SetStringList(RunnerStringList());
    }

    // A sign-in whose cookie runs out within the hour would fail the downloads half-way. A
    // sign-in without a patch cookie (some back ends bring none) is judged by its ticket.
    if (withSignIn) {
        // For example, a cookie expiring 30 minutes after ServerNow is earlier than ServerNow plus
        // 3600 seconds. It fails with 2020 and the player signs in again.
        const QDateTime& expiry = m_signIn.patchCookie.empty() ? m_signIn.ticketExpiry : m_signIn.cookieExpiry;
        if (expiry < ServerNow().addSecs(3600)) {
            // The task is deleted without having started, and the slot keeps whatever it held.
            delete task;
            ReportError(
                tr("Authentication expired", "Authentication"),
                tr("Your login session has expired. Please log-in again to continue. (Error #2020)", "Authentication"),
                PatchResultInfo(), 2020, true);
            ClearSignIn();
            ShowHomeScreen();
            return;
        }
    }
    SetRunningTask(taskType, task);
}

void VeskPatchUI::ClearSignIn()
{
    m_loginName.clear();
    m_signIn.Reset();
    m_ui->password->clear();
    m_ui->secondFactor->clear();
}

void VeskPatchUI::on_recoverButton_clicked()
{
    if (ShowMessageBox(this, QMessageBox::Question, tr("Begin Recovery", "Recovery"),
                       tr("Would you like to begin file recovery? This process is time consuming.", "Recovery"),
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        BeginRecovery();
}

// Deleting the manifest makes the full repair start afresh. If the delete fails, this is logged
// and the repair goes on anyway.
void VeskPatchUI::BeginRecovery()
{
    const QString path = QStringLiteral("%1/%2").arg(QString::fromUtf8(m_depotConfig.LocalDir.c_str()),
                                                     QString::fromUtf8(m_depotConfig.ManifestName.c_str()));
    if (!QFile::remove(path))
        slot_addLog(LogLevelWarning, QStringLiteral("Failed to delete manifest %1. Continuing anyway").arg(path));
    StartPatch(TaskPatch, true, true);
}

void VeskPatchUI::on_combo_versions_currentIndexChanged(int)
{
    bool ok = false;
    const int row = m_ui->combo_versions->currentData().toInt(&ok);
    // The cast to unsigned turns a negative row into a huge value, so the single bound check also
    // rejects -1.
    if (m_ui->combo_versions->count() == 0 || !ok || static_cast<unsigned>(row) >= m_versionRows.size())
        return;
    m_selectedVersion = m_versionRows[static_cast<size_t>(row)];
    m_targetVersion = m_selectedVersion.version.c_str();
    // Screen 1 is shown before the notes are examined, even when there are no notes.
    SetScreen(1);
    QString notes = QString::fromUtf8(m_selectedVersion.releaseNotes.c_str());
    if (notes.trimmed().isEmpty()) {
        // A version without release notes: the news view stays empty (the server's folder or an
        // error page would take its place otherwise).
        ClearNewsView();
        slot_addLog(LogLevelInfo,
                    QStringLiteral("No release notes for version %1").arg(QString::fromUtf8(m_targetVersion.c_str())));
        return;
    }
    if (QUrl(notes).isRelative())
        notes = QStringLiteral("%1/%2").arg(QString::fromUtf8(m_depotConfig.RemoteUrl.c_str()), notes);
    notes.replace(QStringLiteral("_en"), QLatin1Char('_') + m_settings->LanguageCode());
    m_ui->webView->setUrl(QUrl(notes));
    slot_addLog(LogLevelInfo, QStringLiteral("Loading Release notes from %1").arg(notes));
}

}  // namespace ZEL
