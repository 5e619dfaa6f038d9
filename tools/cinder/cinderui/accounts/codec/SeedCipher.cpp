/*
 * Wraps one OpenSSL decrypt context for SEED-ECB with padding off, so each DecryptBlock call turns
 * exactly one 16-byte block into one plain block. The destructor frees the context. The context
 * stays null when the cipher or its setup fails, which IsReady reports.
 */
#include "cinder/cinderui/accounts/codec/SeedCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "cinder/cinderui/accounts/codec/LegacyCiphers.h"

namespace ZEL {

SeedCipher::SeedCipher(std::string_view key)
{
    const EVP_CIPHER* cipher = LegacySeedEcb();
    if (cipher == nullptr)
        return;
    uint8_t keyBytes[kBlockSize] = {};
    // A 5-byte key fills bytes 0 to 4 and leaves 11 zero bytes; bytes past the 16th are ignored.
    std::memcpy(keyBytes, key.data(), std::min(key.size(), kBlockSize));
    m_context = EVP_CIPHER_CTX_new();
    if (m_context == nullptr)
        return;
    if (EVP_DecryptInit_ex2(m_context, cipher, keyBytes, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(m_context, 0) != 1) {
        EVP_CIPHER_CTX_free(m_context);
        m_context = nullptr;
    }
    OPENSSL_cleanse(keyBytes, sizeof keyBytes);
}

SeedCipher::~SeedCipher()
{
    EVP_CIPHER_CTX_free(m_context);
}

bool SeedCipher::DecryptBlock(const uint8_t* in, uint8_t* out)
{
    if (m_context == nullptr)
        return false;
    int written = 0;
    return EVP_DecryptUpdate(m_context, out, &written, in, static_cast<int>(kBlockSize)) == 1 &&
           written == static_cast<int>(kBlockSize);
}

}  // namespace ZEL
