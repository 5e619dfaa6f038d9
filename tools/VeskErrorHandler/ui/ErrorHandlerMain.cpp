/*
 * Runs the reporter, one pass per report. Each pass attaches a ProcessMonitor to the target,
 * builds a PropertyMap from the target's configuration, the monitor's findings and memory figures,
 * and hands both to RunReportFlow. Only a forced report starts another pass, with a new monitor
 * and a new map. A failed attach, whether the process had already ended or simply gave no report,
 * ends the loop.
 */
#include "VeskErrorHandler/ui/ErrorHandlerMain.h"

#include "VeskErrorHandler/core/ErrorHandlerOptions.h"
#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/TargetProperties.h"
#include "VeskErrorHandler/ui/ReportFlow.h"
#include "config/log/LoggerNames.h"

namespace ZEL {

int ErrorHandlerMain(const std::vector<std::u16string>& arguments)
{
    const ErrorHandlerOptions options = ErrorHandlerOptions::Parse(arguments);
    // Without a process id there is nothing to attach to, so the reporter exits at once with 0.
    if (options.processId == 0) {
        return 0;
    }
    for (;;) {
        // A new monitor on each pass, so no state from an earlier report carries over to the next
        // attach.
        ProcessMonitor monitor;
        // Every start and end of a host passes here: debug lines, for the reporter's log only.
        LogFormat(LogLevelDebug, "attaching to process {0}", options.processId);
        if (!monitor.Attach(options.processId, options.hangEventName, options.shutdownEventName, options.sectionName,
                            options.userConfigName, options.configResourceId)) {
            if (monitor.EndedBeforeAttach()) {
                LogFormat(LogLevelDebug, "process {0} had ended before the attach", options.processId);
            } else {
                LogFormat(LogLevelDebug, "process {0}: no report", options.processId);
            }
            break;
        }
        PropertyMap map;
        BuildPropertyMap(map, options.processId, options.sectionName, options.configResourceId);
        map.Set(u"AppHung", monitor.IsHangReport() ? u"True" : u"False");
        map.Set(u"ForcingDiagnostics", monitor.IsForcedReport() ? u"True" : u"False");
        map.Set(u"FaultingModule", monitor.GetFaultingModule());
        SetMemoryProperties(map, options.processId);
        // Read before RunReportFlow, so whether to loop again depends on the kind of report just
        // built.
        const bool forced = monitor.IsForcedReport();
        RunReportFlow(map, monitor);
        if (!forced) {
            break;
        }
    }
    return 0;
}

}  // namespace ZEL
