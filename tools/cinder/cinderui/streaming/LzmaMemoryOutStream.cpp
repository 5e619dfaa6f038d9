/*
 * Collects coder output into a fixed block while hashing it with SHA-1, through an OpenSSL digest
 * context that lives as long as the stream.
 */
#include "cinder/cinderui/streaming/LzmaMemoryOutStream.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace ZEL {

LzmaMemoryOutStream::~LzmaMemoryOutStream()
{
    EVP_MD_CTX_free(m_digest);
}

bool LzmaMemoryOutStream::SetUp(void* destination, uint32_t capacity)
{
    m_destination = static_cast<uint8_t*>(destination);
    m_capacity = capacity;
    m_position = 0;
    // The context is made once and reinitialised on each SetUp, so one stream can serve many
    // blocks.
    if (m_digest == nullptr)
        m_digest = EVP_MD_CTX_new();
    return m_digest != nullptr && EVP_DigestInit_ex(m_digest, EVP_sha1(), nullptr) == 1;
}

size_t LzmaMemoryOutStream::Write(const void* data, size_t size)
{
    const size_t n = std::min<size_t>(size, m_capacity - m_position);
    if (n > 0)
        std::memcpy(m_destination + m_position, data, n);
    m_position += static_cast<uint32_t>(n);
    // The whole offered size is hashed, not only the n bytes copied, so the digest covers output
    // that overflowed the block.
    if (m_digest != nullptr && size > 0)
        EVP_DigestUpdate(m_digest, data, size);
    return n;
}

bool LzmaMemoryOutStream::FinishDigest(uint8_t digest[kDigestSize])
{
    unsigned int length = 0;
    return m_digest != nullptr && EVP_DigestFinal_ex(m_digest, digest, &length) == 1 && length == kDigestSize;
}

}  // namespace ZEL
