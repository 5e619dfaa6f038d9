#pragma once
// Storage for the bytes the transfer threads hand over between two polls: pieces are taken from
// blocks of 1 MiB that are kept and reused after each poll, so a long transfer does not allocate,
// fault in and give back fresh memory for every piece it receives. Not locked: its owner's lock
// guards it.
#include "zelstl/vector.h"

#include <cstddef>
#include <cstdint>

namespace ZEL {

class ChunkArena {
public:
    static constexpr size_t kBlockSize = size_t(1) << 20;
    // Blocks kept for reuse after Reset; more are given back.
    static constexpr uint32_t kSpareBlocks = 16;

    ChunkArena() = default;
    ~ChunkArena();
    ChunkArena(const ChunkArena&) = delete;
    ChunkArena& operator=(const ChunkArena&) = delete;

    // Room for size bytes, valid until Reset. A piece larger than a block gets its own memory.
    uint8_t* Take(size_t size);
    // Room for `more` bytes right after a piece of `size` bytes that was the last one taken:
    // where they go, or null when the block has no room for them there.
    uint8_t* Extend(const uint8_t* piece, size_t size, size_t more);
    // Every piece handed out is free again.
    void Reset();

private:
    zel::vector<uint8_t*> m_blocks;  // in use; the last one is being filled
    zel::vector<uint8_t*> m_spare;
    zel::vector<uint8_t*> m_large;
    size_t m_used = kBlockSize;  // bytes used of the last block in use
};

}  // namespace ZEL
