#pragma once
// A range of the game's memory that the game lists for the minidump: a 48-byte record copied
// from the game's list, whose identifier (u32 at byte 0), size (u32 at byte 32) and base (at
// byte 40: u32 in a 32-bit process, u64 in a 64-bit one) the reporter reads; the other bytes
// mean something to the game only and are kept as they are.
#include <array>
#include <cstddef>
#include <cstdint>

namespace ZEL {

struct ExtraRange {
    static constexpr size_t kRecordBytes = 48;

    std::array<uint8_t, kRecordBytes> record{};
    uint32_t identifier = 0;
    uint32_t size = 0;
    uint64_t base = 0;

    // `wordSize` is the game's pointer size, 4 or 8.
    static ExtraRange FromRecord(const uint8_t* record, size_t wordSize);
    bool Holds(uint64_t address) const { return address >= base && address - base < size; }
};

}  // namespace ZEL
