#pragma once
// SHA-1 in the form of the RFC 3174 reference code: bytes go into the block buffer one at a
// time and each full block runs the plain 80-step compression function. The benchmark times
// exactly this per-byte work, so it must stay this way (no faster library hash).
#include <cstddef>
#include <cstdint>

namespace ZEL {

enum class Sha1Status {
    kSuccess = 0,
    kNull,          // no input pointer
    kInputTooLong,  // more than 2^64 - 1 bits
    kStateError,    // input after the result was taken, or after an overlong input
};

class Sha1 {
public:
    static constexpr size_t kDigestSize = 20;

    Sha1() { Reset(); }
    void Reset();
    Sha1Status Input(const uint8_t* bytes, size_t length);
    // Pads the message and gives the digest; later input is refused.
    Sha1Status Result(uint8_t digest[kDigestSize]);
    // One 64-byte block of the buffer into the chaining words; the fill index goes back to 0.
    void Transform();

private:
    void PadMessage();

    uint32_t m_hash[5];
    uint32_t m_lengthLow;  // message length in bits
    uint32_t m_lengthHigh;
    uint8_t m_block[64];
    int m_index;
    bool m_computed;
    bool m_corrupted;
};

}  // namespace ZEL
