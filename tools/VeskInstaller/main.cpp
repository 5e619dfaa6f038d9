// veskinstall: the installer's window process, or, started by the window with "-channel" and
// "-pid", its elevated background copy.
#include <QByteArray>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "os/Process.h"

int main(int argc, char** argv)
{
    // The background copy shows nothing, and the program that elevates it drops DISPLAY.
    if (ZEL::VeskInstallApplication::IsBackgroundCommandLine(ZEL::os::GetOwnCommandLine())) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    int32_t location = 0;
    {
        ZEL::VeskInstallApplication application(argc, argv);
        location = application.Run();
    }
    return ZEL::ExitCodeFromLocation(location);
}
