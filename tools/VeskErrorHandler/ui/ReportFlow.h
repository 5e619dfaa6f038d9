#pragma once
// What becomes of a due report: the report flow of the attachment. Logs the report, then runs
// the report dialog (ReportUI), which settles the target's fate (continued, ended, or left to
// the system's handling of its fault) and sends, saves or drops the report.
namespace ZEL {

class PropertyMap;
class ProcessMonitor;

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor);

}  // namespace ZEL
