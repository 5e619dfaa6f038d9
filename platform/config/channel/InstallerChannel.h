#pragma once
// The sizes and waits with which the installer's window and its elevated copy use the
// platform library's SharedMemoryChannel, so that both processes agree on them.
#include <cstdint>
#include <limits>
#include <string>

#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

// Both rings: 64 KB, already a multiple of the allocation granularity.
constexpr uint32_t kInstallerChannelRingSize = 65536;
// Largest record: ring - 8 (ring header) - 4 (length word) - 4 (free-space reserve).
constexpr uint32_t kInstallerChannelMaxPayload = kInstallerChannelRingSize - 16;
// Every receive buffer holds any record that fits a ring.
constexpr uint32_t kInstallerReceiveBufferSize = 65536;
// Every message writer starts with this capacity and grows as it needs.
constexpr uint32_t kInstallerMessageWriterCapacity = 4096;
// The window accepts the copy in steps of half a second and, once connected, waits for
// records in steps of a tenth of a second; the copy waits for its options without a limit.
constexpr float kInstallerAcceptStepSeconds = 0.5f;
constexpr float kInstallerReceiveStepSeconds = 0.1f;
constexpr float kInstallerWaitForever = std::numeric_limits<float>::infinity();

// Window side: creates the channel with both rings of kInstallerChannelRingSize.
bool CreateInstallerChannel(SharedMemoryChannel& channel);

// The arguments that hand the channel to the copy: "-channel {0:X16} -pid {1}", the send
// mapping's handle in 16 upper-case hexadecimal digits and the window's process id.
std::string FormatInstallerChannelArguments(const SharedMemoryChannel& channel, uint32_t pid);

}  // namespace ZEL
