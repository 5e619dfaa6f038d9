/*
 * Collects message bytes into a 64-byte block and runs Transform each time the block fills,
 * keeping a 64-bit bit count across two 32-bit words. Result pads the message once, keeps the
 * digest in m_hash and sets m_computed, after which Input is refused.
 */
#include "devicescout/benchmark/Sha1.h"

namespace ZEL {

namespace {

uint32_t RotateLeft(uint32_t word, int bits)
{
    // Called here with 1, 5 and 30 bits only.
    return (word << bits) | (word >> (32 - bits));
}

}  // namespace

void Sha1::Reset()
{
    m_lengthLow = 0;
    m_lengthHigh = 0;
    m_index = 0;
    m_hash[0] = 0x67452301;
    m_hash[1] = 0xEFCDAB89;
    m_hash[2] = 0x98BADCFE;
    m_hash[3] = 0x10325476;
    m_hash[4] = 0xC3D2E1F0;
    m_computed = false;
    m_corrupted = false;
}

Sha1Status Sha1::Input(const uint8_t* bytes, size_t length)
{
    // Empty input succeeds before the null check, so a null pointer with length 0 is accepted.
    if (length == 0)
        return Sha1Status::kSuccess;
    if (bytes == nullptr)
        return Sha1Status::kNull;
    if (m_computed || m_corrupted) {
        m_corrupted = true;
        return Sha1Status::kStateError;
    }
    while (length-- != 0 && !m_corrupted) {
        m_block[m_index++] = *bytes;
        // Each byte adds 8 bits. When the low word wraps to 0 it carries into the high word, and a
        // wrap of the high word marks the message too long.
        m_lengthLow += 8;
        if (m_lengthLow == 0) {
            ++m_lengthHigh;
            if (m_lengthHigh == 0)
                m_corrupted = true;  // the message is too long
        }
        if (m_index == 64)
            Transform();
        ++bytes;
    }
    return m_corrupted ? Sha1Status::kInputTooLong : Sha1Status::kSuccess;
}

void Sha1::Transform()
{
    static const uint32_t kConstants[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        // Each group of four bytes is read big-endian: bytes 01 02 03 04 give the word 0x01020304.
        w[t] = static_cast<uint32_t>(m_block[t * 4]) << 24;
        w[t] |= static_cast<uint32_t>(m_block[t * 4 + 1]) << 16;
        w[t] |= static_cast<uint32_t>(m_block[t * 4 + 2]) << 8;
        w[t] |= static_cast<uint32_t>(m_block[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = m_hash[0], b = m_hash[1], c = m_hash[2], d = m_hash[3], e = m_hash[4];
    // Four rounds of 20 steps, each with its own function and constant; for example, step 45 uses
    // the majority function and kConstants[2].
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (b & c) | (~b & d);
        else if (t < 40)
            f = b ^ c ^ d;
        else if (t < 60)
            f = (b & c) | (b & d) | (c & d);
        else
            f = b ^ c ^ d;
        const uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + kConstants[t / 20];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    m_hash[0] += a;
    m_hash[1] += b;
    m_hash[2] += c;
    m_hash[3] += d;
    m_hash[4] += e;
    m_index = 0;
}

void Sha1::PadMessage()
{
    // A 1 bit, zeros, and the 64-bit length at the end of the last block (a block of its own
    // when the length no longer fits).
    if (m_index > 55) {
        // Example: with 60 bytes in the block, 0x80 goes to byte 60 and bytes 61 to 63 are zeroed.
        // That block is compressed, and a fresh block of 56 zeros then takes the length.
        m_block[m_index++] = 0x80;
        while (m_index < 64)
            m_block[m_index++] = 0;
        Transform();
        while (m_index < 56)
            m_block[m_index++] = 0;
    } else {
        m_block[m_index++] = 0x80;
        while (m_index < 56)
            m_block[m_index++] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        // The bit count is stored big-endian, high word first, in bytes 56 to 63.
        m_block[56 + i] = static_cast<uint8_t>(m_lengthHigh >> (24 - 8 * i));
        m_block[60 + i] = static_cast<uint8_t>(m_lengthLow >> (24 - 8 * i));
    }
    Transform();
}

Sha1Status Sha1::Result(uint8_t digest[kDigestSize])
{
    if (digest == nullptr)
        return Sha1Status::kNull;
    if (m_corrupted)
        return Sha1Status::kStateError;
    // A second Result call skips the padding and returns the same digest.
    if (!m_computed) {
        PadMessage();
        for (uint8_t& byte : m_block)
            byte = 0;  // the message may be sensitive
        m_lengthLow = 0;
        m_lengthHigh = 0;
        m_computed = true;
    }
    // Bytes come out big-endian within each word: digest byte 5 is bits 23 to 16 of m_hash[1].
    for (size_t i = 0; i < kDigestSize; ++i)
        digest[i] = static_cast<uint8_t>(m_hash[i >> 2] >> (8 * (3 - (i & 3))));
    return Sha1Status::kSuccess;
}

}  // namespace ZEL
