/*
 * Checks the Authenticode signature of a PE file read through a ByteSource, mapping each fault to
 * a TrustStatus number. Verify parses the PE headers and locates the certificate table, which must
 * end the file. It decodes the one WIN_CERTIFICATE entry as PKCS#7 and rejects non-zero bytes
 * after it. Then it reads the signed digest from the SpcIndirectData content, demands strong
 * digests, recomputes the file's digest with ComputeAuthenticodeDigest and checks the signer's
 * signature over the content. Last it builds the signer's chain against the roots AddTrustedRoots
 * put into the shared store, and checks the code-signing usage.
 */
#include "os/trust/AuthenticodeVerifier.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <vector>

#include "os/LittleEndian.h"
#include "os/PeImage.h"

namespace ZEL::os {

namespace {

// OID of the SpcIndirectDataContent type that the PKCS#7 content must have, compared as dotted
// text.
constexpr char kSpcIndirectData[] = "1.3.6.1.4.1.311.2.1.4";
// The WIN_CERTIFICATE revision and certificate type Verify requires; an entry with any other value
// reads as no signature.
constexpr uint16_t kCertificateRevision = 0x0200;
constexpr uint16_t kCertificatePkcsSignedData = 0x0002;
constexpr size_t kWinCertificateHeader = 8;
// File bytes are digested 1 MiB (1 << 20) at a time, so memory stays bounded whatever the file's
// size.
constexpr size_t kDigestChunk = 1 << 20;

// Binds an OpenSSL free function into a unique_ptr deleter type, so each handle below is released
// on every early return of Verify.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using SigPtr = std::unique_ptr<X509_SIG, Deleter<X509_SIG, X509_SIG_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

void FreeSequence(ASN1_SEQUENCE_ANY* s)
{
    sk_ASN1_TYPE_pop_free(s, ASN1_TYPE_free);
}
using SequencePtr = std::unique_ptr<ASN1_SEQUENCE_ANY, Deleter<ASN1_SEQUENCE_ANY, FreeSequence>>;

void FreeCertificates(STACK_OF(X509) * s)
{
    sk_X509_free(s);  // PKCS7_get0_signers: the certificates belong to the signature
}
using SignersPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertificates>>;

// Feeds the bytes [from, to) into the digest chunk by chunk; an empty or backward range adds
// nothing and succeeds, while a failed read or digest update stops at once with false.
bool HashRange(const ByteSource& file, EVP_MD_CTX* context, uint64_t from, uint64_t to)
{
    std::vector<unsigned char> buffer(kDigestChunk);
    while (from < to) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, buffer.size()));
        if (!file.ReadAt(from, buffer.data(), n) || EVP_DigestUpdate(context, buffer.data(), n) != 1)
            return false;
        from += n;
    }
    return true;
}

// The certificate table's place: it must follow the headers and end the file, so that no byte
// escapes both the digest and the signature.
bool CertificateTable(const ByteSource& file, const PeImage& image, uint64_t& offset, uint64_t& size)
{
    const PeDataDirectory table = image.DataDirectory(PeImage::kSecurityDirectory);
    offset = table.address;
    size = table.size;
    // An empty security directory is an unsigned file: the table is placed at the end of the file,
    // so the digest runs to the last byte.
    if (offset == 0 && size == 0) {
        offset = file.Size();
        return true;
    }
    const uint64_t entry = image.DataDirectoryEntryOffset(PeImage::kSecurityDirectory);
    // The table must start past its own directory entry (8 bytes: address and size) and past the
    // headers, lie inside the file and run exactly to its end. Example: in a 0x5000-byte file a
    // table at 0x4800 passes only with size 0x800.
    return entry != 0 && offset >= entry + 8 && offset >= image.SizeOfHeaders() && offset <= file.Size() &&
           size == file.Size() - offset;
}

// Maps the OpenSSL error that stopped chain verification to the status the Windows check gives for
// the same fault; any error not listed becomes kCertificateFailure.
uint32_t ChainStatus(int error)
{
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return TrustStatus::kExpired;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED: return TrustStatus::kUntrustedRoot;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return TrustStatus::kCertificateSignature;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED: return TrustStatus::kBasicConstraints;
    case X509_V_ERR_INVALID_PURPOSE: return TrustStatus::kWrongUsage;
    default: return TrustStatus::kCertificateFailure;
    }
}

std::string DisplayName(X509* certificate)
{
    X509_NAME* subject = X509_get_subject_name(certificate);
    // The first of common name, organisational unit and organisation present in the subject wins;
    // an entry that does not convert to UTF-8 moves on to the next attribute, and none at all
    // gives an empty string.
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName}) {
        const int at = X509_NAME_get_index_by_NID(subject, nid, -1);
        if (at < 0)
            continue;
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
        if (length < 0)
            continue;
        std::string name(reinterpret_cast<char*>(utf8), static_cast<size_t>(length));
        OPENSSL_free(utf8);
        return name;
    }
    return std::string();
}

// Digests that still vouch for what they cover: SHA-256 and stronger. MD5 and SHA-1 have known
// collisions, so a signature over one of them can be carried over to other content.
bool IsStrongDigest(const EVP_MD* algorithm)
{
    // Only these NIDs pass; any other digest, known or not, counts as weak.
    switch (EVP_MD_type(algorithm)) {
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
    case NID_sha512_256:
    case NID_sha3_256:
    case NID_sha3_384:
    case NID_sha3_512: return true;
    default: return false;
    }
}

std::string DigestName(const EVP_MD* algorithm)
{
    const char* name = OBJ_nid2sn(EVP_MD_type(algorithm));
    return name != nullptr ? name : "an unknown digest";
}

// reason is optional in Verify; with a null pointer the text is dropped.
void SetReason(std::string* reason, std::string text)
{
    if (reason != nullptr)
        *reason = std::move(text);
}

// What follows the signature in the certificate table, which ends the file: fewer than 8 zero
// bytes that align the table, nothing else. Any other byte there is covered by neither the file's
// digest nor the signature, the known place to smuggle data into a signed file; a second entry
// would not be checked either.
uint32_t CheckTableRest(const ByteSource& file, uint64_t tableOffset, uint64_t tableSize, uint64_t signatureEnd,
                        std::string* reason)
{
    // signatureEnd never exceeds tableSize here, since Verify caps the entry's length at
    // tableSize. Example: a 0x1008-byte table whose signature ends at 0x1003 leaves 5 bytes, which
    // are read and must all be zero; 8 or more bytes fail without being read.
    const uint64_t rest = tableSize - signatureEnd;
    bool zeros = rest < 8;
    if (zeros) {
        char padding[8] = {};
        // Reads only the rest bytes, at most 7, into the zeroed buffer.
        if (!file.ReadAt(tableOffset + signatureEnd, padding, static_cast<size_t>(rest)))
            return TrustStatus::kSubjectFormUnknown;
        for (uint64_t i = 0; i < rest; ++i)
            zeros = zeros && padding[i] == 0;
    }
    if (zeros)
        return TrustStatus::kOk;
    SetReason(reason, "The certificate table holds " + std::to_string(rest) +
                          " bytes after the signature that no signature covers.");
    return TrustStatus::kSubjectFormUnknown;
}

// The digest the signature vouches for, from the SpcIndirectDataContent: SEQUENCE { data,
// DigestInfo SEQUENCE { AlgorithmIdentifier, OCTET STRING } }.
uint32_t ReadIndirectData(const ASN1_STRING* content, const EVP_MD*& algorithm, std::string& digest)
{
    // Decodes the content as a generic SEQUENCE; only its second element, the DigestInfo, is used,
    // decoded again as an X509_SIG, whose layout is exactly an AlgorithmIdentifier and an OCTET
    // STRING.
    const unsigned char* p = ASN1_STRING_get0_data(content);
    SequencePtr sequence(d2i_ASN1_SEQUENCE_ANY(nullptr, &p, ASN1_STRING_length(content)));
    if (!sequence || sk_ASN1_TYPE_num(sequence.get()) < 2)
        return TrustStatus::kBadEncoding;
    const ASN1_TYPE* digestInfo = sk_ASN1_TYPE_value(sequence.get(), 1);
    if (ASN1_TYPE_get(digestInfo) != V_ASN1_SEQUENCE)
        return TrustStatus::kBadEncoding;
    const unsigned char* q = ASN1_STRING_get0_data(digestInfo->value.sequence);
    SigPtr sig(d2i_X509_SIG(nullptr, &q, ASN1_STRING_length(digestInfo->value.sequence)));
    if (!sig)
        return TrustStatus::kBadEncoding;
    const X509_ALGOR* algorithmId = nullptr;
    const ASN1_OCTET_STRING* value = nullptr;
    X509_SIG_get0(sig.get(), &algorithmId, &value);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithmId);
    // The digest is looked up by its algorithm OID; one OpenSSL does not know gives
    // kUnknownAlgorithm before any strength check.
    algorithm = EVP_get_digestbyobj(oid);
    if (algorithm == nullptr)
        return TrustStatus::kUnknownAlgorithm;
    digest.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                  static_cast<size_t>(ASN1_STRING_length(value)));
    return TrustStatus::kOk;
}

}  // namespace

// Holds the X509_STORE that AddTrustedRoots fills and Verify hands to both PKCS7_verify and chain
// building.
struct AuthenticodeVerifier::Roots {
    // A deleter of its own: this type has external linkage, so its members may not use the
    // helpers of this file's anonymous namespace.
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store{X509_STORE_new(), &X509_STORE_free};
};

AuthenticodeVerifier::AuthenticodeVerifier() : m_roots(std::make_unique<Roots>())
{
}

AuthenticodeVerifier::~AuthenticodeVerifier() = default;

size_t AuthenticodeVerifier::AddTrustedRoots(std::string_view pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    size_t added = 0;
    // Reads certificates until PEM_read_bio_X509 returns null; only certificates the store accepts
    // are counted.
    while (X509Ptr certificate{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        if (X509_STORE_add_cert(m_roots->store.get(), certificate.get()) == 1)
            ++added;
    }
    ERR_clear_error();  // the end of the text reads as an error
    return added;
}

bool ComputeAuthenticodeDigest(const ByteSource& file, const PeImage& image, const EVP_MD* algorithm,
                               std::string& digest)
{
    uint64_t tableOffset = 0;
    uint64_t tableSize = 0;
    if (!CertificateTable(file, image, tableOffset, tableSize))
        return false;
    // The digest skips the 4-byte checksum and, when the file has a security entry, that 8-byte
    // entry, and ends where the table starts. Example: checksum at 0xD8, entry at 0x128 and table
    // at 0x4800 hash [0, 0xD8), [0xDC, 0x128) and [0x130, 0x4800).
    const uint64_t checksum = image.ChecksumOffset();
    const uint64_t entry = image.DataDirectoryEntryOffset(PeImage::kSecurityDirectory);
    const uint64_t skipEnd = entry != 0 ? entry + 8 : checksum + 4;
    // The three ranges below assume the entry follows the checksum; otherwise they would overlap.
    if (entry != 0 && entry < checksum + 4)
        return false;
    MdCtxPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1)
        return false;
    if (!HashRange(file, context.get(), 0, checksum) ||
        !HashRange(file, context.get(), checksum + 4, entry != 0 ? entry : checksum + 4) ||
        !HashRange(file, context.get(), skipEnd, tableOffset))
        return false;
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out, &length) != 1)
        return false;
    digest.assign(reinterpret_cast<char*>(out), length);
    return true;
}

uint32_t AuthenticodeVerifier::Verify(const ByteSource& file, std::string& signerName, std::string* reason) const
{
    // Both outputs are reset first, so every return before the signer is found leaves an empty
    // signer name and reason.
    signerName.clear();
    SetReason(reason, std::string());
    PeImage image;
    if (image.Read(file) != PeError::kNone)
        return TrustStatus::kSubjectFormUnknown;
    const PeDataDirectory table = image.DataDirectory(PeImage::kSecurityDirectory);
    // An empty directory is a plain unsigned file, reported as kNoSignature; it is checked before
    // CertificateTable, which would accept it.
    if (table.address == 0 || table.size == 0)
        return TrustStatus::kNoSignature;
    uint64_t tableOffset = 0;
    uint64_t tableSize = 0;
    if (!CertificateTable(file, image, tableOffset, tableSize) || tableSize < kWinCertificateHeader)
        return TrustStatus::kSubjectFormUnknown;

    // WIN_CERTIFICATE: length, revision, type, then the PKCS#7 signed data.
    uint8_t header[kWinCertificateHeader];
    if (!file.ReadAt(tableOffset, header, sizeof header))
        return TrustStatus::kSubjectFormUnknown;
    // The length counts the 8-byte header; an entry shorter than its header or longer than the
    // table counts as no signature.
    const uint32_t length = LoadLittleEndian<uint32_t>(header);
    if (LoadLittleEndian<uint16_t>(header + 4) != kCertificateRevision ||
        LoadLittleEndian<uint16_t>(header + 6) != kCertificatePkcsSignedData || length < kWinCertificateHeader ||
        length > tableSize)
        return TrustStatus::kNoSignature;
    std::string der(length - kWinCertificateHeader, '\0');
    if (!file.ReadAt(tableOffset + kWinCertificateHeader, der.data(), der.size()))
        return TrustStatus::kSubjectFormUnknown;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_PKCS7 advances p past what it decoded, which marks the end of the signature below; bytes
    // of der after the encoding are not parsed.
    Pkcs7Ptr pkcs7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!pkcs7)
        return TrustStatus::kBadEncoding;
    // The entry's length may count its padding: the signature ends where its encoding does.
    const uint64_t signatureEnd =
        kWinCertificateHeader + static_cast<uint64_t>(p - reinterpret_cast<const unsigned char*>(der.data()));
    // Checked before any signed content is looked at, so bytes after the signature are rejected
    // even when the signature itself is valid.
    if (uint32_t status = CheckTableRest(file, tableOffset, tableSize, signatureEnd, reason);
        status != TrustStatus::kOk)
        return status;
    // Exactly one signer is allowed: the signer lookup and chain check below work on a single
    // signer certificate.
    if (!PKCS7_type_is_signed(pkcs7.get()) || pkcs7->d.sign == nullptr || pkcs7->d.sign->contents == nullptr ||
        sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(pkcs7.get())) != 1)
        return TrustStatus::kNoSignature;
    PKCS7* content = pkcs7->d.sign->contents;
    char oid[64] = {};
    // An OID longer than the buffer comes back truncated and so cannot match.
    OBJ_obj2txt(oid, sizeof oid, content->type, 1);
    if (std::string_view(oid) != kSpcIndirectData || content->d.other == nullptr ||
        ASN1_TYPE_get(content->d.other) != V_ASN1_SEQUENCE)
        return TrustStatus::kNoSignature;

    // The file's digest against the one the signature holds.
    const ASN1_STRING* indirect = content->d.other->value.sequence;
    const EVP_MD* algorithm = nullptr;
    std::string signedDigest;
    if (uint32_t status = ReadIndirectData(indirect, algorithm, signedDigest); status != TrustStatus::kOk)
        return status;
    if (!IsStrongDigest(algorithm)) {
        SetReason(reason, "The signature's file digest is " + DigestName(algorithm) +
                              "; only SHA-256 and stronger are accepted.");
        return TrustStatus::kWeakAlgorithm;
    }
    // The signer signs a digest of its attributes, which hold the content's digest: that one
    // must be as strong.
    const PKCS7_SIGNER_INFO* signerInfo = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(pkcs7.get()), 0);
    const EVP_MD* signerDigest = EVP_get_digestbyobj(signerInfo->digest_alg->algorithm);
    if (signerDigest == nullptr)
        return TrustStatus::kUnknownAlgorithm;
    if (!IsStrongDigest(signerDigest)) {
        SetReason(reason,
                  "The signer's digest is " + DigestName(signerDigest) + "; only SHA-256 and stronger are accepted.");
        return TrustStatus::kWeakAlgorithm;
    }
    std::string fileDigest;
    // The file is hashed with the algorithm the signature names, so the two digests compare byte
    // for byte.
    if (!ComputeAuthenticodeDigest(file, image, algorithm, fileDigest))
        return TrustStatus::kSubjectFormUnknown;
    if (fileDigest != signedDigest)
        return TrustStatus::kBadDigest;

    // The signer's signature over the content: its message digest covers the content's value,
    // without the SEQUENCE's own tag and length.
    const unsigned char* value = ASN1_STRING_get0_data(indirect);
    long valueLength = 0;
    int tag = 0;
    int tagClass = 0;
    const unsigned char* body = value;
    // ASN1_get_object moves body past the SEQUENCE's tag and length and sets valueLength to its
    // content length; the 0x80 bit of its result marks a malformed header.
    if (ASN1_get_object(&body, &valueLength, &tag, &tagClass, ASN1_STRING_length(indirect)) & 0x80)
        return TrustStatus::kBadEncoding;
    BioPtr signedContent(BIO_new_mem_buf(body, static_cast<int>(valueLength)));
    // Older errors are cleared so that the error read after a failed PKCS7_verify is this call's.
    ERR_clear_error();
    // PKCS7_NOVERIFY skips PKCS7_verify's own check of the signer's chain, done below with its own
    // status mapping; PKCS7_BINARY hashes the content bytes unchanged.
    if (PKCS7_verify(pkcs7.get(), nullptr, m_roots->store.get(), signedContent.get(), nullptr,
                     PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
        const int reason = ERR_GET_REASON(ERR_peek_last_error());
        ERR_clear_error();
        if (reason == PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND)
            return TrustStatus::kNoSignerCertificate;
        if (reason == PKCS7_R_DIGEST_FAILURE)
            return TrustStatus::kBadDigest;
        return TrustStatus::kBadSignature;
    }

    // signer points into pkcs7 and is valid only while pkcs7 lives.
    SignersPtr signers(PKCS7_get0_signers(pkcs7.get(), nullptr, 0));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return TrustStatus::kNoSignerCertificate;
    X509* signer = sk_X509_value(signers.get(), 0);
    // Set before the chain check, so chain and usage faults still report who signed.
    signerName = DisplayName(signer);

    // The chain from the signer to a trusted root, now; the certificates the signature carries
    // may serve as intermediates.
    StoreCtxPtr chain(X509_STORE_CTX_new());
    // The signature's own certificates are passed as untrusted intermediates; only the store's
    // certificates can end the chain.
    if (!chain || X509_STORE_CTX_init(chain.get(), m_roots->store.get(), signer, pkcs7->d.sign->cert) != 1)
        return TrustStatus::kCertificateFailure;
    // Any purpose here: code-signing usage is tested by hand below, so a usage fault gives
    // kWrongUsage and not a chain status.
    X509_STORE_CTX_set_purpose(chain.get(), X509_PURPOSE_ANY);
    // Verification runs at the current time; the error that stopped it decides the status.
    if (X509_verify_cert(chain.get()) != 1) {
        const uint32_t status = ChainStatus(X509_STORE_CTX_get_error(chain.get()));
        ERR_clear_error();
        return status;
    }
    // A signer certificate names code signing among its extended usages.
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN) == 0)
        return TrustStatus::kWrongUsage;
    return TrustStatus::kOk;
}

}  // namespace ZEL::os
