#include "VeskErrorHandler/ui/ReportFlow.h"

#include <memory>
#include <string>

#include <QApplication>

#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/ui/InternalErrorBox.h"
#include "VeskErrorHandler/ui/ReportUI.h"
#include "config/log/LoggerNames.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

const char* KindName(ProcessMonitor::ReportKind kind)
{
    switch (kind) {
    case ProcessMonitor::ReportKind::kCrash: return "crash";
    case ProcessMonitor::ReportKind::kForced: return "forced report";
    case ProcessMonitor::ReportKind::kHang: return "hang";
    case ProcessMonitor::ReportKind::kNone: break;
    }
    return "none";
}

}  // namespace

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor)
{
    const ProcessMonitor::StoredEvent& event = monitor.GetStoredEvent();
    const std::string module = ToUtf8(monitor.GetFaultingModule());
    const std::string application = ToUtf8(map.Get(u"ApplicationName"));
    const std::string hung = ToUtf8(map.Get(u"AppHung"));
    const std::string forcing = ToUtf8(map.Get(u"ForcingDiagnostics"));
    LogFormat(LogLevelError,
              "report due: {0} of process {1} ({2}), thread {3}, signal {4}, address {5:X16}, module {6}, "
              "AppHung {7}, ForcingDiagnostics {8}, {9} properties",
              KindName(monitor.GetReportKind()), monitor.GetProcessId(), application.c_str(), event.threadId,
              event.signal, event.registers.instructionPointer, module.empty() ? "unknown" : module.c_str(),
              hung.c_str(), forcing.c_str(), map.GetCount());
    const std::unique_ptr<QApplication> qtApplication = MakeApplicationIfNone();
    {
        ReportUI dialog;
        dialog.Prepare(map, monitor);
    }
    LogFormat(LogLevelInfo, "process {0}: report flow over", monitor.GetProcessId());
}

}  // namespace ZEL
