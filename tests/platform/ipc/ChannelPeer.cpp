// The child side of the channel tests, started as
//   ipc_channel_peer -pid <parent pid> -channel <parent's send mapping handle> <mode> [argument]
// It opens the parent's channel through /proc like any child (nothing is inherited) and then:
//   exchange <n>   sends n pattern records and receives and checks n from the parent;
//   drain          waits until the parent closes or ends, then receives what is left and
//                  exits with the number of intact records of any length (255 for a damaged one);
//   send-close <n> sends n pattern records, closes the channel and exits;
//   echo <n>       receives n records and sends each back after the number of microseconds
//                  in its first u32;
//   hostile <kind> damages the ring the parent reads (or the read offset of the ring the
//                  parent writes) and exits 0 once the parent has closed the channel.
// Exit codes: 0 done, 1 bad arguments, 2 OpenChannel failed, 3 the test's step failed.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "ChannelExchange.h"
#include "ChannelPattern.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Event.h"
#include "os/OwnedHandle.h"
#include "os/SharedMemory.h"

namespace {

using ZEL::SharedMemoryChannel;

struct Ring {
    void* view = nullptr;
    size_t size = 0;
    uint32_t* Header() const { return static_cast<uint32_t*>(view); }
    uint32_t Capacity() const { return static_cast<uint32_t>(size - 8); }
    uint8_t* Data() const { return static_cast<uint8_t*>(view) + 8; }
};

// Maps one of the parent's mappings a second time, around the channel object.
Ring MapParentRing(uint32_t pid, uint32_t handle)
{
    Ring ring;
    const ZEL::os::OwnedHandle mapping(ZEL::os::OpenSharedMemoryOfProcess(pid, handle, ring.size));
    ring.view = ZEL::os::MapSharedMemory(mapping.get(), ring.size);
    return ring;
}

int Drain(SharedMemoryChannel& channel)
{
    channel.PollPeer(std::numeric_limits<float>::infinity());
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    int count = 0;
    while (uint32_t length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 0.0f)) {
        if (!ZEL::test::CheckPatternBytes(buffer.data(), length, static_cast<uint32_t>(count), 0) || count == 254) {
            return 255;
        }
        ++count;
    }
    return count;
}

int Hostile(SharedMemoryChannel& channel, uint32_t pid, uint32_t handshake[8], const std::string& kind)
{
    Ring parentReceive = MapParentRing(pid, handshake[7]);
    if (parentReceive.view == nullptr) {
        return 3;
    }
    // Wait until the parent has taken our process id, so the damage hits its next receive.
    uint32_t* header = parentReceive.Header();
    for (int i = 0;
         i < 10000 && __atomic_load_n(&header[0], __ATOMIC_ACQUIRE) != __atomic_load_n(&header[1], __ATOMIC_ACQUIRE);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t w = header[0];
    const uint32_t capacity = parentReceive.Capacity();
    auto publishRecord = [&](uint32_t length, uint32_t advance) {
        std::memcpy(parentReceive.Data() + w, &length, 4);
        __atomic_store_n(&header[0], (w + advance) % capacity, __ATOMIC_RELEASE);
    };
    if (kind == "write-past-end") {
        __atomic_store_n(&header[0], capacity, __ATOMIC_RELEASE);
    } else if (kind == "write-unaligned") {
        __atomic_store_n(&header[0], w + 6, __ATOMIC_RELEASE);
    } else if (kind == "read-past-end") {
        __atomic_store_n(&header[1], capacity + 4, __ATOMIC_RELEASE);
        __atomic_store_n(&header[0], (w + 8) % capacity, __ATOMIC_RELEASE);
    } else if (kind == "length-over-capacity") {
        publishRecord(capacity - 7, 8);
    } else if (kind == "length-over-used") {
        publishRecord(100, 8);
    } else if (kind == "length-over-buffer") {
        std::vector<uint8_t> record(5000, 0x5a);
        if (!channel.Send(record.data(), static_cast<uint32_t>(record.size()))) {
            return 3;
        }
    } else if (kind == "send-ring-read-unaligned") {
        // The parent's send ring is our receive ring: damage its read offset, then tell the
        // parent to send.
        Ring ours = MapParentRing(pid, handshake[6]);
        if (ours.view == nullptr) {
            return 3;
        }
        __atomic_store_n(&ours.Header()[1], 5u, __ATOMIC_RELEASE);
        const uint8_t go = 'g';
        if (!channel.Send(&go, 1)) {
            return 3;
        }
    } else {
        return 1;
    }
    if (kind != "length-over-buffer" && kind != "send-ring-read-unaligned") {
        const ZEL::os::OwnedHandle event(ZEL::os::OpenEventOfProcess(pid, handshake[3]));
        ZEL::os::SetEvent(event.get());
    }
    return channel.PollPeer(10.0f) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || std::strcmp(argv[1], "-pid") != 0 || std::strcmp(argv[3], "-channel") != 0) {
        return 1;
    }
    const uint32_t pid = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const uint32_t handle = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const std::string mode = argv[5];
    const char* argument = argc > 6 ? argv[6] : "";

    // Read the handshake before the channel consumes it, for the hostile modes.
    uint32_t handshake[8] = {};
    Ring parentSend = MapParentRing(pid, handle);
    if (parentSend.view != nullptr) {
        std::memcpy(handshake, parentSend.Data() + 4, sizeof(handshake));
        ZEL::os::UnmapSharedMemory(parentSend.view, parentSend.size);
    }

    SharedMemoryChannel channel;
    if (!channel.OpenChannel(pid, handle)) {
        return 2;
    }
    if (mode == "exchange") {
        const uint32_t count = static_cast<uint32_t>(std::strtoul(argument, nullptr, 10));
        return ZEL::test::ExchangePattern(channel, count, 1, 0) == ZEL::test::ExchangeResult::kOk ? 0 : 3;
    }
    if (mode == "drain") {
        return Drain(channel);
    }
    if (mode == "send-close") {
        std::vector<uint8_t> record;
        const uint32_t count = static_cast<uint32_t>(std::strtoul(argument, nullptr, 10));
        for (uint32_t i = 0; i < count; ++i) {
            ZEL::test::FillPattern(record, i, 1);
            if (!channel.Send(record.data(), static_cast<uint32_t>(record.size()))) {
                return 3;
            }
        }
        channel.Close();
        return 0;
    }
    if (mode == "echo") {
        const uint32_t count = static_cast<uint32_t>(std::strtoul(argument, nullptr, 10));
        std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 20.0f);
            if (length < 4) {
                return 3;
            }
            uint32_t delay = 0;
            std::memcpy(&delay, buffer.data(), 4);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            if (!channel.Send(buffer.data(), length)) {
                return 3;
            }
        }
        return 0;
    }
    if (mode == "hostile") {
        return Hostile(channel, pid, handshake, argument);
    }
    return 1;
}
