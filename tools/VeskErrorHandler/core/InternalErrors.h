#pragma once
// The reporter's own failures. Every failing step counts its internal error number, with the
// system error that went with it, in the per-user settings file "veskerrorhandler.cfg" of the
// "VESK" folder in the user's application data ([Errors], key "<code>_<system error>", value
// the count). The next report carries the counts; the player only ever sees a number.
//
// The patcher, the installer and the game each run a reporter, so the file is changed under a
// lock file beside it as well as under a lock of the process, and replaced atomically.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

// Internal error numbers of the steps built so far.
enum InternalErrorCode : int {
    kErrorAttach = 1001,          // attaching to the target
    kErrorWaitForEvent = 1003,    // waiting for the target's next event
    kErrorContinueEvent = 1004,   // letting the target go on
    kErrorOpenDumpTarget = 1005,  // the minidump: opening the target
    kErrorCreateDumpFile = 1006,  // creating the dump file
    kErrorOpenDumpThread = 1007,  // finding the stopped thread
    kErrorThreadContext = 1008,   // reading its registers
    kErrorWriteDump = 1009,       // taking, writing and storing the dump
    kErrorOpenSection = 1100,     // opening the crash-annotation section
    kErrorReadSection = 1101,     // reading it
    kErrorOpenTarget = 1102,      // finding the target process
    kErrorExecutablePath = 1103,  // the target's executable path
    kErrorOpenExecutable = 1104,  // opening the target's executable file (ENOEXEC: no ELF file)
    kErrorFindResource = 1105,    // finding the configuration resource in it (system error 0)
    kErrorReadResource = 1106,    // reading the resource
    kErrorResourceBounds = 1107,  // the file's section table or the resource's place in it is
                                  // inconsistent (system error 0)
    kErrorEmptyResource = 1108,   // the resource is empty (system error 0)
    kErrorResourceText = 1109,    // the resource is no valid configuration (system error 0)
    // The report archive (system errors are errno values unless said otherwise).
    kErrorStartDiagnostics = 1200,     // starting the diagnostics program
    kErrorCreateSystemInfo = 1201,     // creating "system_info.xml"
    kErrorWriteSystemInfo = 1202,      // writing it
    kErrorCreateArchive = 1203,        // the temporary archive file
    kErrorCreateZip = 1204,            // the archive writer (its result code)
    kErrorAddDump = 1205,              // adding the minidump (the writer's result code)
    kErrorAddDiagnostics = 1206,       // adding "dxdiag.xml" (the writer's result code)
    kErrorAddSystemInfo = 1207,        // adding "system_info.xml" (the writer's result code)
    kErrorCopyArchive = 1208,          // the archive into the reports folder
    kErrorWaitDiagnostics = 1209,      // waiting for the diagnostics program
    kErrorDiagnosticsExitCode = 1210,  // it ended with this exit code
    kErrorDiagnosticsEmpty = 1211,     // it left "dxdiag.xml" empty (system error 0)
    // The upload (system errors are the numbers of the upload errors, CrashUploader.h).
    kErrorOpenArchive = 1300,      // opening the archive (errno)
    kErrorReadArchive = 1301,      // reading it (errno)
    kErrorCreateDoneEvent = 1302,  // the upload's done event (errno)
    kErrorOpenSession = 1306,      // the transfer could not be set up
    kErrorConnect = 1307,          // the server setting gives no usable address
    kErrorRequest = 1318,          // a request failed
    kErrorNameNotResolved = 1319,  // the server's name was not resolved five times
};

struct InternalErrorCount {
    int code = 0;
    uint32_t systemError = 0;
    int count = 0;
};

// "<application data>/VESK/veskerrorhandler.cfg"; empty when the folder is unknown.
std::u16string GetUserConfigPath();

// Adds one to the counter of this code and system error. A missing file is created (with its
// folder); a file that cannot be read, or is read only in part, is left alone and nothing is
// counted. Silent in every case.
void ReportInternalError(int code, uint32_t systemError);

// Appends one entry per [Errors] key ("<code>_<system error>" split at the first "_"). False
// when the file does not exist or cannot be read.
bool ReadInternalErrorCounts(std::vector<InternalErrorCount>& counts);

// Removes every [Errors] key. False when the file does not exist or cannot be written.
bool ClearInternalErrorCounts();

}  // namespace ZEL
