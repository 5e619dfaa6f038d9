/*
 * Loads OpenSSL's legacy provider into a private library context and fetches SEED-ECB and RC4 from
 * it. The context and both ciphers are function-local statics, so each is built once on first use
 * and then shared.
 */
#include "cinder/cinderui/accounts/codec/LegacyCiphers.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

namespace ZEL {
namespace {

OSSL_LIB_CTX* LegacyLibrary()
{
    static OSSL_LIB_CTX* const library = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        // A context without the provider is freed, so every later fetch sees null.
        if (context != nullptr && OSSL_PROVIDER_load(context, "legacy") == nullptr) {
            OSSL_LIB_CTX_free(context);
            context = nullptr;
        }
        return context;
    }();
    return library;
}

const EVP_CIPHER* Fetch(const char* name)
{
    OSSL_LIB_CTX* library = LegacyLibrary();
    return library == nullptr ? nullptr : EVP_CIPHER_fetch(library, name, nullptr);
}

}  // namespace

const EVP_CIPHER* LegacySeedEcb()
{
    static const EVP_CIPHER* const cipher = Fetch("SEED-ECB");
    return cipher;
}

const EVP_CIPHER* LegacyRc4()
{
    static const EVP_CIPHER* const cipher = Fetch("RC4");
    return cipher;
}

}  // namespace ZEL
