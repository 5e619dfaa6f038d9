/*
 * Carries a due report through its steps. WriteReportDump has the monitor's dump thread write the
 * minidump into a fresh temporary file and waits for it. RunReportFlow then logs the report and
 * either releases or ends the target. The monitor holds the stopped target and its stored event
 * throughout, and the dump is taken before the target is continued or terminated.
 */
#include "VeskErrorHandler/ReportFlow.h"

#include <string>

#include <cmath>
#include <cstdio>

#include "VeskErrorHandler/InternalErrors.h"
#include "VeskErrorHandler/ProcessMonitor.h"
#include "VeskErrorHandler/PropertyMap.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "config/LoggerNames.h"
#include "os/FileRename.h"
#include "os/Wait.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Any value outside the four enumerators also falls through to "none".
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

std::u16string WriteReportDump(PropertyMap& map, ProcessMonitor& monitor)
{
    std::string path;
    if (!os::CreateTempFile(os::TempFolder().c_str(), "zel", path)) {
        path.clear();  // the dump then fails to create its file
    }
    // A null handle means no dump thread runs, so the temporary file is removed here; otherwise
    // the handle is waited on with no time limit.
    os::Handle done = monitor.StartDumpThread(ToWide(path), map);
    if (done == os::kNullHandle) {
        std::remove(path.c_str());
        return std::u16string();
    }
    os::WaitForAny(&done, 1, INFINITY);
    // A nonzero dump error is both logged and counted as an internal error together with the
    // monitor's system error; any file left behind is removed.
    if (monitor.GetDumpError() != 0) {
        LogFormat(LogLevelError, "dump failed: error {0}:{1}", monitor.GetDumpError(), monitor.GetDumpSystemError());
        ReportInternalError(static_cast<int>(monitor.GetDumpError()), monitor.GetDumpSystemError());
        std::remove(path.c_str());
        return std::u16string();
    }
    const std::u16string hash = FormatStackTraceHash(monitor.GetStackTraceHash());
    map.Set(u"StackTraceHash", hash);
    const StackTraceTexts& texts = monitor.GetStackTraceTexts();
    LogFormat(LogLevelInfo, "dump {0}, stack trace hash {1}", path.c_str(), ToUtf8(hash).c_str());
    LogFormat(LogLevelDebug, "stack trace own: {0}", ToUtf8(texts.own).c_str());
    LogFormat(LogLevelDebug, "stack trace full: {0}", ToUtf8(texts.full).c_str());
    return ToWide(path);
}

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor)
{
    // The dump comes first, while the target is still stopped; the returned path is not used
    // further here.
    WriteReportDump(map, monitor);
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
    // A forced report continues the stored event and then detaches, leaving the target running; a
    // crash, a hang or any other kind ends it.
    if (monitor.IsForcedReport()) {
        monitor.ContinueStoredEvent();
        monitor.Detach();
        LogFormat(LogLevelInfo, "process {0} goes on", monitor.GetProcessId());
    } else {
        monitor.TerminateTarget();
        LogFormat(LogLevelInfo, "process {0} ended", monitor.GetProcessId());
    }
}

}  // namespace ZEL
