/*
 * Reads the worker's command line, opens the launcher's shared-memory channel from its process id
 * and mapping handle, and runs one WorkerPatchTask over it, mapping the outcome to the exit code.
 */
#include "cinder/cinderui/worker/WorkerMain.h"

#include <cstdlib>
#include <cstring>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/worker/WorkerPatchTask.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

int RunPatchWorker(int argc, char** argv)
{
    uint32_t pid = 0;
    uint32_t handle = 0;
    // Starts at 2 to skip the program and "-patch"; in "prog -patch -pid 42 -channel 7", pid is 42
    // and handle is 7.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], kWorkerPidSwitch) == 0)
            pid = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], kWorkerChannelSwitch) == 0)
            handle = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    // atoi gives 0 for text that is not a number, so such a value also ends up here.
    if (pid == 0 || handle == 0)
        return kWorkerNoPidOrChannel;
    SharedMemoryChannel channel;
    if (!channel.OpenChannel(pid, handle))
        return kWorkerChannelNotOpened;
    bool ok = false;
    {
        // The task is scoped so it, and its streaming manager, end before the channel is closed.
        WorkerPatchTask task(&channel, pid);
        ok = task.Run();
    }
    channel.Close();
    return ok ? kWorkerDone : kWorkerRunFailed;
}

}  // namespace ZEL
