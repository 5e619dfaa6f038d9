/*
 * Hashes byte strings with OpenSSL's one-shot digest and writes the result as lower-case hex. MD5
 * and SHA-256 share one helper, and HexLower is also usable on its own for HMAC output.
 */
#include "cinder/cinderui/accounts/codec/AuthDigests.h"

#include <openssl/evp.h>

namespace ZEL {
namespace {

std::string DigestHex(const EVP_MD* md, std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A failed digest yields an empty string, never a partial one.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, md, nullptr) != 1)
        return std::string();
    return HexLower(digest, size);
}

}  // namespace

std::string HexLower(const unsigned char* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so byte 0x3c becomes "3c".
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

std::string Md5Hex(std::string_view bytes)
{
    return DigestHex(EVP_md5(), bytes);
}

std::string Sha256Hex(std::string_view bytes)
{
    return DigestHex(EVP_sha256(), bytes);
}

}  // namespace ZEL
