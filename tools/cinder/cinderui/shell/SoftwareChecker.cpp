/*
 * Checks that the game's graphics libraries and the system C++ runtime are present, and can fetch
 * and run the graphics runtime setup. Check tests both, calls InstallDirectX when a library fails
 * to load, and gathers every remaining problem into one rich-text box that asks whether to go on.
 * InstallDirectX downloads into a private temporary folder and runs the file only when its SHA-256
 * matches the configured digest. It then waits for the setup while keeping the event loop running.
 * RemoveAbandonedSetups clears folders with the same prefix.
 */
#include "cinder/cinderui/shell/SoftwareChecker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QWidget>

#include <cerrno>
#include <vector>

#include "cinder/cinderui/shell/BackgroundDownloader.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "os/Elevation.h"
#include "os/FileRename.h"
#include "os/OwnedHandle.h"
#include "os/PrivateTempFolder.h"
#include "os/Process.h"
#include "os/SharedLibrary.h"
#include "os/Wait.h"

namespace ZEL {
namespace {

// The wait loop alternates an event slice of up to 30 ms with a wait of up to 30 ms on the setup
// process, so the window keeps repainting while the setup's end is still noticed promptly.
constexpr double kPollSeconds = 0.030;
constexpr int kEventSliceMilliseconds = 30;
const char kCRuntimeLibrary[] = "libstdc++.so.6";
const char kSetupFileName[] = "dxwebsetup.exe";
const char kSetupFolderPrefix[] = "vesk-setup-";

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path without '/' gives an empty folder, so two such paths compare equal in HasCRuntime.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool HasExpectedDigest(const QString& path, const std::string& expectedHex)
{
    if (expectedHex.empty())
        return false;  // without a configured digest nothing downloaded is run
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error while hashing counts as a mismatch.
    if (!hash.addData(&file))
        return false;
    // The hex digits are compared case-insensitively against the trimmed configured digest, so an
    // upper-case digest with surrounding spaces still matches.
    return QString::fromLatin1(hash.result().toHex())
               .compare(QString::fromStdString(expectedHex).trimmed(), Qt::CaseInsensitive) == 0;
}

// A started setup: its process handle and how to collect its end.
struct StartedSetup {
    os::ElevatedProcess process;
    bool started = false;
};

// `folder` is the lock of the setup's folder: the setup holds it too, so that its folder counts
// as in use while it runs, even once the launcher has gone.
StartedSetup StartSetup(const std::string& program, os::Handle folder)
{
    StartedSetup setup;
    uint32_t pid = 0;
    int error = 0;
    // On success, the pid is opened to get a handle for the wait. The folder handle is passed so
    // that the child inherits it.
    if (os::StartProcessInheriting(program, {program}, {folder}, pid)) {
        setup.process.pid = pid;
        setup.process.process = os::OpenProcess(pid);
        // errno is read right after the failure. Only EACCES leads to the elevated retry; any
        // other error leaves started false.
        setup.started = true;
    } else if ((error = errno) == EACCES) {
        // Not ours to run: again, through the elevation helper.
        setup.started = os::StartElevated({program}, ConfiguredElevationHelper(), setup.process) == 0;
    }
    return setup;
}

}  // namespace

bool SoftwareChecker::Check(QWidget* parent)
{
    QString message;
    if (!HasDirectX9()) {
        ShowMessageBox(parent, QMessageBox::Information, tr("Graphics runtime missing!", "Software Checker"),
                       tr("The graphics libraries the game needs could not be loaded. The graphics runtime setup will "
                          "now be downloaded and run.",
                          "Software Checker"),
                       QMessageBox::Ok);
        // A failed install adds a line to the final box instead of ending the check.
        if (!InstallDirectX(parent))
            message += tr("The graphics runtime setup failed to install\n");
    }
    if (!HasCRuntime()) {
        // Escaped because the final box is rich text and the address goes inside an href
        // attribute.
        const QString address =
            QString::fromStdString(LauncherServices::Current().Value(LauncherServices::kCRuntimeDownloadUrl))
                .toHtmlEscaped();
        message += tr("The system's C++ runtime (libstdc++) was not found <br> ") + QStringLiteral("<a href=\"") +
                   address + QStringLiteral("\">") + tr("Click here to download") + QStringLiteral("</a><br>\n");
    }
    // With nothing missing, no box appears and the check passes.
    if (message.isEmpty())
        return true;
    message += tr("Do you wish to continue?");
    // Only Yes continues; No, or any other scripted answer, makes Check return false.
    return ShowMessageBox(parent, QMessageBox::Information, tr("Missing Software!", "Software Checker"), message,
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, Qt::RichText) == QMessageBox::Yes;
}

// The result is ignored, so failing to clear old folders never stops the launcher.
void SoftwareChecker::RemoveAbandonedSetups()
{
    (void)os::RemoveAbandonedTempFolders(os::TempFolder().c_str(), kSetupFolderPrefix);
}

bool SoftwareChecker::HasDirectX9()
{
    const QStringList libraries =
        QString::fromStdString(LauncherServices::Current().Value(LauncherServices::kGraphicsLibraries))
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Every listed library must load. Names are trimmed and blank entries skipped, so " libGL.so.1
    // , " checks one library, and an empty setting passes.
    for (const QString& library : libraries) {
        const QString name = library.trimmed();
        if (!name.isEmpty() && !os::CanLoadLibrary(name.toStdString()))
            return false;
    }
    return true;
}

bool SoftwareChecker::HasCRuntime()
{
    std::string runtime;
    // Looks the runtime up among the libraries already loaded in this process; not finding it
    // counts as missing.
    if (!os::GetLoadedLibraryPath(kCRuntimeLibrary, runtime))
        return false;
    const std::string program = os::GetOwnExecutablePath();
    if (program.empty())
        return false;
    // A private copy next to the launcher does not count.
    return FolderOf(runtime) != FolderOf(program);
}

bool SoftwareChecker::InstallDirectX(QWidget* parent)
{
    const LauncherServices& services = LauncherServices::Current();
    // A folder of our own, so that nobody can swap the file between its check and its start;
    // removed when this returns, or at the next start after a kill.
    os::PrivateTempFolder folder;
    // A folder that cannot be created gets the same 4001 box as a failed download.
    if (!folder.Create(os::TempFolder().c_str(), kSetupFolderPrefix)) {
        ShowMessageBox(parent, QMessageBox::Critical, tr("Download Failed", "Download"),
                       tr("Unable to download the graphics runtime setup. (Error #4001)"), QMessageBox::Ok);
        return false;
    }
    const QString localPath =
        QString::fromLocal8Bit(folder.Path().c_str()) + QLatin1Char('/') + QLatin1String(kSetupFileName);

    bool succeeded = false;
    {
        BackgroundDownloader downloader(parent);
        downloader.Start(QString::fromStdString(services.Value(LauncherServices::kDirectXSetupUrl)), localPath,
                         QString(), QString());
        // Cancelling the download returns false without a box.
        if (downloader.exec() == QDialog::Rejected)
            return false;
        succeeded = downloader.Succeeded();
    }
    // A failed download and a digest mismatch, including an empty configured digest, give the same
    // box, and the file is never started.
    if (!succeeded || !HasExpectedDigest(localPath, services.Value(LauncherServices::kDirectXSetupSha256))) {
        ShowMessageBox(parent, QMessageBox::Critical, tr("Download Failed", "Download"),
                       tr("Unable to download the graphics runtime setup. (Error #4001)"), QMessageBox::Ok);
        return false;
    }
    // Makes the file executable, and readable and writable, for its owner only.
    QFile::setPermissions(localPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    StartedSetup setup = StartSetup(localPath.toStdString(), folder.LockHandle());
    const os::OwnedHandle setupProcess(setup.process.process);
    if (!setup.started) {
        ShowMessageBox(parent, QMessageBox::Critical, tr("Setup Failed", "Download"),
                       tr("The graphics runtime setup failed to start. (Error #4002)"), QMessageBox::Ok);
    }
    // The parent stays disabled for the whole wait, so the launcher cannot be used while the setup
    // runs.
    if (parent)
        parent->setEnabled(false);
    // A setup that started without a process handle is not waited for.
    if (setup.started && setup.process.process != os::kNullHandle) {
        os::ElevatedExit exit;
        // Loops until GetElevatedExit reports that the setup has ended, handling events between
        // waits.
        while (!os::GetElevatedExit(setup.process, exit)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMilliseconds);
            os::Handle handle = setup.process.process;
            (void)os::WaitForAny(&handle, 1, kPollSeconds);
        }
    }
    if (parent)
        parent->setEnabled(true);
    return true;
}

}  // namespace ZEL
