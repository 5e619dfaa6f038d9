// The launcher's self-update: the version check at start, the comparison with the own build
// version and the hand-over to the self-updater.
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegExp>

#include <cerrno>

#include "VeskPatchUI.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "os/Elevation.h"
#include "os/FileSystem.h"
#include "os/Process.h"
#include "text/Logger.h"

namespace ZEL {
namespace {

// The shape of a full build version: channel, two numbers, letter, changelist.
const char kVersionPattern[] = "\\w*-\\d*-\\d*-\\w-\\d*";

}  // namespace

bool VeskPatchUI::StartSelfVersionCheck()
{
    if (m_patcherVersionUrl.empty() || GetBuildChangelist() == QLatin1String("local") || m_noUpdate)
        return false;
    if (m_selfVersionCheck && m_selfVersionCheck->isRunning())
        return false;
    m_selfVersionCheck = std::make_unique<SelfVersionChecker>();
    m_selfVersionCheck->SetUrl(m_patcherVersionUrl.c_str());
    m_selfVersionCheck->SetRecipient(this);
    m_selfVersionCheck->start();
    return true;
}

void VeskPatchUI::OnSelfVersionResult(const char* text, int result)
{
    emit signal_selfVersion(QString::fromUtf8(text), result);
}

void VeskPatchUI::slot_selfVersion(QString version, int)
{
    const QString own = GetBuildVersionString().trimmed();
    const QString remote = version.trimmed();
    enum { kGoOn, kUpdate, kQuit } next = kGoOn;
    if (remote.isEmpty()) {
        ShowError(tr("Error!"), tr("Unable to connect with the patch server, please try again later. (Error #1021)"));
    } else if (!QRegExp(QLatin1String(kVersionPattern), Qt::CaseSensitive, QRegExp::RegExp).exactMatch(remote)) {
        ShowError(tr("Error!"),
                  tr("Invalid version string received from the patch server, please try again later. (Error #1021)"));
    } else if (remote != own) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Update required. Remote version: {0}", remote.toStdString());
        next = ShowMessageBox(this, QMessageBox::Question, tr("Update Required"),
                              tr("VeskPatch needs updating. Update now?"), QMessageBox::Ok | QMessageBox::Cancel) ==
                       QMessageBox::Ok
                   ? kUpdate
                   : kQuit;
    }
    if (next == kGoOn) {
        // The task runner's sign-in (for a direct sign-in) or version list follows here.
        return;
    }
    if (next == kUpdate)
        (void)StartSelfUpdater(remote.toLatin1().constData());
    close();
}

bool VeskPatchUI::NeedsElevation(const std::string& executable, const std::string& folder)
{
    const QFileInfo file(QString::fromStdString(executable));
    if (file.exists() && !file.isWritable())
        return true;
    const int error = os::CheckFolderWriteAccess(folder.c_str());
    return error == EACCES || error == EPERM || error == EROFS;
}

bool VeskPatchUI::StartSelfUpdater(const char* version)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Running self update for version {0}", version);
    // Relative to the installation, the current folder.
    const std::string program = QFileInfo(QString::fromStdString(m_selfUpdateExe)).absoluteFilePath().toStdString();
    const bool elevate =
        NeedsElevation(m_selfUpdateExe, QCoreApplication::applicationDirPath().toStdString());
    bool started = false;
    if (elevate) {
        os::ElevatedProcess process;
        started = os::StartElevated({program, version}, ConfiguredElevationHelper(), process) == 0;
        os::CloseHandle(process.process);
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
