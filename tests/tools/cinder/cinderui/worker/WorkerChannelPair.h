#pragma once
// Both ends of a launcher-worker channel in one test process: the launcher's end created, the
// worker's end opened from it, and the records the worker sent read back by type.
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/types/PatchResultInfo.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL::test {

struct ReceivedMessage {
    uint32_t type = 0;
    std::string text;            // messages 1 and 2
    PatchResultInfo result;      // message 6
    std::vector<uint8_t> bytes;  // the whole record
};

class WorkerChannelPair {
public:
    WorkerChannelPair();

    SharedMemoryChannel launcher;
    SharedMemoryChannel worker;
    bool connected = false;

    // Sends a record from the launcher's end.
    bool SendCommand(const std::vector<uint8_t>& record);
    // Every record waiting at the launcher's end, read into a 4096-byte buffer as the runner does.
    std::vector<ReceivedMessage> TakeMessages();
};

// The texts of the messages of one type.
std::vector<std::string> TextsOf(const std::vector<ReceivedMessage>& messages, uint32_t type);

}  // namespace ZEL::test
