// SEED from OpenSSL's legacy provider against the test vectors of its RFC (4269, appendix B).
#include "cinder/cinderui/accounts/codec/SeedCipher.h"

#include <gtest/gtest.h>

#include <string>

namespace ZEL {
namespace {

// Turns each pair of hexadecimal digits into one byte; a trailing odd digit is dropped, and
// std::stoi throws on a pair it cannot read, so every vector string must be an even run of
// hexadecimal digits.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// One known-answer case held as hexadecimal text: the key, the plaintext, and the 16-byte
// ciphertext that must decrypt to that plaintext.
struct SeedVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(SeedCipher, DecryptsTheRfcVectors)
{
    const SeedVector vectors[] = {
        {"00000000000000000000000000000000", "000102030405060708090A0B0C0D0E0F", "5EBAC6E0054E166819AFF1CC6D346CDB"},
        {"000102030405060708090A0B0C0D0E0F", "00000000000000000000000000000000", "C11F22F20140505084483597E4370F43"},
        {"4706480851E61BE85D74BFB3FD956185", "83A2F8A288641FB9A4E9A5CC2F131C7D", "EE54D13EBCAE706D226BC3142CD40D4A"},
        {"28DBC3BC49FFD87DCFA509B11D422BE7", "B41E6BE2EBA84A148E2EED84593C5EC7", "9B9B7BFCD1813CB95D0B3618F40F5122"},
    };
    for (const SeedVector& vector : vectors) {
        SeedCipher cipher(FromHex(vector.key));
        // Asserted before decrypting, so a cipher that failed to set up ends the case instead of
        // producing comparisons against an unset buffer.
        ASSERT_TRUE(cipher.IsReady());
        const std::string in = FromHex(vector.cipher);
        uint8_t out[16];
        ASSERT_TRUE(cipher.DecryptBlock(reinterpret_cast<const uint8_t*>(in.data()), out));
        // The block is compared as 16 raw bytes; the key is streamed on failure to show which
        // vector broke.
        EXPECT_EQ(FromHex(vector.plain), std::string(reinterpret_cast<const char*>(out), 16)) << vector.key;
    }
}

TEST(SeedCipher, UsesTheFirstSixteenKeyBytesAndPadsShortKeysWithZeros)
{
    const std::string block = FromHex("5EBAC6E0054E166819AFF1CC6D346CDB");
    // Each call builds a fresh cipher from the given key and decrypts the same block, so two keys
    // give equal output only if the cipher treats them alike.
    auto decrypt = [&](const std::string& key) {
        SeedCipher cipher(key);
        uint8_t out[16];
        EXPECT_TRUE(cipher.DecryptBlock(reinterpret_cast<const uint8_t*>(block.data()), out));
        return std::string(reinterpret_cast<const char*>(out), 16);
    };
    // An empty key must decrypt like the first vector's key, so missing key bytes count as zeros.
    EXPECT_EQ(FromHex("000102030405060708090A0B0C0D0E0F"), decrypt(""));
    // Bytes after the sixteenth take no part in the key.
    EXPECT_EQ(decrypt(std::string(16, '\0')), decrypt(std::string(16, '\0') + "ignored"));
    // A 9-byte key behaves like itself followed by 7 zero bytes.
    EXPECT_EQ(decrypt("LPKEY1234"), decrypt(std::string("LPKEY1234") + std::string(7, '\0')));
    // Changing only the last given byte must change the output, so the padding does not hide real
    // key bytes.
    EXPECT_NE(decrypt("LPKEY1234"), decrypt("LPKEY1235"));
}

}  // namespace
}  // namespace ZEL
