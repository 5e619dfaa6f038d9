// veskerrorhandler: the crash and hang reporter. The patcher, the installer and the game start
// it right after their own start with their process id and the name of their crash-annotation
// section (the game also with its configuration resource, user configuration and heartbeat and
// shutdown events); it follows them until they crash, hang or force a report, or end.
#include <string>
#include <vector>

#include "VeskErrorHandler/core/ErrorHandlerOptions.h"
#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/ReporterLogger.h"
#include "VeskErrorHandler/report/CrashReportBuilder.h"
#include "VeskErrorHandler/ui/ErrorHandlerMain.h"
#include "os/Debugger.h"
#include "os/FaultGuard.h"
#include "text/ProgramOptions.h"
#include "text/StringUtils.h"

int main(int argc, char** argv)
{
    // Asked for its usage, the reporter prints it and touches nothing.
    if (ZEL::ProgramOptions::PrintUsageIfAsked(argc, argv, ZEL::ErrorHandlerOptions::kUsage))
        return ZEL::ProgramOptions::kUsageShown;
    // Before any thread exists, so that every later thread leaves these signals to the monitor.
    ZEL::os::Debugger::BlockEventSignals();
    ZEL::os::InstallFaultGuard(
        [](int signal, uint64_t address) { ZEL::ReportInternalError(signal, static_cast<uint32_t>(address)); }, 10);
    ZEL::ReporterLogger logger;
    ZEL::SetLogger(&logger);
    // What reporters that were killed while they made a report left in the temporary folder.
    ZEL::RemoveAbandonedReportFolders();
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(ZEL::ToWide(argv[i]));
    }
    const int result = ZEL::ErrorHandlerMain(arguments);
    ZEL::SetLogger(nullptr);
    return result;
}
