/*
 * Builds the portal's clipboard text with OpenSSL alone: pieces are space-padded, encrypted one
 * 16-byte block at a time with SEED-ECB, written as upper-case hex and joined by "|".
 */
#include "PortalTestSupport.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ZEL::test {
namespace {

EVP_CIPHER* TestSeedCipher()
{
    // Fetched once into a static: the legacy provider, which holds SEED, is loaded into a library
    // context of its own. A null result is kept, so every later call throws.
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
        OSSL_PROVIDER_load(library, "legacy");
        return EVP_CIPHER_fetch(library, "SEED-ECB", nullptr);
    }();
    if (cipher == nullptr)
        throw std::runtime_error("SEED-ECB is not available");
    return cipher;
}

}  // namespace

std::string EncryptPortalPiece(const std::string& text, const std::string& key)
{
    std::string padded = text;
    // Pads to the next multiple of 16 and adds nothing to a whole block: 20 characters get 12
    // spaces and 32 get none. An empty text stays empty, so the loop never runs and the hex is
    // empty.
    padded.append((16 - padded.size() % 16) % 16, ' ');
    unsigned char keyBytes[16] = {};
    std::memcpy(keyBytes, key.data(), std::min<size_t>(key.size(), 16));
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(context, TestSeedCipher(), keyBytes, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    std::string hex;
    for (size_t offset = 0; offset < padded.size(); offset += 16) {
        unsigned char block[16];
        int written = 0;
        EVP_EncryptUpdate(context, block, &written, reinterpret_cast<const unsigned char*>(padded.data() + offset), 16);
        for (unsigned char byte : block) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", byte);
            hex += pair;
        }
    }
    EVP_CIPHER_CTX_free(context);
    return hex;
}

std::string EncodePortalData(const std::vector<std::string>& pieces, const std::string& key)
{
    std::string data;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            data += '|';
        data += EncryptPortalPiece(pieces[i], key);
    }
    return data;
}

std::string PortalFields(const std::string& hosts, const std::string& ports, const std::string& first,
                         const std::string& second, const std::string& cookie)
{
    return hosts + "," + ports + "," + first + "," + second + "," + cookie;
}

}  // namespace ZEL::test
