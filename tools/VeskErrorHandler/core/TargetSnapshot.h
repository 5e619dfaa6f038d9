#pragma once
// Takes the snapshot of a stopped target that its minidump is written from: every thread with
// its registers and stack, the modules (the ELF images among the files mapped from their start,
// and the vDSO) with their first 1 KB, the memory the stacks point to
// (DumpMemoryPlan), the event that stopped it, the machine, its open handles and the
// reporter's own streams. Only memory and /proc are read here: the threads' registers must
// come from the thread that traces the target.
#include <cstdint>
#include <vector>

#include "VeskErrorHandler/minidump/ProcessSnapshot.h"
#include "VeskErrorHandler/stackwalk/DumpModule.h"
#include "os/Debugger.h"

namespace ZEL {

struct TargetThreadContext {
    uint32_t threadId = 0;
    os::ThreadContext context;
};

struct TargetSnapshotRequest {
    uint32_t processId = 0;
    uint32_t timeDateStamp = 0;
    std::vector<TargetThreadContext> threads;
    // The event that stopped the target; its context is taken from its thread's.
    MinidumpException exception;
    std::vector<MinidumpUserStream> userStreams;
};

// The dump's register record of a thread.
Amd64Context ToAmd64Context(const os::ThreadContext& context);

// Fills the snapshot and the dump's module records (in the order of the dump's module list).
// False with the system error when the target's mappings cannot be read; memory that cannot be
// read is left out (a stack that cannot be read gives its thread no stack).
bool TakeTargetSnapshot(const TargetSnapshotRequest& request, ProcessSnapshot& snapshot,
                        std::vector<DumpModule>& modules, int& systemError);

}  // namespace ZEL
