#pragma once
// The records the channel tests send: lengths and bytes derived from the record's number and
// the sending side, so the receiver can check every byte of every record.
#include <cstdint>
#include <vector>

namespace ZEL::test {

inline uint32_t PatternLength(uint32_t index, uint32_t side)
{
    if (index % 997 == 500) {
        return 60000 + side;  // close to the largest record a 64 KiB ring carries
    }
    return 1 + (index * 7919u + side * 13u) % 2999u;
}

inline uint8_t PatternByte(uint32_t index, uint32_t side, uint32_t position)
{
    return static_cast<uint8_t>(index * 131u + position * 7u + side * 57u + (position >> 8));
}

inline void FillPattern(std::vector<uint8_t>& record, uint32_t index, uint32_t side)
{
    record.resize(PatternLength(index, side));
    for (uint32_t i = 0; i < record.size(); ++i) {
        record[i] = PatternByte(index, side, i);
    }
}

inline void FillPattern(std::vector<uint8_t>& record, uint32_t index, uint32_t side, uint32_t length)
{
    record.resize(length);
    for (uint32_t i = 0; i < length; ++i) {
        record[i] = PatternByte(index, side, i);
    }
}

inline bool CheckPatternBytes(const uint8_t* data, uint32_t length, uint32_t index, uint32_t side)
{
    for (uint32_t i = 0; i < length; ++i) {
        if (data[i] != PatternByte(index, side, i)) {
            return false;
        }
    }
    return true;
}

inline bool CheckPattern(const uint8_t* data, uint32_t length, uint32_t index, uint32_t side)
{
    if (length != PatternLength(index, side)) {
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        if (data[i] != PatternByte(index, side, i)) {
            return false;
        }
    }
    return true;
}

}  // namespace ZEL::test
