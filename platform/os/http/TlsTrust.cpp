/*
 * Holds what a TLS connection is verified against: CA file paths and certificates taken from DER
 * PKCS#7 bundles, kept with their own references so TlsTrust copies stay independent.
 * AddToContext, called on each new SSL context, fills the context's store with the system bundle,
 * then each CA file, then the bundle certificates. The PEM files are parsed once per process into
 * a shared, mutex-guarded cache and their certificates reused for every later connection.
 */
#include "os/http/TlsTrust.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace ZEL::os {

// A list of certificates, each held by one reference of its own.
class TlsTrust::Certificates {
public:
    Certificates() = default;
    // A copy takes one more reference to each certificate, so copies share the X509 objects and
    // each frees only its own references.
    Certificates(const Certificates& other) { Append(other.m_list); }
    Certificates& operator=(const Certificates&) = delete;
    ~Certificates()
    {
        for (X509* certificate : m_list) {
            X509_free(certificate);
        }
    }

    void Append(const std::vector<X509*>& certificates)
    {
        for (X509* certificate : certificates) {
            // A certificate whose reference cannot be taken is left out, so a copy may hold fewer
            // certificates.
            if (X509_up_ref(certificate) == 1) {
                m_list.push_back(certificate);
            }
        }
    }
    // Takes over the caller's reference.
    void Adopt(X509* certificate) { m_list.push_back(certificate); }
    const std::vector<X509*>& List() const { return m_list; }

private:
    std::vector<X509*> m_list;
};

namespace {

// The PEM files read so far, by path, kept until the process ends: a connection copies them
// into its context instead of reading the file again.
class PemFileCache {
public:
    static PemFileCache& Instance()
    {
        // Made on first use and destroyed at exit, when it frees every cached certificate.
        static PemFileCache cache;
        return cache;
    }

    // Adds the certificates of the file to the store, reading the file the first time.
    void AddTo(const std::string& path, X509_STORE* store)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_files.find(path);
        if (found == m_files.end()) {
            // A file that cannot be opened is stored as an empty list, and the first read of a
            // path serves every later call for that path.
            found = m_files.emplace(path, Read(path)).first;
        }
        for (X509* certificate : found->second) {
            X509_STORE_add_cert(store, certificate);  // a duplicate is refused, harmlessly
        }
    }

    ~PemFileCache()
    {
        for (auto& [path, certificates] : m_files) {
            for (X509* certificate : certificates) {
                X509_free(certificate);
            }
        }
    }

private:
    static std::vector<X509*> Read(const std::string& path)
    {
        std::vector<X509*> certificates;
        // The "e" mode is glibc's close-on-exec flag, so the descriptor does not leak into a
        // started child.
        FILE* file = std::fopen(path.c_str(), "rbe");
        if (file == nullptr) {
            return certificates;
        }
        while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
            certificates.push_back(certificate);
        }
        std::fclose(file);
        ERR_clear_error();  // the reader ends on "no start line"
        return certificates;
    }

    std::mutex m_lock;
    std::map<std::string, std::vector<X509*>> m_files;
};

std::string SystemBundlePath()
{
    // X509_get_default_cert_file_env names the variable (SSL_CERT_FILE) whose non-empty value
    // replaces OpenSSL's built-in bundle path.
    const char* named = std::getenv(X509_get_default_cert_file_env());
    return named != nullptr && *named != '\0' ? named : X509_get_default_cert_file();
}

std::string OpenSslErrorText()
{
    char text[256] = {};
    // Only the earliest queued error is described; the rest are cleared.
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    ERR_clear_error();
    return text;
}

// The certificates a bundle carries (signed data only), or null.
STACK_OF(X509) * BundleCertificates(PKCS7* bundle)
{
    // Other PKCS#7 types yield null, so such a bundle adds nothing, yet AddCertificateBundle still
    // returns true.
    switch (OBJ_obj2nid(bundle->type)) {
    case NID_pkcs7_signed: return bundle->d.sign != nullptr ? bundle->d.sign->cert : nullptr;
    case NID_pkcs7_signedAndEnveloped:
        return bundle->d.signed_and_enveloped != nullptr ? bundle->d.signed_and_enveloped->cert : nullptr;
    default: return nullptr;
    }
}

}  // namespace

// m_bundles is never null: every constructor and assignment gives it a list.
TlsTrust::TlsTrust() : m_bundles(std::make_unique<Certificates>())
{
}

TlsTrust::~TlsTrust() = default;

TlsTrust::TlsTrust(const TlsTrust& other)
    : m_caFiles(other.m_caFiles), m_bundles(std::make_unique<Certificates>(*other.m_bundles))
{
}

TlsTrust& TlsTrust::operator=(const TlsTrust& other)
{
    if (this != &other) {
        m_caFiles = other.m_caFiles;
        m_bundles = std::make_unique<Certificates>(*other.m_bundles);
    }
    return *this;
}

void TlsTrust::AddCaFile(const std::string& path)
{
    if (!path.empty()) {
        m_caFiles.push_back(path);
    }
}

bool TlsTrust::AddCertificateBundle(const std::string& der, std::string& error)
{
    // The size is cast to int as the BIO call takes it.
    BIO* memory = BIO_new_mem_buf(der.data(), static_cast<int>(der.size()));
    if (memory == nullptr) {
        error = OpenSslErrorText();
        return false;
    }
    PKCS7* bundle = d2i_PKCS7_bio(memory, nullptr);
    BIO_free(memory);
    if (bundle == nullptr) {
        error = OpenSslErrorText();
        return false;
    }
    if (STACK_OF(X509)* certificates = BundleCertificates(bundle)) {
        for (int i = 0; i < sk_X509_num(certificates); ++i) {
            // The duplicate is independent of the parsed bundle, so the bundle can be freed below;
            // a certificate that cannot be duplicated is skipped.
            if (X509* copy = X509_dup(sk_X509_value(certificates, i))) {
                m_bundles->Adopt(copy);
            }
        }
    }
    PKCS7_free(bundle);
    // True also when no certificate was taken; BundleCertificateCount shows how many were.
    return true;
}

size_t TlsTrust::BundleCertificateCount() const
{
    return m_bundles->List().size();
}

void TlsTrust::AddToContext(void* sslContext) const
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr) {
        return;  // an empty store verifies nobody
    }
    PemFileCache& cache = PemFileCache::Instance();
    // The system bundle comes first, then the caller's files, then the bundle certificates, so
    // every context trusts the system authorities too.
    cache.AddTo(SystemBundlePath(), store);
    for (const std::string& path : m_caFiles) {
        cache.AddTo(path, store);
    }
    for (X509* certificate : m_bundles->List()) {
        X509_STORE_add_cert(store, certificate);
    }
    // The refusals of duplicate certificates queue errors on this thread; clearing them keeps them
    // from being read as the failure of a later OpenSSL call.
    ERR_clear_error();
}

}  // namespace ZEL::os
