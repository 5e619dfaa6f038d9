// A stand-in for the "-patch" worker that misbehaves on purpose, for the runner's failure tests.
// The environment variable ZEL_SCRIPTED_WORKER chooses what it does:
//   exit:N     ends with exit code N without connecting
//   silent     never connects; ends when the launcher ends (or after a minute)
//   oversized  connects, takes the options and sends one record longer than the launcher's buffer
//   streaming  connects, takes the options and sends a first result 11 and a final result 10
//   first:N    connects, takes the options and sends one result N, twice
//   options    connects and sends result 10 when its first record reads whole as an options
//              record, else 207
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/director/PatchingDirector.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"
#include "os/Wait.h"

namespace {

void SendResult(ZEL::SharedMemoryChannel& channel, const PatchResultInfo& result)
{
    ZEL::MessageWriter writer;
    ZEL::WriteResultMessage(result, writer);
    channel.Send(writer.GetData(), writer.GetSize());
}

}  // namespace

int main(int argc, char** argv)
{
    const char* script = std::getenv("ZEL_SCRIPTED_WORKER");
    const std::string mode = script != nullptr ? script : "";
    if (mode.rfind("exit:", 0) == 0)
        return std::atoi(mode.c_str() + 5);
    uint32_t pid = 0;
    uint32_t handle = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-pid") == 0)
            pid = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "-channel") == 0)
            handle = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    if (mode == "silent") {
        const ZEL::os::Handle launcher = ZEL::os::OpenProcess(pid);
        ZEL::os::WaitForAny(&launcher, 1, 60.0f);
        return 0;
    }
    ZEL::SharedMemoryChannel channel;
    if (!channel.OpenChannel(pid, handle))
        return 2;
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    const uint32_t length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 10.0f);
    if (length == 0)
        return 3;
    if (mode == "options") {
        ZEL::MessageReader reader(buffer.data(), length);
        ZEL::PatchOptions options;
        const bool whole = ZEL::ReadPatchOptions(reader, options) && reader.GetRemaining() == 0;
        SendResult(channel, PatchResultInfo(whole ? int32_t{ZEL::PatchingDirector::kResultPatched}
                                                  : int32_t{ZEL::kResultWorkerFailed}));
    } else if (mode == "oversized") {
        std::vector<uint8_t> record(ZEL::kWorkerMessageCapacity + 1000, 'x');
        record[0] = ZEL::kMessageLog;
        record[1] = record[2] = record[3] = 0;
        channel.Send(record.data(), static_cast<uint32_t>(record.size()));
    } else if (mode == "streaming") {
        PatchResultInfo first(ZEL::PatchingDirector::kResultCurrent);
        first.totalTime = 4;
        first.downloadedSize = 1000;
        first.downloadSpeed = 100.0f;
        first.averageLatency = 0.5f;
        first.values[zel::string("kept")] = zel::string("first");
        first.values[zel::string("both")] = zel::string("first");
        SendResult(channel, first);
        PatchResultInfo second(ZEL::PatchingDirector::kResultPatched);
        second.errorCode = 3;
        second.totalTime = 6;
        second.downloadedSize = 3000;
        second.downloadSpeed = 300.0f;
        second.averageLatency = 1.5f;
        second.values[zel::string("both")] = zel::string("second");
        SendResult(channel, second);
    } else if (mode.rfind("first:", 0) == 0) {
        const PatchResultInfo result(std::atoi(mode.c_str() + 6));
        SendResult(channel, result);
        SendResult(channel, result);
    }
    // Wait until the launcher has taken everything and closed its end.
    channel.PollPeer(30.0f);
    return 0;
}
