/*
 * Decrypts single SEED blocks in ECB mode through OpenSSL's legacy provider. The cipher is fetched
 * once per process, and each SeedCipher keeps one decryption context keyed at construction.
 * Without the provider the context stays null and every DecryptBlock fails.
 */
#include "cinder/cinderui/accounts/SeedCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>

namespace ZEL {
namespace {

// The legacy provider's SEED, fetched once into a library context that only this class uses.
// Kept for the life of the process.
struct LegacySeed {
    OSSL_LIB_CTX* library = nullptr;
    OSSL_PROVIDER* provider = nullptr;
    EVP_CIPHER* cipher = nullptr;
};

EVP_CIPHER* SeedEcb()
{
    // The function-local static loads once even under concurrent calls. A failed load is not
    // retried.
    static const LegacySeed seed = [] {
        LegacySeed loaded;
        loaded.library = OSSL_LIB_CTX_new();
        if (loaded.library != nullptr)
            loaded.provider = OSSL_PROVIDER_load(loaded.library, "legacy");
        if (loaded.provider != nullptr)
            loaded.cipher = EVP_CIPHER_fetch(loaded.library, "SEED-ECB", nullptr);
        return loaded;
    }();
    return seed.cipher;
}

}  // namespace

SeedCipher::SeedCipher(std::string_view key)
{
    EVP_CIPHER* cipher = SeedEcb();
    if (cipher == nullptr)
        return;
    uint8_t keyBytes[kBlockSize] = {};
    // Longer keys are cut to kBlockSize bytes and shorter ones are zero-filled.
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
