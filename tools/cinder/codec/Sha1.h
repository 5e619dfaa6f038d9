#pragma once

#include <cstddef>
#include <cstdint>

namespace ZEL {

// The engine's file digest: SHA-1 (block function, initial values, big-endian words) whose
// length field counts BYTES, not bits. Only comparable with digests made the same way; the
// empty input gives the same digest as standard SHA-1.
class Sha1 {
public:
    static constexpr size_t kDigestSize = 20;
    enum Flags : uint32_t { kCorrupted = 1, kComputed = 2 };

    Sha1() { Reset(); }
    void Reset();
    // 0, or -1 when data is null, length is 0, or the context is corrupted or already computed.
    int Input(const void* data, size_t length);
    // Writes the digest; false (and nothing written) for a corrupted context.
    bool Result(uint8_t digest[kDigestSize]);

    // One call over a whole buffer.
    static void Digest(const void* data, size_t length, uint8_t digest[kDigestSize]);

private:
    void ProcessBlocks(const uint8_t* data, size_t blocks);

    uint32_t m_state[5];
    uint64_t m_byteCount;
    uint32_t m_blockIndex;
    uint8_t m_block[64];
    uint32_t m_flags;
};

}  // namespace ZEL
