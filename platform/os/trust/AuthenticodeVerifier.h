#pragma once
// The check that a Windows PE file (an update package) carries a valid Authenticode signature:
// the file's Authenticode digest, the PKCS#7 signed data of its certificate table with the
// SpcIndirectData content that holds that digest, the signer's signature, the chain from the
// signer to one of the trusted code-signing roots at the current time, and the code-signing
// extended key usage of the signer. Strict where a lax check lets data ride along or a signature
// be forged: the certificate table holds the one signature entry and its zero padding only, and
// the digests are SHA-256 or stronger (MD5 and SHA-1 collide). Results are the status numbers the Windows trust check
// gives for the same faults, so a player's error number means the same on both systems.
// Works on a ByteSource: the caller opens the file; nothing is loaded or run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/ByteSource.h"

typedef struct evp_md_st EVP_MD;

namespace ZEL::os {

class PeImage;

namespace TrustStatus {
constexpr uint32_t kOk = 0;
constexpr uint32_t kBadSignature = 0x80090006;          // the signer's signature does not check out
constexpr uint32_t kUnknownAlgorithm = 0x80090008;      // a digest algorithm we do not know
constexpr uint32_t kWeakAlgorithm = kUnknownAlgorithm;  // a digest too weak to vouch for anything (MD5, SHA-1)
constexpr uint32_t kSubjectFormUnknown = 0x800B0003;    // not a PE file, or its certificate table is misplaced
                                                        // or holds more than the signature entry
constexpr uint32_t kNoSignature = 0x800B0100;           // no Authenticode signature
constexpr uint32_t kExpired = 0x800B0101;               // a certificate of the chain is not valid now
constexpr uint32_t kUntrustedRoot = 0x800B0109;         // the chain does not end at a trusted root
constexpr uint32_t kCertificateFailure = 0x800B010B;    // any other fault of the chain
constexpr uint32_t kWrongUsage = 0x800B0110;            // the signer is not for code signing
constexpr uint32_t kNoSignerCertificate = 0x80096002;   // the signer's certificate is not in the signature
constexpr uint32_t kCertificateSignature = 0x80096004;  // a certificate's own signature is bad
constexpr uint32_t kBadDigest = 0x80096010;             // the file does not match its signature
constexpr uint32_t kBasicConstraints = 0x80096019;      // a certificate that is no CA issued another
constexpr uint32_t kBadEncoding = 0x8009310B;           // the signature cannot be decoded
}  // namespace TrustStatus

class AuthenticodeVerifier {
public:
    AuthenticodeVerifier();
    ~AuthenticodeVerifier();
    AuthenticodeVerifier(const AuthenticodeVerifier&) = delete;
    AuthenticodeVerifier& operator=(const AuthenticodeVerifier&) = delete;

    // Adds every PEM certificate of the text as a trusted root; returns how many.
    size_t AddTrustedRoots(std::string_view pem);

    // One of the TrustStatus numbers. On kOk, and on the chain and usage faults, signerName
    // holds the signer's simple display name (its common name, else its organisation). reason,
    // when given, says in a sentence what a weak digest or an overfull certificate table was
    // (the digest's name, the bytes no signature covers); empty otherwise.
    [[nodiscard]] uint32_t Verify(const ByteSource& file, std::string& signerName, std::string* reason = nullptr) const;

private:
    struct Roots;
    std::unique_ptr<Roots> m_roots;
};

// The Authenticode digest of a PE file with the given algorithm: every byte except the
// checksum field, the certificate-table entry of the data directories and the certificate
// table itself (from its offset to the end of the file; none when the directory is empty).
// False when the file cannot be read or the table's place is inconsistent.
[[nodiscard]] bool ComputeAuthenticodeDigest(const ByteSource& file, const PeImage& image, const EVP_MD* algorithm,
                                             std::string& digest);

}  // namespace ZEL::os
