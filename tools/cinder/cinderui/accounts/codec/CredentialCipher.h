#pragma once
// The credential store's byte forms, as pure code: key derivation, value encryption and the
// group check. No I/O; the random bytes come from a source that tests may replace.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ZEL {

class CredentialCipher {
public:
    static constexpr int kKeySize = 32;
    static constexpr int kSaltSize = 16;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;
    static constexpr int kIterations = 310000;

    using RandomSource = std::function<bool(unsigned char* bytes, size_t size)>;
    // Replaces the random generator (null restores OpenSSL's); for tests that pin bytes.
    static void SetRandomSource(RandomSource source);
    static bool Random(unsigned char* bytes, size_t size);

    // PBKDF2-HMAC-SHA256 (kIterations) of the key material and salt into key[kKeySize].
    static bool DeriveKey(const std::string& keyMaterial, const std::string& salt, unsigned char* key);
    // Base64(nonce | ciphertext | tag) with the entry name as additional data; empty on failure.
    static std::string EncryptValue(const unsigned char* key, const std::string& name, const std::string& value);
    // The value, or nothing when the text is no such block or does not verify under the key.
    static std::optional<std::string> DecryptValue(const unsigned char* key, const std::string& name,
                                                   const std::string& text);
    // HMAC-SHA256 under the key of every (name, value), names ascending, each written as a
    // 32-bit big-endian length and the bytes; 64 lower-case hex digits.
    static std::string CheckText(const unsigned char* key, const std::map<std::string, std::string>& values);
};

}  // namespace ZEL
