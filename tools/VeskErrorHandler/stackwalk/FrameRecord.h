#pragma once
// One record of the frame table: how the frame of the code at [start, start + length) of the
// game's executable (offsets from its image base) is built. 13 bytes, packed, little-endian:
//   0 start (u32), 4 length (u16), 6 locals (u16, words), 8 prolog length (byte),
//   9 parameters (byte, words), 10 saved registers (byte, words),
//   11 program index (bits 0-13) and kind (bits 14-15) (u16).
#include <cstddef>
#include <cstdint>

namespace ZEL {

struct FrameRecord {
    enum Kind : uint8_t {
        kProgramStart = 0,       // a frame program, the start of a function
        kProgramContinued = 1,   // a frame program, a later block: a lookup that misses it tries the one before
        kNoFramePointer = 2,     // a frame without frame pointer
        kSavedFramePointer = 3,  // the same, with the frame pointer among the saved registers
    };
    static constexpr size_t kBytes = 13;

    uint32_t start = 0;
    uint16_t length = 0;
    uint16_t locals = 0;
    uint8_t prologLength = 0;
    uint8_t parameters = 0;
    uint8_t savedRegisters = 0;
    uint16_t programIndex = 0;
    uint8_t kind = kProgramStart;

    static FrameRecord Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;

    bool Covers(uint32_t offset) const { return offset >= start && offset - start < length; }
    bool InProlog(uint32_t offset) const { return offset >= start && offset - start < prologLength; }
};

}  // namespace ZEL
