// The consumer and producer sides of a channel ring whose whole block (offsets and records)
// comes from the fuzzer, as a hostile peer could leave it.
#include "ipc/ChannelRing.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // First byte: receive buffer size; the rest is the ring block, rounded down to whole words.
    if (size < 1 + 16)
        return 0;
    const uint32_t bufferSize = data[0] * 4u;
    size_t blockSize = (size - 1) & ~size_t{3};
    if (blockSize > 1 << 16)
        blockSize = 1 << 16;
    std::vector<uint32_t> block(blockSize / 4);
    std::memcpy(block.data(), data + 1, blockSize);

    ZEL::ChannelRing ring(block.data(), static_cast<uint32_t>(blockSize));
    std::vector<uint8_t> buffer(bufferSize + 1);
    for (int i = 0; i < 64; ++i) {
        if (ring.HasData() != ZEL::ChannelRing::Status::kOk)
            break;
        uint32_t length = 0;
        if (ring.Read(buffer.data(), bufferSize, length) != ZEL::ChannelRing::Status::kOk)
            break;
        if (length > bufferSize)
            __builtin_trap();  // a record longer than the buffer was reported as read
    }
    // The producer side must also stay inside the block.
    uint32_t freeSpace = 0;
    if (ring.GetFreeSpace(freeSpace)) {
        const uint8_t record[40] = {1, 2, 3};
        for (uint32_t length : {0u, 1u, 7u, 40u}) {
            bool wasEmpty = false;
            ring.Write(record, length, &wasEmpty);
        }
    }
    return 0;
}
