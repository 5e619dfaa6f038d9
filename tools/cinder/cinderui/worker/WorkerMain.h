#pragma once
// The worker branch of the launcher's entry point, taken when "-patch" is its first argument.

namespace ZEL {

enum WorkerExitCode : int {
    kWorkerDone = 0,
    kWorkerNoPidOrChannel = 1,
    kWorkerChannelNotOpened = 2,
    kWorkerRunFailed = 3,
};

// Reads the arguments after "-patch" in pairs ("-pid" and the launcher's process id,
// "-channel" and its channel's mapping handle, both decimal; a value missing at the end is
// ignored), opens the launcher's channel and runs a WorkerPatchTask on it. Returns the exit
// code: 1 when either value is missing or 0, 2 when the channel does not open, 3 when the run
// failed, else 0.
int RunPatchWorker(int argc, char** argv);

}  // namespace ZEL
