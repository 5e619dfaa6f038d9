#include "ipc/ChannelRing.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace ZEL {
namespace {

static_assert(std::endian::native == std::endian::little, "ring fields are stored little-endian in native order");

constexpr uint32_t kWriteOffset = 0;
constexpr uint32_t kReadOffset = 4;

std::atomic_ref<uint32_t> Field(uint8_t* memory, uint32_t offset)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(memory + offset));
}

}  // namespace

ChannelRing::ChannelRing(void* memory, uint32_t size)
    : m_memory(static_cast<uint8_t*>(memory)), m_capacity(size - kHeaderSize)
{
}

bool ChannelRing::IsValidOffset(uint32_t offset) const
{
    return offset < m_capacity && offset % 4 == 0;
}

bool ChannelRing::LoadOffsets(uint32_t& write, uint32_t& read) const
{
    if (m_memory == nullptr) {
        return false;
    }
    // Sequentially consistent, so that a side that has just published its own offset sees
    // the other side's latest one (see Write's `wasEmpty`).
    write = Field(m_memory, kWriteOffset).load(std::memory_order_seq_cst);
    read = Field(m_memory, kReadOffset).load(std::memory_order_seq_cst);
    return IsValidOffset(write) && IsValidOffset(read);
}

uint32_t ChannelRing::FreeSpace(uint32_t write, uint32_t read) const
{
    // Both offsets are 4-aligned and below C, so neither expression can go below 0.
    return write < read ? read - write - 4 : m_capacity - (write - read) - 4;
}

bool ChannelRing::GetFreeSpace(uint32_t& free) const
{
    uint32_t w = 0;
    uint32_t r = 0;
    free = 0;
    if (!LoadOffsets(w, r)) {
        return false;
    }
    free = FreeSpace(w, r);
    return true;
}

ChannelRing::Status ChannelRing::Write(const void* data, uint32_t length, bool* wasEmpty)
{
    // The offsets are loaded and checked once; everything below uses those values, so a peer
    // that changes them meanwhile cannot move the copy outside the ring.
    uint32_t w = 0;
    uint32_t r = 0;
    if (!LoadOffsets(w, r)) {
        return Status::kCorrupt;
    }
    if (static_cast<uint64_t>(FreeSpace(w, r)) < static_cast<uint64_t>(length) + 4) {
        return Status::kNoRoom;
    }
    uint8_t* area = m_memory + kHeaderSize;
    const uint32_t start = (w + 4) % m_capacity;
    const uint32_t first = length < m_capacity - start ? length : m_capacity - start;
    if (length != 0) {
        std::memcpy(area + start, data, first);
        std::memcpy(area, static_cast<const uint8_t*>(data) + first, length - first);
    }
    std::memcpy(area + w, &length, 4);
    const uint32_t next = AlignUp(start + length, 4) % m_capacity;
    Field(m_memory, kWriteOffset).exchange(next, std::memory_order_seq_cst);
    if (wasEmpty != nullptr) {
        // Loaded after the publication: when the consumer has not caught up with the record
        // before this one, it has not yet found the ring empty since, so it is not waiting.
        *wasEmpty = Field(m_memory, kReadOffset).load(std::memory_order_seq_cst) == w;
    }
    return Status::kOk;
}

ChannelRing::Status ChannelRing::HasData() const
{
    uint32_t w = 0;
    uint32_t r = 0;
    if (!LoadOffsets(w, r)) {
        return Status::kCorrupt;
    }
    return w == r ? Status::kEmpty : Status::kOk;
}

ChannelRing::Status ChannelRing::Read(void* buffer, uint32_t size, uint32_t& length)
{
    length = 0;
    uint32_t w = 0;
    uint32_t r = 0;
    if (!LoadOffsets(w, r)) {
        return Status::kCorrupt;
    }
    if (w == r) {
        return Status::kEmpty;
    }
    const uint8_t* area = m_memory + kHeaderSize;
    uint32_t announced = 0;
    std::memcpy(&announced, area + r, 4);
    const uint32_t used = w > r ? w - r : m_capacity - (r - w);
    if (announced > m_capacity - 8 || announced + 4 > used) {
        return Status::kCorrupt;
    }
    if (announced > size) {
        return Status::kTooLarge;
    }
    const uint32_t start = (r + 4) % m_capacity;
    const uint32_t first = announced < m_capacity - start ? announced : m_capacity - start;
    if (announced != 0) {
        std::memcpy(buffer, area + start, first);
        std::memcpy(static_cast<uint8_t*>(buffer) + first, area, announced - first);
    }
    const uint32_t next = AlignUp(start + announced, 4) % m_capacity;
    Field(m_memory, kReadOffset).exchange(next, std::memory_order_seq_cst);
    length = announced;
    return Status::kOk;
}

}  // namespace ZEL
