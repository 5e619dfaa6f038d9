#pragma once
// What becomes of a due report: the report flow of the attachment.
//
// The flow the player will see (report archive, dialogs, upload, restart) is not built yet.
// Until it is, the minidump is written into a new temporary file ("zel" + six characters in
// the temporary folder) and kept there, the property "StackTraceHash" is set, and the report
// is logged (with the dump's path, its hash and stack texts, or the dump's error, which is
// counted) and decided as the flow decides it without the player: a forced report lets the
// target go on (continued and released), a crash or a hang ends the target.
#include <string>

namespace ZEL {

class PropertyMap;
class ProcessMonitor;

void RunReportFlow(PropertyMap& map, ProcessMonitor& monitor);

// Writes the minidump of the stopped target into a new temporary file and waits for it; sets
// "StackTraceHash". Returns the dump's path; empty when no file could be made or the dump
// failed (its error is then counted and the file removed).
std::u16string WriteReportDump(PropertyMap& map, ProcessMonitor& monitor);

}  // namespace ZEL
