/*
 * Wraps an OpenSSL EVP context for SHA-1. Start allocates and initialises the context, Update
 * feeds it, and Finish extracts 20 bytes and frees it, so a context exists only between Start and
 * Finish or Clear. Copying duplicates the live context with EVP_MD_CTX_copy_ex, and Digest hashes
 * one block without an object.
 */
#include "cinder/cinderui/streaming/StreamingSha1.h"

#include <openssl/evp.h>

#include <cstring>

namespace ZEL {

StreamingSha1::~StreamingSha1()
{
    Clear();
}

StreamingSha1::StreamingSha1(const StreamingSha1& other)
{
    *this = other;
}

StreamingSha1& StreamingSha1::operator=(const StreamingSha1& other)
{
    if (this == &other)
        return *this;
    Clear();
    if (other.m_context != nullptr) {
        m_context = EVP_MD_CTX_new();
        // A failed copy leaves this object unstarted rather than holding a half-copied context.
        if (m_context != nullptr && EVP_MD_CTX_copy_ex(m_context, other.m_context) != 1)
            Clear();
    }
    return *this;
}

bool StreamingSha1::Start()
{
    Clear();
    m_context = EVP_MD_CTX_new();
    if (m_context == nullptr)
        return false;
    if (EVP_DigestInit_ex(m_context, EVP_sha1(), nullptr) != 1) {
        Clear();
        return false;
    }
    return true;
}

void StreamingSha1::Update(const void* data, size_t size)
{
    // Data given before Start or after Finish is dropped silently, and so is an empty block.
    if (m_context != nullptr && size > 0)
        EVP_DigestUpdate(m_context, data, size);
}

bool StreamingSha1::Finish(uint8_t digest[kDigestSize])
{
    std::memset(digest, 0, kDigestSize);
    if (m_context == nullptr)
        return false;
    uint8_t full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest counts only when OpenSSL reports exactly 20 bytes; the context is freed in either
    // case, so a second Finish returns false with zeros.
    const bool done = EVP_DigestFinal_ex(m_context, full, &length) == 1 && length == kDigestSize;
    if (done)
        std::memcpy(digest, full, kDigestSize);
    Clear();
    return done;
}

void StreamingSha1::Clear()
{
    if (m_context != nullptr)
        EVP_MD_CTX_free(m_context);
    m_context = nullptr;
}

void StreamingSha1::Digest(const void* data, size_t size, uint8_t digest[kDigestSize])
{
    unsigned int length = 0;
    uint8_t full[EVP_MAX_MD_SIZE];
    if (EVP_Digest(data, size, full, &length, EVP_sha1(), nullptr) == 1 && length == kDigestSize)
        std::memcpy(digest, full, kDigestSize);
    else
        std::memset(digest, 0, kDigestSize);
}

}  // namespace ZEL
