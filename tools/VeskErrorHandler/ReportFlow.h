#pragma once
// What becomes of a due report: the report flow of the attachment.
//
// The flow the player will see (minidump, report archive, dialogs, upload, restart) is not
// built yet. Until it is, a due report is logged and decided as the flow decides it without
// the player: a forced report lets the target go on (continued and released), a crash or a
// hang ends the target.
namespace ZEL {

class PropertyMap;
class ProcessMonitor;

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor);

}  // namespace ZEL
