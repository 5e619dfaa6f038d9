/*
 * Hands out pieces by bumping a fill offset in the newest block, gives oversized pieces their own
 * allocation, and on Reset moves used blocks into a bounded spare pool.
 */
#include "cinder/cinderui/streaming/download/ChunkArena.h"

namespace ZEL {

ChunkArena::~ChunkArena()
{
    Reset();
    for (uint8_t* block : m_spare)
        delete[] block;
}

uint8_t* ChunkArena::Take(size_t size)
{
    if (size > kBlockSize) {
        m_large.push_back(new uint8_t[size]);
        return m_large.back();
    }
    // The fit test subtracts rather than adds, so it cannot overflow; e.g. 300 KiB used leaves 724
    // KiB free.
    if (m_blocks.empty() || kBlockSize - m_used < size) {
        if (m_spare.empty()) {
            m_blocks.push_back(new uint8_t[kBlockSize]);
        } else {
            m_blocks.push_back(m_spare.back());
            m_spare.pop_back();
        }
        m_used = 0;
    }
    uint8_t* piece = m_blocks.back() + m_used;
    m_used += size;
    return piece;
}

uint8_t* ChunkArena::Extend(const uint8_t* piece, size_t size, size_t more)
{
    // Only the piece that ends exactly at the last block's fill point can grow in place.
    if (m_blocks.empty() || piece + size != m_blocks.back() + m_used || kBlockSize - m_used < more)
        return nullptr;
    uint8_t* added = m_blocks.back() + m_used;
    m_used += more;
    return added;
}

void ChunkArena::Reset()
{
    for (uint8_t* block : m_blocks) {
        if (m_spare.size() < kSpareBlocks)
            m_spare.push_back(block);
        else
            delete[] block;
    }
    m_blocks.clear();
    for (uint8_t* piece : m_large)
        delete[] piece;
    m_large.clear();
    // A full fill makes the next small Take start a block.
    m_used = kBlockSize;
}

}  // namespace ZEL
