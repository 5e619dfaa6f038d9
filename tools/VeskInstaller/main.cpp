// veskinstall: the installer's window process, or, started by the window with "-channel" and
// "-pid", its elevated background copy.
#include <QByteArray>

#include <cstdio>
#include <string>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/interface/InstallerCommandLine.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "os/Process.h"
#include "os/x11/DisplayCheck.h"
#include "text/ProgramOptions.h"

int main(int argc, char** argv)
{
    // Asked for its usage, the installer prints it and touches nothing (the crash-handler client
    // has not started the reporter for it either).
    if (ZEL::ProgramOptions::PrintUsageIfAsked(argc, argv, ZEL::kInstallerUsage))
        return ZEL::ProgramOptions::kUsageShown;
    // The background copy shows nothing, and the program that elevates it drops DISPLAY.
    if (ZEL::VeskInstallApplication::IsBackgroundCommandLine(ZEL::os::GetOwnCommandLine())) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    // Qt aborts without a display: one line and an error instead.
    if (const std::string missing = ZEL::os::MissingDisplayReason(); !missing.empty()) {
        std::fprintf(stderr, "veskinstall: a display is needed to show its window: %s\n", missing.c_str());
        return 1;
    }
    int32_t location = 0;
    {
        ZEL::VeskInstallApplication application(argc, argv);
        location = application.Run();
    }
    return ZEL::ExitCodeFromLocation(location);
}
