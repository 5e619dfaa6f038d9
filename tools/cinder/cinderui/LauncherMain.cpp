/*
 * Runs the launcher side of the program. It parses the command line and stops when there is no
 * display. Inside one scope it hands auto-launch requests to a running launcher, takes the
 * single-instance lock, registers the instance and builds the main window. The window gets every
 * parsed option before Start is called. A successful start enters the Qt event loop, a failed
 * start with error text shows that error, and a failed start without text ends quietly.
 */
#include "cinder/cinderui/LauncherMain.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "cinder/cinderui/shell/LauncherOptions.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/ProcessImages.h"
#include "cinder/cinderui/shell/SingleInstanceGuard.h"
#include "cinder/cinderui/shell/SoftwareChecker.h"
#include "cinder/cinderui/shell/VeskPatchApplication.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "ipc/InstanceRegistry.h"
#include "os/Process.h"
#include "os/x11/DisplayCheck.h"

namespace ZEL {
namespace {

// One name keys both the single-instance lock and the registry record.
constexpr char16_t kInstanceName[] = u"veskpatch";

// Looks up this process's own image name and checks whether any other process runs under it; an
// empty name skips the check, and the launcher carries on after the warning either way.
void WarnWhenAnotherLauncherRuns()
{
    const uint32_t self = os::GetCurrentProcessId();
    const QString image = ProcessImageName(self);
    if (image.isEmpty() || !IsProcessRunning(image, self))
        return;
    ShowMessageBox(nullptr, QMessageBox::Warning,
                   QCoreApplication::translate("QObject", "Vesk Patcher Still Running", "Error"),
                   QCoreApplication::translate("QObject",
                                               "An instance of the Vesk Patcher still appears to be running. You may "
                                               "experience difficulties patching.",
                                               "VeskPatcher"),
                   QMessageBox::Ok);
}

}  // namespace

int RunLauncher(int argc, char** argv)
{
    const LauncherOptions options = ParseLauncherOptions(std::vector<std::string>(argv, argv + argc));

    // Qt aborts without a display: the player (or a script) gets one line and an error instead.
    if (const std::string missing = os::MissingDisplayReason(); !missing.empty()) {
        std::fprintf(stderr, "veskpatch: a display is needed to show its window: %s\n", missing.c_str());
        return 1;
    }
    int result = 0;
    // Declared outside the inner scope, so the window and the guard are destroyed before the
    // application object they depend on.
    VeskPatchApplication application(argc, argv);
    {
        SingleInstanceGuard guard;
        // Tried before the lock is taken: when another launcher accepts the realm and character,
        // this one ends with 0 without ever holding the lock.
        if (VeskPatchUI::ForwardAutoLaunch(options.realmId, options.characterId))
            return 0;
        if (!guard.AcquireSingleInstance(kInstanceName))
            return 0;
        (void)InstanceRegistry::Instance().Register(kInstanceName);  // a launcher without a record still runs
        SoftwareChecker::RemoveAbandonedSetups();

        VeskPatchUI window(nullptr, Qt::WindowFlags());
        window.ApplySettings();
        WarnWhenAnotherLauncherRuns();
        (void)window.LoadPatchConfig();  // a missing configuration shows in the window's own start
        if (!options.depot.empty())
            window.SetRequestedDepot(options.depot);
        window.SetAutoLaunch(options.autoLaunch);
        window.SetAutoLaunchRealm(options.realmId);
        window.SetAutoLaunchCharacter(options.characterId);
        if (options.simple)
            window.SetSimpleMode(true);
        if (options.noUpdate)
            window.SetNoUpdate(true);
        if (!options.hosts.empty())
            window.SetHostsOverride(options.hosts);

        // Start's outcome picks one of three ends: the event loop's exit code, 1 with an error
        // box, or 0 when Start failed without error text and the window was never shown.
        if (window.Start()) {
            window.show();
            window.activateWindow();
            window.raise();
            result = QApplication::exec();
        } else if (!window.GetErrorText().isEmpty()) {
            window.show();
            window.activateWindow();
            window.raise();
            ShowMessageBox(nullptr, QMessageBox::Critical, VeskPatchUI::tr("Error!"), window.GetErrorText(),
                           QMessageBox::Ok);
            result = 1;  // a start that failed; an empty text is a hand-over and ends with 0
        }
        // The window goes first (it saves the sign-in settings), then the guard's lock.
    }
    return result;
}

}  // namespace ZEL
