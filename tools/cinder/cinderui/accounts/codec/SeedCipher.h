#pragma once
// SEED (128-bit blocks and keys), one block at a time without chaining, as the publisher
// portal encrypts its sign-in data, with the legacy provider's cipher (LegacyCiphers.h).
#include <cstdint>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace ZEL {

class SeedCipher {
public:
    static constexpr size_t kBlockSize = 16;

    // The key is the first 16 bytes of `key`; a shorter text is padded with zero bytes.
    explicit SeedCipher(std::string_view key);
    ~SeedCipher();
    SeedCipher(const SeedCipher&) = delete;
    SeedCipher& operator=(const SeedCipher&) = delete;

    // False when the legacy provider or its SEED cipher could not be loaded.
    bool IsReady() const { return m_context != nullptr; }

    // Decrypts one 16-byte block. False when the cipher is not ready or OpenSSL fails.
    [[nodiscard]] bool DecryptBlock(const uint8_t* in, uint8_t* out);

private:
    EVP_CIPHER_CTX* m_context = nullptr;
};

}  // namespace ZEL
