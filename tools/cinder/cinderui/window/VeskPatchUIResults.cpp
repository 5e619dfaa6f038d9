// What the window does when a patch or streaming run ends: the message and report of each
// result code, the game's start after a patch-and-play run, and the full re-download of 102.
#include <QStringList>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/TaskbarProgress.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/Patcher.h"
#include "cinder/director/PatchingDirector.h"
#include "log/Logger.h"

namespace ZEL {

// Maps an outcome code to the window's reaction: a notice box, an error box with a player-facing
// number, a report without a box, or a full re-download; errorCode matters only to the worker and
// net-session failures.
VeskPatchUI::ResultAction VeskPatchUI::ActionForResult(int code, int errorCode)
{
    const QString failed = tr("Patch Failed");
    // Error results share the "Patch Failed" title; number is the one shown to the player and
    // handed to ReportError as the logged code.
    const auto error = [&](int number, const QString& text) {
        return ResultAction{ResultAction::kError, failed, text, number};
    };
    // Report-only results carry no title or text and keep the outcome code itself as their number.
    const auto report = [&] { return ResultAction{ResultAction::kReportOnly, QString(), QString(), code}; };
    // One text serves two codes: its %1 is filled with 1022 or 1023 below.
    const QString noRights =
        tr("You don't have the necessary permissions to patch. Please restart the patcher with "
           "administrator privileges. (Error #%1)");
    switch (code) {
    case PatchingDirector::kResultPatched:
        // Notices use the director's own result code as their number.
        return {ResultAction::kNotice, tr("Patch Complete"), tr("Patch Successful."), PatchingDirector::kResultPatched};
    case PatchingDirector::kResultCurrent:
        return {ResultAction::kNotice, tr("No Patch Needed"), tr("Already up to date."),
                PatchingDirector::kResultCurrent};
    case PatchingDirector::kResultFailed:
        // The %1 in this text is filled later, in slot_patchFinished, with the first error message
        // logged.
        return error(1001, tr("Patching has failed. (Error #1001)\nLast Message: %1"));
    // Disk space, a cancel and a declined elevation are only reported: no box comes from these
    // codes.
    case PatchingDirector::kResultDiskSpace: return report();
    case PatchingDirector::kResultNoBaseVersion:
        // Not an error box: slot_patchFinished reports this code and may restart the task as a
        // full repair.
        return {ResultAction::kFullRedownload, QString(), QString(), PatchingDirector::kResultNoBaseVersion};
    case PatchingDirector::kResultVersions:
        return error(
            1002, tr("Cannot download the update list at this time. Please try again in a few minutes. (Error #1002)"));
    case PatchingDirector::kResultDownload: return error(1003, tr("Downloading failed. (Error #1003)"));
    case PatchingDirector::kResultDownloadMismatch:
        return error(1004, tr("Downloaded files are corrupted. (Error #1004)\nLast Message: %1"));
    case PatchingDirector::kResultApply:
        return error(1005, tr("Unable to apply patch. (Error #1005)\nLast Message: %1"));
    case PatchingDirector::kResultRemoteManifest:
        return error(1006, tr("Failed to download remote manifest. (Error #1006)"));
    case PatchingDirector::kResultInstallMismatch:
        return error(1007, tr("New version doesn't match expected result. (Error #1007)"));
    case PatchingDirector::kResultMove: return error(1008, tr("Failed to move existing files. (Error #1008)"));
    case PatchingDirector::kResultCancelled: return report();
    case PatchingDirector::kResultHostNotResolved:
        return error(1009, tr("Could not connect to update server. Please check your network settings. (Error #1009)"));
    case PatchingDirector::kResultConnectFailed:
        return error(1010, tr("Cannot connect to update server. Please try again in a few minutes. (Error #1010)"));
    case PatchingDirector::kResultNotFound:
        return error(
            1011,
            tr("Cannot download the update files at this time. Please try again in a few minutes. (Error #1011)"));
    case PatchingDirector::kResultRecovery:
        // Recovery has its own title instead of "Patch Failed".
        return {ResultAction::kError, tr("Recovery Failed"),
                tr("Cannot recover at this time. Please try again in a few minutes. (Error #1012)"), 1012};
    case PatchingDirector::kResultCreateFolder:
        return error(
            1027,
            tr("Can't create local folders for patching. Please re-run with Administrator privileges. (Error #1027)"));
    case PatchingDirector::kResultDownloadManifest:
        return error(
            1028,
            tr("Unable to determine list of files to download. Please try again in a few minutes. (Error #1028)"));
    case PatchingDirector::kResultNoVersion:
        return error(1029,
                     tr("Unable to determine the current version. Please try again in a few minutes. (Error #1029)"));
    case PatchingDirector::kResultVerify:
        return error(1030, tr("Verification of patch results failed. Please try again later. (Error #1030)"));
    case PatchingDirector::kResultDownloadOther:
        return error(1031, tr("Downloads stalled and were unable to complete. There may be a problem with your "
                              "connection. (Error #1031)"));
    case PatchingDirector::kResultBadRange:
        return error(1032, tr("Patching server was unable to resume your download request. (Error #1032)"));
    case PatchingDirector::kResultReceive:
        return error(1033, tr("There was an error receiving data. Please try again. (Error #1033)"));
    case PatchingDirector::kResultTimedOut:
        return error(1034, tr("Network operation timed out. Please check your connection. (Error #1034)"));
    case PatchingDirector::kResultForbidden:
        return error(
            1035,
            tr("The server rejected a download. There may be a problem with your computer's clock. (Error #1035)"));
    // These codes are the window's own, not the director's, so the noRights text gets its number
    // here.
    case kResultElevationUnavailable: return error(1022, noRights.arg(1022));
    case kResultStartRefused: return error(1023, noRights.arg(1023));
    case kResultStartFailed:
        return error(1024, tr("Could not start patching process. (Error #1024)\nLast Message: %1"));
    case kResultChannelNotCreated:
        return error(1025, tr("Could not initiate communication with the patching process. (Error #1025)"));
    case kResultChannelBroken: return error(1026, tr("Error communicating with the patching process. (Error #1026)"));
    case kResultElevationDeclined: return report();
    case kResultStoreLocked:
        return error(1038,
                     tr("Data files are locked by another application. Please close all running instances of the game "
                        "before patching. (Error #1038)"));
    // The worker's own number is shown: errorCode 1042 gives "(Error #1042)" and is reported as
    // 1042.
    case kResultWorkerFailed: return error(errorCode, tr("Patching has failed. (Error #%1)").arg(errorCode));
    case kResultNetSessionFailed:
        return error(errorCode, tr("Peer-to-peer patching has failed. If you get this error consistently try disabling "
                                   "peer-to-peer downloads on the Settings screen. (Error #%1)")
                                    .arg(errorCode));
    default: break;
    }
    // A failure the window has no words for (the engine's 125, for one) must not end silently.
    if (code >= PatchingDirector::kResultFailed)
        return error(1001, tr("Patching has failed. (Error #1001)\nLast Message: %1"));
    return {};
}

bool VeskPatchUI::InstalledVersionIsNewer(const QString& installed, const QString& target)
{
    // Versions are split on '-'; part 0 is never compared and parts after 3 are ignored.
    const QStringList mine = installed.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    const QStringList theirs = target.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    // Fewer than four parts on either side is never newer, so RepeatAsFullRepair then starts the
    // repair without asking.
    if (mine.size() <= 3 || theirs.size() <= 3)
        return false;
    // Example: "a-2-5-x" against "a-2-4-z" is newer because 5 > 4; a part that is not a number
    // counts as 0.
    for (int part = 1; part <= 2; ++part) {
        const int a = mine[part].toInt();
        const int b = theirs[part].toInt();
        if (a != b)
            return a > b;
    }
    // With parts 1 and 2 equal, part 3 decides as case-sensitive text: "10" sorts before "9" and
    // "B" before "a".
    return QString::compare(mine[3], theirs[3], Qt::CaseSensitive) > 0;
}

void VeskPatchUI::slot_patchFinished(PatchResultInfo result)
{
    // Stored before any branch, so the early launch return below keeps it too.
    m_lastResult = result;
    // The worker's channel is gone.
    m_channelPid = 0;
    m_channelMapping = 0;
    const int reported = result.resultCode;

    // A patch-and-play run that left the installation current starts the game at once.
    if (m_taskType == TaskPatchForPlay && m_depotConfig.LaunchMode != 0 &&
        (reported == PatchingDirector::kResultCurrent ||
         (reported == PatchingDirector::kResultPatched && m_autoLaunch))) {
        // 10000 is reported as progress 100.00 (see ReportUrl).
        m_lastProgressPercent = 10000;
        if (m_taskbar) {
            m_taskbar->SetUrgent(false);
            m_taskbar->SetProgress(-1);
        }
        m_progressPage->SetResult(reported);
        // A cancel requested during the run still ends it here, but the game is not started.
        if (!m_cancelRequested)
            LaunchGame();
        return;
    }

    // A confirmed cancel turns a failure into 110; a run that finished anyway (10, 11) left the
    // installation current and keeps its result, so the page offers PLAY.
    int code = reported;
    // Example: a cancel that ends as kResultDownload becomes kResultCancelled, which is only
    // reported; one ending as kResultPatched stays a success.
    if (m_cancelRequested) {
        if (code != PatchingDirector::kResultPatched && code != PatchingDirector::kResultCurrent)
            code = PatchingDirector::kResultCancelled;
        m_cancelRequested = false;
    }
    m_progressPage->SetResult(code);
    if (m_taskbar)
        m_taskbar->SetUrgent(code != PatchingDirector::kResultPatched && code != PatchingDirector::kResultCurrent);

    ResultAction action = ActionForResult(code, result.errorCode);
    // Only this start error replaces the generic 1024 text; here errorMessage holds the helper
    // program's name, which the text shows.
    if (code == kResultStartFailed && result.errorCode == PatchRunnerInterface::kStartErrorHelperMissing) {
        // The game folder needs administrator rights and the program that gives them is missing:
        // the player learns which folder and which program, not a start error's number.
        const QString helper = QString::fromUtf8(result.errorMessage.c_str());
        action.text = tr("The game folder %1 cannot be written with your account, and %2, the program that patches "
                         "it with administrator rights, is not installed. Install %2 or make the folder writable for "
                         "your account, then try again. (Error #1024)")
                          .arg(QString::fromUtf8(m_depotConfig.LocalDir.c_str()), helper);
    }
    switch (action.kind) {
    case ResultAction::kNotice:
        ReportNotice(action.title, action.text, result, action.number);
        // Only an actual patch clears the update and elevation flags; kResultCurrent leaves them
        // as they were.
        if (code == PatchingDirector::kResultPatched) {
            m_updateNeeded = false;
            m_elevationNeeded = false;
            m_progressPage->SetPlayMode(false, false);
        }
        break;
    case ResultAction::kError: {
        // Only texts still holding %1 take the first logged error: 1001 shows "Last Message: "
        // followed by it, while the already numbered texts pass unchanged.
        const QString text = action.text.contains(QLatin1String("%1")) ? action.text.arg(FirstError()) : action.text;
        // show is true, so every kError result ends in a box.
        ReportError(action.title, text, result, action.number, true);
        break;
    }
    // Only the reports go out: no log line and no box for these codes.
    case ResultAction::kReportOnly: SendPatchReport(result, action.number); break;
    case ResultAction::kFullRedownload:
        // Reported before any question, so the report is sent even when RepeatAsFullRepair then
        // returns without patching.
        SendPatchReport(result, PatchingDirector::kResultNoBaseVersion);
        RepeatAsFullRepair();
        break;
    case ResultAction::kNothing: break;
    }
    // The common end: the button shows neither progress nor the error state any more (the box
    // told the player; an entry left marked would ask for attention for good).
    m_lastProgressPercent = 10000;
    if (m_taskbar) {
        m_taskbar->SetUrgent(false);
        m_taskbar->SetProgress(-1);
    }
}

void VeskPatchUI::RepeatAsFullRepair()
{
    // The type of the run that just ended; the repeated patch starts with it.
    const int taskType = m_taskType;
    // The installed version, read from the local manifest by a director of its own.
    PatchingDirector reader(nullptr);
    ConfigurePatchingDirector(m_depotConfig, reader);
    reader.SetRecoveryAllowed(false);
    (void)reader.RunStep(PatchingDirector::kLoadLocalManifest);
    const QString installed = QString::fromStdString(reader.GetPatcher().GetLocalVersion());
    const QString target = QString::fromUtf8(m_director->GetVersion());
    // The question appears only when the installed version is newer than the target; No or closing
    // the box returns without patching, and in every other case the repair starts at once.
    if (InstalledVersionIsNewer(installed, target) &&
        ShowMessageBox(
            this, QMessageBox::Question, tr("Region Not Updated"),
            tr("The region you are connecting to has not yet been updated, but will be soon.                     "
               "If you want to play now in this region a full re-download is necessary.  Proceed?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The same task type starts again, with true as its second argument.
    StartPatch(taskType, true, false);
}

}  // namespace ZEL
