// OpenSSL keeps SHA1_Transform and the low-level context only behind the deprecated API; it is
// the block function the engine's digest needs, so the warning is silenced for this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "cinder/codec/Sha1.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

namespace ZEL {

namespace {
constexpr uint32_t kInitial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
}

void Sha1::Reset()
{
    std::memcpy(m_state, kInitial, sizeof(m_state));
    m_byteCount = 0;
    m_blockIndex = 0;
    std::memset(m_block, 0, sizeof(m_block));
    m_flags = 0;
}

void Sha1::ProcessBlocks(const uint8_t* data, size_t blocks)
{
    // OpenSSL's SHA-1 state runs whole blocks through its (hardware-accelerated) block
    // function; its own bit counter and buffer are never used because we always hand it
    // whole blocks and read the chaining values out ourselves.
    SHA_CTX ctx;
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.h0 = m_state[0];
    ctx.h1 = m_state[1];
    ctx.h2 = m_state[2];
    ctx.h3 = m_state[3];
    ctx.h4 = m_state[4];
    SHA1_Update(&ctx, data, blocks * 64);
    m_state[0] = ctx.h0;
    m_state[1] = ctx.h1;
    m_state[2] = ctx.h2;
    m_state[3] = ctx.h3;
    m_state[4] = ctx.h4;
}

int Sha1::Input(const void* data, size_t length)
{
    if (data == nullptr || length == 0)
        return -1;
    if (m_flags & (kCorrupted | kComputed))
        return -1;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (m_byteCount + length < m_byteCount) {
        m_flags |= kCorrupted;
        return -1;
    }
    m_byteCount += length;
    if (m_blockIndex > 0) {
        size_t take = std::min<size_t>(64 - m_blockIndex, length);
        std::memcpy(m_block + m_blockIndex, p, take);
        m_blockIndex += static_cast<uint32_t>(take);
        p += take;
        length -= take;
        if (m_blockIndex < 64)
            return 0;
        ProcessBlocks(m_block, 1);
        m_blockIndex = 0;
    }
    size_t blocks = length / 64;
    if (blocks > 0) {
        ProcessBlocks(p, blocks);
        p += blocks * 64;
        length -= blocks * 64;
    }
    if (length > 0) {
        std::memcpy(m_block, p, length);
        m_blockIndex = static_cast<uint32_t>(length);
    }
    return 0;
}

bool Sha1::Result(uint8_t digest[kDigestSize])
{
    if (m_flags & kCorrupted)
        return false;
    if (!(m_flags & kComputed)) {
        m_block[m_blockIndex++] = 0x80;
        if (m_blockIndex > 56) {
            std::memset(m_block + m_blockIndex, 0, 64 - m_blockIndex);
            ProcessBlocks(m_block, 1);
            m_blockIndex = 0;
        }
        std::memset(m_block + m_blockIndex, 0, 56 - m_blockIndex);
        // The length field holds the byte count: its top byte first, three zero bytes, then
        // its low 32 bits big-endian. Below 4 GiB this is the count as a big-endian number.
        m_block[56] = static_cast<uint8_t>(m_byteCount >> 56);
        m_block[57] = 0;
        m_block[58] = 0;
        m_block[59] = 0;
        m_block[60] = static_cast<uint8_t>(m_byteCount >> 24);
        m_block[61] = static_cast<uint8_t>(m_byteCount >> 16);
        m_block[62] = static_cast<uint8_t>(m_byteCount >> 8);
        m_block[63] = static_cast<uint8_t>(m_byteCount);
        ProcessBlocks(m_block, 1);
        std::memset(m_block, 0, sizeof(m_block));
        m_byteCount = 0;
        m_blockIndex = 0;
        m_flags |= kComputed;
    }
    for (int i = 0; i < 5; ++i) {
        digest[i * 4] = static_cast<uint8_t>(m_state[i] >> 24);
        digest[i * 4 + 1] = static_cast<uint8_t>(m_state[i] >> 16);
        digest[i * 4 + 2] = static_cast<uint8_t>(m_state[i] >> 8);
        digest[i * 4 + 3] = static_cast<uint8_t>(m_state[i]);
    }
    return true;
}

void Sha1::Digest(const void* data, size_t length, uint8_t digest[kDigestSize])
{
    Sha1 sha;
    if (length > 0)
        sha.Input(data, length);
    sha.Result(digest);
}

}  // namespace ZEL
