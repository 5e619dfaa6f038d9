// What a running patch runner reports to the window: its callbacks run on the runner's thread
// and only emit queued signals; the slots here do the work on the GUI thread (progress and its
// throttle, phases and the benchmark, the peer-to-peer prompt, low disk space, the version
// list and the play or update state).
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/cinderui/window/AkamaiDialog.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/TaskbarProgress.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/Patcher.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "log/Logger.h"
#include "os/FileSystem.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// At most one progress signal per change of a hundredth of a percent, otherwise one per this.
constexpr qint64 kProgressSignalMilliseconds = 200;
// The debug log gets at most one progress line per this many milliseconds, timed by the same
// replaceable clock as the signal throttle.
constexpr qint64 kProgressLogMilliseconds = 10000;
// 2^30 bytes. Both the free-space log line and the low-disk-space message divide by this, so "GB"
// here means binary gigabytes.
constexpr double kBytesPerGigabyte = 1073741824.0;
// The benchmark, started from the installation folder (the current directory).
const char kDeviceScoutProgram[] = "devicescout.exe";

// A steady clock, so changing the wall clock cannot stall or burst the throttles. Its epoch is
// arbitrary, so only differences between readings mean anything.
qint64 SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One clock shared by every window, kept as a function-local static. OnProgress reads it on the
// runner's thread and slot_setProgress reads it on the GUI thread; SetProgressClock replaces it.
VeskPatchUI::MillisecondClock& ProgressClock()
{
    static VeskPatchUI::MillisecondClock clock = SteadyMilliseconds;
    return clock;
}

// More than `limit` since `last` (-1: never), either way round.
bool Elapsed(qint64 last, qint64 now, qint64 limit)
{
    // llabs makes a clock that moved backwards count as well. With last 5000, now 4700 and limit
    // 200, |−300| > 200 counts as elapsed. A gap of exactly the limit does not, since 200 > 200 is
    // false.
    return last < 0 || std::llabs(now - last) > limit;
}

}  // namespace

void VeskPatchUI::SetProgressClock(MillisecondClock clock)
{
    // An empty clock restores the steady clock, so the throttles never call an empty function
    // object.
    ProgressClock() = clock ? std::move(clock) : SteadyMilliseconds;
}

// Every connection but one is queued, so each slot runs on the GUI thread whichever thread emits.
void VeskPatchUI::ConnectRunnerSignals()
{
    // The name registration lets a ProgressInfo be copied into a queued signal's event. Without
    // it, the queued connection cannot carry the argument.
    qRegisterMetaType<ProgressInfo>("ProgressInfo");
    connect(this, &VeskPatchUI::signal_setProgress, this, &VeskPatchUI::slot_setProgress, Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_channelCreated, this, &VeskPatchUI::slot_channelCreated, Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_pakDownloadsComplete, this, &VeskPatchUI::slot_pakDownloadsComplete,
            Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_pakDownloadsThrottled, this, &VeskPatchUI::slot_pakDownloadsThrottled,
            Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_pakDownloadsUnthrottled, this, &VeskPatchUI::slot_pakDownloadsUnthrottled,
            Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_displayPeerToPeerPrompt, this, &VeskPatchUI::slot_displayPeerToPeerPrompt,
            Qt::QueuedConnection);
    // The runner waits here until the list has been applied (and a patch it starts installed).
    connect(this, &VeskPatchUI::signal_newVersions, this, &VeskPatchUI::slot_newVersions, Qt::BlockingQueuedConnection);
    connect(this, &VeskPatchUI::signal_setPhase, this, &VeskPatchUI::slot_setPhase, Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_lowDiskSpace, this, &VeskPatchUI::slot_lowDiskSpace, Qt::QueuedConnection);
    connect(this, &VeskPatchUI::signal_authToken, this, &VeskPatchUI::slot_authToken, Qt::QueuedConnection);
}

// ---- callbacks (runner's thread) ----------------------------------------------------------

void VeskPatchUI::OnLog(const char* text)
{
    // Logs straight through AddLog on the runner's thread, without a signal.
    AddLog(LogLevelInfo, text);
}

void VeskPatchUI::OnError(const char* text)
{
    AddLog(LogLevelError, text);
}

void VeskPatchUI::OnProgress(ProgressInfo& info)
{
    // Hundredths of a percent, truncated: 99.999 stays 9999 until the run really is done.
    const double hundredths = std::isfinite(info.percent) ? info.percent * 100.0 : 0.0;
    // The clamp keeps the int in range for huge or negative percents, and isfinite turns NaN or
    // infinity into 0. Example: 42.3456% gives 4234.56, which truncates to 4234.
    const int percent = static_cast<int>(std::clamp(hundredths, -1.0, 10000.0));
    const qint64 now = ProgressClock()();
    // A time of -1 counts as never sent, so the next call emits. Both members are updated before
    // the emit, so the following call compares against what was just sent.
    if (percent != m_lastProgressPercent || Elapsed(m_lastProgressSignal, now, kProgressSignalMilliseconds)) {
        m_lastProgressSignal = now;
        m_lastProgressPercent = percent;
        emit signal_setProgress(info);
    }
    // How a confirmed cancel reaches a download in this process.
    info.cancel = m_cancelRequested;
}

// Returning true for every block lets all data through; this window does not inspect downloaded
// bytes.
bool VeskPatchUI::OnData(const DownloadListEntry&, uint64_t, const void*, size_t)
{
    return true;
}

void VeskPatchUI::OnRequestSucceeded(const DownloadListEntry&)
{
}

void VeskPatchUI::OnRequestFailed(const DownloadListEntry&)
{
}

void VeskPatchUI::OnLowDiskSpace(uint64_t required, uint64_t available)
{
    // Converted to qint64 so the counts travel in the queued signal as a signed 64-bit Qt type.
    emit signal_lowDiskSpace(static_cast<qint64>(required), static_cast<qint64>(available));
}

void VeskPatchUI::OnPhase(int32_t phase)
{
    emit signal_setPhase(phase);
}

void VeskPatchUI::OnPatchFinished(PatchResultInfo& result)
{
    emit signal_patchFinished(result);
}

void VeskPatchUI::OnVersionsBegin()
{
    // Starts a fresh batch. The list the window shows, m_versionRows, stays untouched until
    // slot_newVersions copies this one over.
    m_incomingVersionRows.clear();
}

void VeskPatchUI::OnVersion(const char* first, const char* second, const char* third, const char* fourth)
{
    // VersionRow receives the third argument first, so this order must follow VersionRow's
    // declared fields.
    m_incomingVersionRows.push_back(VersionRow{third, first, second, fourth});
}

void VeskPatchUI::OnVersionsEnd(int32_t result)
{
    // Blocking: this returns only after slot_newVersions has finished on the GUI thread, so the
    // runner cannot clear m_incomingVersionRows while it is being copied. It must not be called on
    // the GUI thread itself, where a blocking queued connection deadlocks.
    emit signal_newVersions(result);
}

void VeskPatchUI::OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle)
{
    // The 32-bit handle is widened through uintptr_t into a pointer only to travel in the signal;
    // slot_channelCreated turns it back into an integer.
    emit signal_channelCreated(static_cast<int>(workerPid),
                               reinterpret_cast<void*>(static_cast<uintptr_t>(mappingHandle)));
}

void VeskPatchUI::OnPakDownloadsComplete()
{
    emit signal_pakDownloadsComplete();
}

void VeskPatchUI::OnPakDownloadsThrottled(bool forced)
{
    emit signal_pakDownloadsThrottled(forced);
}

void VeskPatchUI::OnPakDownloadsUnthrottled()
{
    emit signal_pakDownloadsUnthrottled();
}

void VeskPatchUI::OnDisplayPeerToPeerPrompt()
{
    emit signal_displayPeerToPeerPrompt();
}

// ---- slots (GUI thread) -------------------------------------------------------------------

void VeskPatchUI::slot_setProgress(ProgressInfo progress)
{
    // Without a page, progress is only logged.
    if (m_progressPage != nullptr)
        m_progressPage->SetProgress(progress);
    const qint64 now = ProgressClock()();
    if (!Elapsed(m_lastProgressLog, now, kProgressLogMilliseconds))
        return;
    m_lastProgressLog = now;
    // The install folder's free space is read here on the GUI thread, and only when a log line is
    // due.
    const double freeGigabytes =
        static_cast<double>(os::FreeDiskSpace(m_depotConfig.LocalDir.c_str())) / kBytesPerGigabyte;
    // In arg(freeGigabytes, 3, 'g') the 3 is a minimum field width, not a precision, so the value
    // prints with the default six significant digits.
    const QString line = QStringLiteral("%1: %2 of %3. SmoothedRate = %4, InstantaneousRate = %5, Free Space %6 GB")
                             .arg(PhaseName(m_phase), FormatFileSize(static_cast<qint64>(progress.bytesDone)),
                                  FormatFileSize(static_cast<qint64>(progress.bytesTotal)),
                                  FormatTransferRate(static_cast<qint64>(progress.averageRate)),
                                  FormatTransferRate(static_cast<qint64>(progress.currentRate)))
                             .arg(freeGigabytes, 3, 'g');
    slot_addLog(LogLevelDebug, line);
}

void VeskPatchUI::slot_setPhase(int p)
{
    // Stored first because Play and the progress log both read m_phase.
    m_phase = p;
    if (m_progressPage != nullptr)
        m_progressPage->SetPhase(p);
    // Each entry into the downloading phase restarts the benchmark, stopping a previous one that
    // is still running.
    if (p == PatchingDirectorCallbacks::kDownloading)
        StartDeviceScout();
    // With auto-launch on, reaching this phase launches the game through Play, which still runs
    // its software check.
    if (p == kPhaseGameMayStart && m_autoLaunch)
        Play();
}

void VeskPatchUI::StartDeviceScout()
{
    if (m_deviceScout != nullptr) {
        // Its end must not release the one started next.
        m_deviceScout->disconnect(this);
        // kill ends the process at once. deleteLater defers the delete to the event loop, so the
        // object outlives any signal it is still delivering.
        m_deviceScout->kill();
        m_deviceScout->deleteLater();
        m_deviceScout = nullptr;
    }
    // Parented to the window, so a process still alive when the window goes away is deleted with
    // it.
    m_deviceScout = new QProcess(this);
    // qOverload selects finished(int, ExitStatus). The slot takes no arguments and finds its
    // process through sender().
    connect(m_deviceScout, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &VeskPatchUI::slot_deviceScoutFinished);
    // If the program fails to start, QProcess emits errorOccurred rather than finished, so
    // m_deviceScout keeps pointing at it until the next start replaces it.
    m_deviceScout->start(QDir::current().absoluteFilePath(QLatin1String(kDeviceScoutProgram)), QStringList(),
                         QIODevice::ReadWrite);
    // Sends a report with an empty result and code 1 each time the benchmark starts.
    SendPatchReport(PatchResultInfo(), 1);
}

void VeskPatchUI::slot_deviceScoutFinished()
{
    // Called directly, or by a non-process sender, this does nothing.
    auto* process = qobject_cast<QProcess*>(sender());
    if (process == nullptr)
        return;
    process->deleteLater();
    // Only the current process clears the member; any other finished process is just deleted.
    if (process == m_deviceScout)
        m_deviceScout = nullptr;
}

void VeskPatchUI::slot_channelCreated(int pid, void* mapping)
{
    m_channelPid = pid;
    // The handle is kept as a plain integer again, alongside the worker's pid.
    m_channelMapping = reinterpret_cast<uintptr_t>(mapping);
}

void VeskPatchUI::slot_pakDownloadsComplete()
{
    if (m_progressPage != nullptr)
        m_progressPage->PakDownloadsComplete();
}

void VeskPatchUI::slot_pakDownloadsThrottled(bool forced)
{
    if (m_progressPage != nullptr)
        m_progressPage->SetThrottled(true, forced);
}

void VeskPatchUI::slot_pakDownloadsUnthrottled()
{
    if (m_progressPage != nullptr)
        m_progressPage->SetThrottled(false, false);
}

void VeskPatchUI::slot_displayPeerToPeerPrompt()
{
    MessageBoxRecord question;
    question.icon = QMessageBox::Question;
    question.title = tr("VESK P2P");
    question.text =
        tr("The VESK patcher supports using peer-to-peer connections to improve download speeds. Would "
           "you like to enable P2P?");
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.buttonTexts[QMessageBox::Yes] = tr("Yes, use P2P");
    question.buttonTexts[QMessageBox::No] = tr("No, don't use P2P");
    // P2P counts as accepted only if the user answers Yes and then also accepts AkamaiDialog's
    // terms.
    bool accepted = ShowMessageBox(this, question) == QMessageBox::Yes;
    if (accepted) {
        AkamaiDialog terms(this);
        accepted = terms.exec() == QDialog::Accepted;
    }
    // The task may have ended while the prompts were open. The answer is then dropped, and a
    // decline is not saved either.
    PatchRunnerInterface* runner = AsPatchRunner(m_task);
    if (runner == nullptr)
        return;
    if (accepted) {
        runner->AcceptPeerToPeer();
        return;
    }
    // A decline is written to the settings and saved before the runner is told.
    m_settings->SetAllowP2P(false);
    m_settings->Save();
    runner->DeclinePeerToPeer();
}

void VeskPatchUI::slot_lowDiskSpace(qint64 required, qint64 available)
{
    const QLocale numbers = VeskSettings::NumberLocale();
    const auto gigabytes = [&numbers](qint64 bytes) {
        // Uses the settings' number locale with two decimals: 5368709120 bytes gives 5.00.
        return numbers.toString(static_cast<double>(bytes) / kBytesPerGigabyte, 'f', 2);
    };
    ShowError(tr("Low Disk Space", "Error"),
              tr("Patching requires %1GB of disk space. You only have %2GB. (Error #1017)", "Error")
                  .arg(gigabytes(required), gigabytes(available)));
}

void VeskPatchUI::slot_newVersions(int result)
{
    // Here kResultPatched means the list arrived. It is applied, then either Patch and Play goes
    // on to the patch or the recovery flag is checked.
    if (result == PatchingDirector::kResultPatched) {
        ApplyVersionList();
        if (m_taskType == TaskVersionsForPlay) {
            StartPatch(TaskPatchForPlay, false, false);
        } else {
            // ForceRecovery in the patcher's INI is one-shot: removed and synced before recovery
            // begins, so one setting triggers it at most once.
            QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
            const QString key = QStringLiteral("Patcher/ForceRecovery");
            if (settings.value(key, false).toBool()) {
                settings.remove(key);
                settings.sync();
                BeginRecovery();
            }
        }
    } else {
        // Marked urgent before the error is shown; the block at the end clears it again whatever
        // the result.
        if (m_taskbar)
            m_taskbar->SetUrgent(true);  // the button's error state
        switch (result) {
        case PatchingDirector::kResultHostNotResolved:
            ShowError(tr("Update List Failed", "Patch Result"),
                      tr("Could not connect to update server. Please check your network settings. (Error #1013).",
                         "Patch Result"));
            break;
        case PatchingDirector::kResultConnectFailed:
            ShowError(tr("Update List Failed", "Patch Result"),
                      tr("Cannot connect to update server. Please try again in a few minutes. (Error #1014).",
                         "Patch Result"));
            break;
        case PatchingDirector::kResultNotFound:
            ShowError(tr("Update List Failed", "Patch Result"),
                      tr("Cannot download the update list at this time. Please try again in a few minutes. (Error "
                         "#1015).",
                         "Patch Result"));
            break;
        // Any result not listed above gets the generic #1016 message.
        default:
            ShowError(tr("Version Download Failed"),
                      tr("Cannot update to the current version at this time. Please try again in a few minutes. "
                         "(Error #1016)"));
            break;
        }
    }
    if (m_taskbar) {
        m_taskbar->SetUrgent(false);
        // Set to -1 after every list, whatever the result.
        m_taskbar->SetProgress(-1);
    }
}

void VeskPatchUI::ApplyVersionList()
{
    // A copy, not a move. The runner is waiting on the blocking signal meanwhile, so the batch
    // cannot change during the copy.
    m_versionRows = m_incomingVersionRows;
    // The first item added and a changed index run the version selection through the box.
    FillVersionBox();
    QComboBox* box = m_ui->combo_versions;
    // The saved index is reapplied only if the new list still has it; otherwise the box keeps its
    // own choice.
    if (m_selectedVersionIndex < box->count())
        box->setCurrentIndex(m_selectedVersionIndex);

    // The streaming check runs only when the manifest version already matches.
    m_updateNeeded = NeedsUpdate();
    if (!m_updateNeeded && IsStreamingDepot())
        m_updateNeeded = NeedsStreamingUpdate();
    m_elevationNeeded = NeedsElevation(m_depotConfig.Executable.c_str(), m_depotConfig.LocalDir.c_str());
    if (m_progressPage != nullptr)
        m_progressPage->SetPlayMode(m_updateNeeded, m_elevationNeeded);
}

void VeskPatchUI::FillVersionBox()
{
    QComboBox* box = m_ui->combo_versions;
    box->clear();
    // Each item's data is its row index, so a selection maps back to m_versionRows even when
    // labels repeat.
    for (size_t i = 0; i < m_versionRows.size(); ++i)
        box->addItem(QString::fromStdString(m_versionRows[i].label), static_cast<int>(i));
}

bool VeskPatchUI::NeedsUpdate()
{
    // A throwaway director built with null, and with recovery off, so reading the local manifest
    // cannot start a repair. A manifest that fails to load counts as needing an update.
    PatchingDirector director(nullptr);
    ConfigurePatchingDirector(m_depotConfig, director);
    director.SetRecoveryAllowed(false);
    if (!director.RunStep(PatchingDirector::kLoadLocalManifest))
        return true;
    m_localVersion = director.GetPatcher().GetLocalVersion();
    // A plain text comparison: any difference from the selected version, older or newer, means an
    // update.
    return std::string(m_localVersion.c_str()) != m_selectedVersion.version;
}

bool VeskPatchUI::NeedsStreamingUpdate()
{
    // The sign-in's string list is always empty, and this check does not take one.
    StreamingManager manager;
    // SetDepotConfig's return value is taken directly as the answer.
    return manager.SetDepotConfig(m_depotConfig);
}

bool VeskPatchUI::NeedsElevation(const char* executable, const char* folder)
{
    // Only a refusal counts: a missing executable (a first installation) or a read-only file
    // system is not something administrator rights would change.
    const auto refused = [](int error) { return error == EACCES || error == EPERM; };
    // A refusal on either the executable or the folder is enough. A null or empty path skips its
    // check.
    if (executable != nullptr && *executable != '\0' && refused(os::CheckFileWriteAccess(executable)))
        return true;
    return folder != nullptr && *folder != '\0' && refused(os::CheckFolderWriteAccess(folder));
}

}  // namespace ZEL
