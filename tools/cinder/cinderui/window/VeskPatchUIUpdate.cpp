// The launcher's self-update: the version check at start, the comparison with the own build
// version and the hand-over to the self-updater.
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegExp>

#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "log/Logger.h"
#include "os/Elevation.h"
#include "os/OwnedHandle.h"
#include "os/Process.h"

namespace ZEL {
namespace {

// The shape of a full build version: channel, two numbers, letter, changelist.
const char kVersionPattern[] = "\\w*-\\d*-\\d*-\\w-\\d*";

}  // namespace

// Returns false, starting nothing, when there is no version URL, on a "local" build, or when
// updates are turned off. Otherwise the checker becomes the running task.
bool VeskPatchUI::StartSelfVersionCheck()
{
    if (m_patcherVersionUrl.empty() || GetBuildChangelist() == QLatin1String("local") || m_noUpdate)
        return false;
    auto* checker = new SelfVersionChecker();
    checker->SetUrl(m_patcherVersionUrl.c_str());
    checker->SetRecipient(this);
    SetRunningTask(TaskSelfVersion, checker);
    return true;
}

// Passes the reply on as signal_selfVersion, and slot_selfVersion acts on it.
void VeskPatchUI::OnSelfVersionResult(const char* text, int result)
{
    emit signal_selfVersion(QString::fromUtf8(text), result);
}

void VeskPatchUI::slot_selfVersion(QString version, int)
{
    const QString own = GetBuildVersionString().trimmed();
    const QString remote = version.trimmed();
    // An empty or malformed reply shows an error but leaves next at kGoOn, so the launcher carries
    // on.
    enum { kGoOn, kUpdate, kQuit } next = kGoOn;
    if (remote.isEmpty()) {
        ShowError(tr("Error!"), tr("Unable to connect with the patch server, please try again later. (Error #1021)"));
    } else if (!QRegExp(QLatin1String(kVersionPattern), Qt::CaseSensitive, QRegExp::RegExp).exactMatch(remote)) {
        ShowError(tr("Error!"),
                  tr("Invalid version string received from the patch server, please try again later. (Error #1021)"));
    } else if (remote != own) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Update required. Remote version: {0}", remote.toStdString());
        next = ShowMessageBox(this, QMessageBox::Question, tr("Update Required"),
                              tr("VeskPatch needs updating. Update now?"),
                              QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                   ? kUpdate
                   : kQuit;
    }
    // Whether the updater actually started is not checked here. StartSelfUpdater reports its own
    // failure, and the window closes either way.
    if (next == kUpdate)
        (void)StartSelfUpdater(remote.toLatin1().constData());
    // The slot is cleared before close, so a close held back by m_closeWhenIdle happens now as
    // well.
    SetRunningTask(TaskNone, nullptr);
    if (next != kGoOn) {
        close();
        return;
    }
    // An unreachable or malformed version server never stops the launcher.
    if (IsDirectSignIn())
        StartAuthentication(TaskSignIn);
    else
        CheckVersions(TaskVersions);
}

bool VeskPatchUI::StartSelfUpdater(const char* version)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Running self update for version {0}", version);
    // Relative to the installation, the current folder.
    const std::string program = QFileInfo(QString::fromStdString(m_selfUpdateExe)).absoluteFilePath().toStdString();
    // Elevation is decided from the updater's path and the application's folder.
    const bool elevate =
        NeedsElevation(m_selfUpdateExe.c_str(), QCoreApplication::applicationDirPath().toUtf8().constData());
    bool started = false;
    if (elevate) {
        os::ElevatedProcess process;
        started = os::StartElevated({program, version}, ConfiguredElevationHelper(), process) == 0;
        // Wrapping the handle closes it when this block ends, without waiting for the updater.
        const os::OwnedHandle notWatched(process.process);  // the updater goes on by itself
    } else {
        uint32_t pid = 0;
        started = os::StartProcess(program, {program, version}, pid);
    }
    if (!started)
        ShowError(tr("Self Update Failed"),
                  tr("VeskPatch updater '%1' has failed to launch").arg(QString::fromStdString(m_selfUpdateExe)));
    return started;
}

}  // namespace ZEL
