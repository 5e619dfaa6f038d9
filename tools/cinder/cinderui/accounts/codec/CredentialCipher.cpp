/*
 * Implements the credential store's cryptography over OpenSSL. A key is derived with PBKDF2 from
 * key material and salt. Each value is sealed with AES-256-GCM under that key, with its entry name
 * as additional data, and travels as Base64 text. CheckText authenticates a whole name/value group
 * with HMAC-SHA256. Nonce bytes come from a replaceable source behind a mutex, with OpenSSL's
 * generator as the fallback.
 */
#include "cinder/cinderui/accounts/codec/CredentialCipher.h"

#include "cinder/cinderui/accounts/codec/AuthDigests.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>
#include <vector>

namespace ZEL {
namespace {

// Both SetRandomSource and Random take this lock, so a test can swap the source while other
// threads draw bytes.
std::mutex g_randomLock;
CredentialCipher::RandomSource g_random;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string EncodeBase64(const unsigned char* bytes, size_t size)
{
    // Four characters per started group of three bytes: an empty value gives a 28-byte block (12 +
    // 0 + 16), and (28 + 2) / 3 * 4 = 40 characters.
    std::string text(4 * ((size + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, static_cast<int>(size));
    // Trims to the count actually written; a negative result leaves an empty text.
    text.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return text;
}

std::optional<std::vector<unsigned char>> DecodeBase64(const std::string& text)
{
    // Only whole four-character groups are accepted, so any stray or missing character rejects the
    // text before decoding.
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    // For "AA==" the call reports 3 bytes and two padding marks are subtracted, leaving 1 byte.
    bytes.resize(static_cast<size_t>(n) - padding);
    return bytes;
}

}  // namespace

void CredentialCipher::SetRandomSource(RandomSource source)
{
    std::lock_guard<std::mutex> lock(g_randomLock);
    g_random = std::move(source);
}

bool CredentialCipher::Random(unsigned char* bytes, size_t size)
{
    {
        std::lock_guard<std::mutex> lock(g_randomLock);
        // A source that is set answers alone, still under the lock; if it fails, OpenSSL's
        // generator is not tried.
        if (g_random)
            return g_random(bytes, size);
    }
    return RAND_bytes(bytes, static_cast<int>(size)) == 1;
}

bool CredentialCipher::DeriveKey(const std::string& keyMaterial, const std::string& salt, unsigned char* key)
{
    return PKCS5_PBKDF2_HMAC(keyMaterial.data(), static_cast<int>(keyMaterial.size()),
                             reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                             kIterations, EVP_sha256(), kKeySize, key) == 1;
}

std::string CredentialCipher::EncryptValue(const unsigned char* key, const std::string& name, const std::string& value)
{
    // Layout is nonce (12), then ciphertext the same length as the value, then tag (16); a 5-byte
    // value gives 33 bytes.
    std::vector<unsigned char> block(kNonceSize + value.size() + kTagSize);
    // Each call draws a fresh random nonce into the head of the block, which then serves as the
    // GCM IV.
    if (!Random(block.data(), kNonceSize))
        return std::string();
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    int tail = 0;
    // The first update has no output buffer and feeds the name as additional data, so a value
    // copied under another entry name fails to verify. The tag is read only after Final and stored
    // behind the ciphertext.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, block.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(name.data()),
                          static_cast<int>(name.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), block.data() + kNonceSize, &n,
                          reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), block.data() + kNonceSize + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, block.data() + kNonceSize + value.size()) != 1)
        return std::string();
    return EncodeBase64(block.data(), block.size());
}

std::optional<std::string> CredentialCipher::DecryptValue(const unsigned char* key, const std::string& name,
                                                          const std::string& text)
{
    std::optional<std::vector<unsigned char>> block = DecodeBase64(text);
    if (!block || block->size() < static_cast<size_t>(kNonceSize + kTagSize))
        return std::nullopt;
    const size_t size = block->size() - kNonceSize - kTagSize;
    std::string value(size, '\0');
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0;
    int tail = 0;
    // The tag must be set before DecryptFinal_ex; that step rejects a wrong key, a wrong name or
    // any altered byte.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, block->data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(name.data()),
                          static_cast<int>(name.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(value.data()), &n, block->data() + kNonceSize,
                          static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, block->data() + kNonceSize + size) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(value.data()) + n, &tail) != 1)
        return std::nullopt;
    return value;
}

std::string CredentialCipher::CheckText(const unsigned char* key, const std::map<std::string, std::string>& values)
{
    std::string message;
    // Length prefixes keep ("ab", "c") apart from ("a", "bc"); "ab" is written as 00 00 00 02 'a'
    // 'b'.
    auto append = [&message](const std::string& text) {
        const uint32_t size = static_cast<uint32_t>(text.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            message += static_cast<char>((size >> shift) & 0xff);
        message += text;
    };
    // std::map yields names in ascending order, so the same group gives the same check text
    // whatever order the entries were inserted in.
    for (const auto& [name, value] : values) {
        append(name);
        append(value);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key, kKeySize, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
              digest, &size))
        return std::string();
    return HexLower(digest, size);
}

}  // namespace ZEL
