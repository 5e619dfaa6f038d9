#pragma once
// The certificate authorities a TLS peer of ours is verified against: the system's CA bundle,
// plus the PEM files a setting names (tests name their test CA there), plus certificates a
// program carries in its resources. Files are read once per process, the first time a
// connection needs them, and kept: every later connection only has them copied into its
// context.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ZEL::os {

class TlsTrust {
public:
    // The system's CA bundle alone (OpenSSL's default file; SSL_CERT_FILE names another).
    TlsTrust();
    ~TlsTrust();
    TlsTrust(const TlsTrust& other);
    TlsTrust& operator=(const TlsTrust& other);

    // Also trusts the CA certificates of a PEM file. Empty: nothing. A file that cannot be read
    // adds nothing: the system's authorities still verify every peer.
    void AddCaFile(const std::string& path);
    // Also trusts the certificates of a DER PKCS#7 bundle (signed data carrying certificates
    // only, as programs keep them in resources). False, with the TLS library's reason, when the
    // bytes are no such bundle; a bundle without certificates is no error but adds nothing.
    bool AddCertificateBundle(const std::string& der, std::string& error);
    // How many certificates the bundles added so far carry.
    size_t BundleCertificateCount() const;

    // Adds every authority to the certificate store of a TLS context (an SSL_CTX): what the
    // connection made with that context verifies its peer against.
    void AddToContext(void* sslContext) const;

private:
    class Certificates;

    std::vector<std::string> m_caFiles;
    std::unique_ptr<Certificates> m_bundles;
};

}  // namespace ZEL::os
