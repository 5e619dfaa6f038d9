/*
 * Routes the TLS library's own allocations through the C run time's malloc, realloc and free.
 * Then, in one initialisation call, it loads the error strings, every cipher and digest, and the
 * built-in engines.
 */
#include "cinder/net/InitOpenSsl.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <cstdlib>

namespace ZEL {

namespace {

// The file and line arguments that the library passes with each call are ignored; only the size
// and pointer reach the C run time.
void* Allocate(size_t n, const char*, int)
{
    return std::malloc(n);
}
void* Reallocate(void* p, size_t n, const char*, int)
{
    return std::realloc(p, n);
}
void Release(void* p, const char*, int)
{
    std::free(p);
}

}  // namespace

void InitOpenSsl()
{
    // Refused (harmlessly) once the library has allocated anything.
    CRYPTO_set_mem_functions(Allocate, Reallocate, Release);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                         OPENSSL_INIT_ADD_ALL_DIGESTS | OPENSSL_INIT_ENGINE_ALL_BUILTIN,
                     nullptr);
}

}  // namespace ZEL
