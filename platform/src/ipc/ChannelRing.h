#pragma once
// One direction of a shared-memory channel: a ring of length-prefixed records in a block of
// memory shared by one producer and one consumer.
//
// Layout (u32 fields little-endian):
//   0  write offset into the data area, written only by the producer
//   4  read offset into the data area, written only by the consumer
//   8  data area of C = size - 8 bytes
// A record is a u32 length L at data + write offset (this word never wraps) followed by L
// payload bytes starting at (write offset + 4) mod C, continuing at the start of the data area
// when they reach its end. The next record starts at AlignUp(payload start + L, 4) mod C; the
// padding bytes are not written. The ring is empty when the offsets are equal; the producer
// writes a record only when the free space (r - w - 4 when w < r, else C - (w - r) - 4) is at
// least L + 4.
//
// Both offsets sit in memory the peer can write, so every access checks them (and the record
// length) first and reports a corrupt ring instead of reading or writing outside the block.
#include <cstdint>

namespace ZEL {

// Rounds value up to a multiple of alignment, a power of two.
constexpr uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

class ChannelRing {
public:
    static constexpr uint32_t kHeaderSize = 8;

    enum class Status {
        kOk,        // a record was written or read
        kEmpty,     // nothing to read
        kNoRoom,    // the record does not fit the free space; nothing was written
        kTooLarge,  // the next record is longer than the buffer; it stays in the ring
        kCorrupt,   // an offset or a length is impossible; nothing was read or written
    };

    ChannelRing() = default;
    // A ring over `size` bytes at `memory` (4-aligned; size a multiple of 4, at least 16).
    ChannelRing(void* memory, uint32_t size);

    bool IsAttached() const { return m_memory != nullptr; }
    uint32_t GetCapacity() const { return m_capacity; }

    // Producer side.
    // Free bytes by the rule above; false when the offsets are corrupt.
    bool GetFreeSpace(uint32_t& free) const;
    // `wasEmpty` (optional) tells whether the consumer had taken every earlier record when this
    // one was published: only then can it be waiting for a wake-up.
    Status Write(const void* data, uint32_t length, bool* wasEmpty = nullptr);

    // Consumer side.
    // kOk when at least one record waits, kEmpty or kCorrupt otherwise.
    Status HasData() const;
    // Copies the next record into buffer (room for `size` bytes); its length goes to `length`.
    Status Read(void* buffer, uint32_t size, uint32_t& length);

private:
    bool LoadOffsets(uint32_t& write, uint32_t& read) const;
    bool IsValidOffset(uint32_t offset) const;
    uint32_t FreeSpace(uint32_t write, uint32_t read) const;

    uint8_t* m_memory = nullptr;
    uint32_t m_capacity = 0;
};

}  // namespace ZEL
