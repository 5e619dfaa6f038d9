#include "cinder/cinderui/accounts/SeedCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>

namespace ZEL {
namespace {

// The legacy provider's SEED, fetched once into a library context that only this class uses.
// Never freed: it lives as long as the process.
EVP_CIPHER* SeedEcb()
{
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
        if (library == nullptr)
            return static_cast<EVP_CIPHER*>(nullptr);
        if (OSSL_PROVIDER_load(library, "legacy") == nullptr) {
            OSSL_LIB_CTX_free(library);
            return static_cast<EVP_CIPHER*>(nullptr);
        }
        return EVP_CIPHER_fetch(library, "SEED-ECB", nullptr);
    }();
    return cipher;
}

}  // namespace

SeedCipher::SeedCipher(std::string_view key)
{
    EVP_CIPHER* cipher = SeedEcb();
    if (cipher == nullptr)
        return;
    uint8_t keyBytes[kBlockSize] = {};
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
