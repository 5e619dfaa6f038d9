/*
 * Logs a due report and then makes it, with or without a display. RunReportFlow reads the
 * monitor's stored event and a few properties for one error-level log line. It then takes one of
 * two paths. With a reachable display it runs the report dialog (ReportUI::Prepare). Without one
 * it calls ReportUI::ReportWithoutDisplay and prints its outcome to stderr through
 * SayWhatBecameOfTheReport.
 */
#include "VeskErrorHandler/ui/ReportFlow.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include <QApplication>

#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/texts/ReportTexts.h"
#include "VeskErrorHandler/ui/InternalErrorBox.h"
#include "VeskErrorHandler/ui/ReportUI.h"
#include "config/log/LoggerNames.h"
#include "os/x11/DisplayCheck.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Gives the report kind as a word for the log line. kNone, and any value outside the enum, both
// reach the final return and give "none".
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

// The one line that tells whoever reads the reporter's output what became of a report made
// without a display.
void SayWhatBecameOfTheReport(const PropertyMap& map, const ProcessMonitor& monitor,
                              const ReportUI::UnattendedReport& report)
{
    using Outcome = ReportUI::UnattendedReport::Outcome;
    // An empty or absent display name reads as "the program", so the line never has a gap in it.
    std::string name = ToUtf8(map.Get(u"ApplicationDisplayName"));
    if (name.empty()) {
        name = "the program";
    }
    // For example, process 4242 of "Vesk" gives "no display to show the report on Vesk (process
    // 4242)", and the outcome is appended to that.
    const std::string subject =
        "no display to show the report on " + name + " (process " + std::to_string(monitor.GetProcessId()) + ")";
    const std::string path = ToUtf8(report.path);
    std::string line;
    switch (report.outcome) {
    // kNone prints nothing at all.
    case Outcome::kNone: return;
    case Outcome::kKept:
        line = subject + "; it was kept in " + path + " and goes to the crash service with the next report sent";
        break;
    case Outcome::kSaved: line = subject + "; it was saved in " + path; break;
    case Outcome::kFailed:
        line = subject + ", and the report could not be made (error " +
               ToUtf8(FormatErrorNumber(report.code, report.systemError)) + ")";
        break;
    case Outcome::kNotKept:
        // Here systemError holds the errno that KeepReportForLater set from the failed copy, so
        // the generic category gives its message.
        line = subject + "; it could not be kept in " + path + ": " +
               std::generic_category().message(static_cast<int>(report.systemError));
        break;
    }
    std::fprintf(stderr, "veskerrorhandler: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor)
{
    const ProcessMonitor::StoredEvent& event = monitor.GetStoredEvent();
    const std::string module = ToUtf8(monitor.GetFaultingModule());
    const std::string application = ToUtf8(map.Get(u"ApplicationName"));
    const std::string hung = ToUtf8(map.Get(u"AppHung"));
    const std::string forcing = ToUtf8(map.Get(u"ForcingDiagnostics"));
    // Logged at error level on every due report, before anything else happens. An empty faulting
    // module prints as "unknown", and the instruction pointer prints as 16 hex digits.
    LogFormat(LogLevelError,
              "report due: {0} of process {1} ({2}), thread {3}, signal {4}, address {5:X16}, module {6}, "
              "AppHung {7}, ForcingDiagnostics {8}, {9} properties",
              KindName(monitor.GetReportKind()), monitor.GetProcessId(), application.c_str(), event.threadId,
              event.signal, event.registers.instructionPointer, module.empty() ? "unknown" : module.c_str(),
              hung.c_str(), forcing.c_str(), map.GetCount());
    // Qt ends a program that shows windows where no display can be reached: without one the
    // report is made all the same, and nobody is asked.
    const std::string missing = QApplication::instance() == nullptr ? os::MissingDisplayReason() : std::string();
    // A non-empty reason means no display could be reached. It is looked for only when no
    // QApplication exists yet; an existing one counts as a display.
    if (!missing.empty()) {
        LogFormat(LogLevelInfo, "no display ({0}): the report is made without asking", missing.c_str());
        // Prepare is never called on this path: ReportWithoutDisplay sets the map and monitor
        // itself and waits for every step without a window.
        ReportUI flow;
        SayWhatBecameOfTheReport(map, monitor, flow.ReportWithoutDisplay(map, monitor));
    } else {
        // Declared before the dialog, so it is destroyed after it: the dialog's destructor still
        // runs while the application exists.
        const std::unique_ptr<QApplication> qtApplication = MakeApplicationIfNone();
        ReportUI dialog;
        dialog.Prepare(map, monitor);
    }
    // Logged on both paths once the flow returns.
    LogFormat(LogLevelInfo, "process {0}: report flow over", monitor.GetProcessId());
}

}  // namespace ZEL
