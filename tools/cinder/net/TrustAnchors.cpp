#include "cinder/net/TrustAnchors.h"

#include "cinder/util/FileOperations.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace ZEL {

namespace {

// The cache lives until the process ends; its destructor frees the certificates.
struct TrustCache {
    std::mutex lock;
    std::vector<X509*> certificates;
    std::string extraFile;
    bool filled = false;

    void Drop()
    {
        for (X509* c : certificates)
            X509_free(c);
        certificates.clear();
        filled = false;
    }
    ~TrustCache() { Drop(); }
};

TrustCache& Cache()
{
    static TrustCache cache;
    return cache;
}

void ReadPemFile(const char* path, std::vector<X509*>& out)
{
    FILE* f = OpenFileUtf8(path ? path : "", "rb");
    if (!f)
        return;
    while (X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr))
        out.push_back(cert);
    std::fclose(f);
    ERR_clear_error();  // the reader ends on "no start line"
}

std::string SystemBundlePath()
{
    const char* env = std::getenv(X509_get_default_cert_file_env());
    return env && *env ? env : X509_get_default_cert_file();
}

}  // namespace

void SetTrustAnchorFile(const char* path)
{
    TrustCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    std::string file = path ? path : "";
    if (file != cache.extraFile) {
        cache.extraFile = file;
        cache.Drop();
    }
}

CURLcode LoadTrustAnchors(CURL*, void* sslContext, void*)
{
    TrustCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    if (!cache.filled) {
        ReadPemFile(SystemBundlePath().c_str(), cache.certificates);
        if (!cache.extraFile.empty())
            ReadPemFile(cache.extraFile.c_str(), cache.certificates);
        cache.filled = true;
    }
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    for (X509* cert : cache.certificates)
        X509_STORE_add_cert(store, cert);  // a duplicate is refused, harmlessly
    ERR_clear_error();
    return CURLE_OK;
}

}  // namespace ZEL
