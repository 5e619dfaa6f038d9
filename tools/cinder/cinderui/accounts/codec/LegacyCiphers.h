#pragma once
// Ciphers of OpenSSL's legacy provider (SEED for the publisher portal's sign-in data, RC4 for
// the game client's credential block). The provider is loaded explicitly into a library context
// that only these use (the process's default context is left as it is); each cipher is fetched
// once and kept for the life of the process.
typedef struct evp_cipher_st EVP_CIPHER;

namespace ZEL {

// Null when the legacy provider or the cipher cannot be loaded.
const EVP_CIPHER* LegacySeedEcb();
const EVP_CIPHER* LegacyRc4();

}  // namespace ZEL
