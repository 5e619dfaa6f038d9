/*
 * Checks an Authenticode verifier against packages signed in a temporary folder. The fixture
 * writes an unsigned PE32 image and a PE32+ twin, signs numbered copies with the test signers and
 * digests, and verifies them with only the test root trusted. Each test compares the returned
 * TrustStatus, the signer name and sometimes the reason text. Two tests cross-check osslsigncode:
 * its accept or reject verdict, and the message digest it reports. The rest damage a signed file's
 * bytes in memory, around the certificate table or inside the signature, to show which status each
 * kind of damage gives.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <vector>

#include "os/FileByteSource.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "os/trust/AuthenticodeVerifier.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

using test::Patched;

using test::TestSigner;

// Writes each byte as two uppercase hex digits, high nibble first, so "\x0A\xFF" becomes "0AFF".
// DigestMatchesOsslsigncode uppercases osslsigncode's digest to match this form.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class AuthenticodeVerifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the test root is trusted. Without it every signed row would come back
        // kUntrustedRoot, as NoTrustedRootTrustsNothing shows.
        m_verifier.AddTrustedRoots(test::TempFolder::Read(test::CodeSigningRootFile()));
        test::PeWriterOptions options;
        // 3000 filler bytes give .text real content to hash. The third field sets the flags of
        // .data explicitly.
        options.sections = {{".text", std::string(3000, '\x90')}, {".data", "package data", 0xC0000040}};
        m_unsigned = m_folder.Write("package.exe", test::MakePeImage(options));
        // The same options with pe32Plus set give the 64-bit image, so both formats carry
        // identical sections.
        options.pe32Plus = true;
        m_unsigned64 = m_folder.Write("package64.exe", test::MakePeImage(options));
    }

    // Each call writes a new file (signed-0.exe, signed-1.exe, ...), so signatures made within one
    // test never overwrite each other. If signing fails, EXPECT_TRUE reports it but the path is
    // still returned, and the later Open or Read of that path fails too.
    std::string Signed(TestSigner signer, bool pe32Plus = false, const std::string& digest = "sha256")
    {
        const std::string out = m_folder / ("signed-" + std::to_string(m_count++) + ".exe");
        EXPECT_TRUE(test::SignPeFile(pe32Plus ? m_unsigned64 : m_unsigned, out, signer, digest));
        return out;
    }

    // Verifies bytes held in memory, so patched copies never need to be written to disk.
    uint32_t Verify(const std::string& bytes, std::string& signer, std::string* reason = nullptr) const
    {
        return m_verifier.Verify(MemoryByteSource(bytes), signer, reason);
    }

    test::TempFolder m_folder;
    AuthenticodeVerifier m_verifier;
    std::string m_unsigned;
    std::string m_unsigned64;
    int m_count = 0;
};

// Each kind of package, our verdict and osslsigncode's. SHA-1 and MD5 are broken for signatures:
// osslsigncode still takes them, we do not.
TEST_F(AuthenticodeVerifierTest, VerdictsAgreeWithOsslsigncode)
{
    struct Row {
        const char* what;
        std::string file;
        uint32_t status;
        std::string signer;
        bool oracleAccepts;
    };
    const std::string good = Signed(TestSigner::kMorva);
    // Signing must happen before the read, because the tampered copy starts from the bytes of the
    // good file.
    std::string tampered = test::TempFolder::Read(good);
    // Flips the lowest bit of the byte at offset 0x200 + 100 = 612. The expected kBadDigest shows
    // this byte lies inside the hashed part of the image.
    tampered[0x200 + 100] ^= 1;
    // Weak digests return an empty signer, while an untrusted root or an expired certificate still
    // names the signer. oracleAccepts is true for SHA-1 and MD5 because osslsigncode accepts them
    // where this verifier does not.
    const std::vector<Row> rows = {
        {"signed, SHA-256", good, TrustStatus::kOk, "Morva Studios Inc.", true},
        {"signed, SHA-1", Signed(TestSigner::kMorva, false, "sha1"), TrustStatus::kWeakAlgorithm, "", true},
        {"signed, MD5", Signed(TestSigner::kMorva, false, "md5"), TrustStatus::kWeakAlgorithm, "", true},
        {"signed, SHA-384", Signed(TestSigner::kMorva, false, "sha384"), TrustStatus::kOk, "Morva Studios Inc.", true},
        {"signed, SHA-512", Signed(TestSigner::kMorva, true, "sha512"), TrustStatus::kOk, "Morva Studios Inc.", true},
        {"signed, PE32+", Signed(TestSigner::kMorva, true), TrustStatus::kOk, "Morva Studios Inc.", true},
        {"another company", Signed(TestSigner::kOther), TrustStatus::kOk, "Other Company Ltd.", true},
        {"unsigned", m_unsigned, TrustStatus::kNoSignature, "", false},
        {"tampered", m_folder.Write("tampered.exe", tampered), TrustStatus::kBadDigest, "", false},
        {"untrusted root", Signed(TestSigner::kUntrusted), TrustStatus::kUntrustedRoot, "Morva Studios Inc.", false},
        {"expired", Signed(TestSigner::kExpired), TrustStatus::kExpired, "Morva Studios Inc.", false},
    };
    for (const Row& row : rows) {
        FileByteSource file;
        ASSERT_EQ(0, file.Open(row.file)) << row.what;
        // Starting the signer at "stale" proves that rows expecting "" have it cleared, rather
        // than just left alone.
        std::string signer = "stale";
        EXPECT_EQ(row.status, m_verifier.Verify(file, signer)) << row.what;
        EXPECT_EQ(row.signer, signer) << row.what;
        EXPECT_EQ(row.oracleAccepts, test::OsslsigncodeAccepts(row.file)) << row.what;
    }
}

// A refused digest is named in the reason.
TEST_F(AuthenticodeVerifierTest, AWeakDigestIsNamed)
{
    // Pairs the digest name given to the signing tool with the name the reason must contain.
    for (const auto& [digest, name] : {std::pair<const char*, const char*>{"md5", "MD5"}, {"sha1", "SHA1"}}) {
        FileByteSource file;
        ASSERT_EQ(0, file.Open(Signed(TestSigner::kMorva, false, digest)));
        std::string signer;
        std::string reason;
        EXPECT_EQ(TrustStatus::kWeakAlgorithm, m_verifier.Verify(file, signer, &reason)) << digest;
        EXPECT_NE(std::string::npos, reason.find(name)) << reason;
    }
    std::string signer;
    // "stale" must be cleared on success, so a passing verification leaves no earlier text in the
    // reason.
    std::string reason = "stale";
    EXPECT_EQ(TrustStatus::kOk, Verify(test::TempFolder::Read(Signed(TestSigner::kMorva)), signer, &reason));
    EXPECT_EQ("", reason);
}

TEST_F(AuthenticodeVerifierTest, SignerMustBeForCodeSigning)
{
    std::string signer;
    // The signer is still reported with kWrongUsage, so the name is read before the usage is
    // refused.
    EXPECT_EQ(TrustStatus::kWrongUsage, Verify(test::TempFolder::Read(Signed(TestSigner::kWrongUsage)), signer));
    EXPECT_EQ("Morva Studios Inc.", signer);
}

TEST_F(AuthenticodeVerifierTest, NoTrustedRootTrustsNothing)
{
    AuthenticodeVerifier empty;
    // AddTrustedRoots returns how many certificates it loaded. Text holding none adds 0 and leaves
    // the verifier with no roots at all.
    EXPECT_EQ(0u, empty.AddTrustedRoots("no certificate here"));
    std::string signer;
    const std::string package = test::TempFolder::Read(Signed(TestSigner::kMorva));
    EXPECT_EQ(TrustStatus::kUntrustedRoot, empty.Verify(MemoryByteSource(package), signer));
}

// The bytes outside the signed range, and the signature's own bytes.
TEST_F(AuthenticodeVerifierTest, DamageAroundTheSignature)
{
    const std::string good = test::TempFolder::Read(Signed(TestSigner::kMorva));
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(good)));
    const PeDataDirectory table = image.DataDirectory(PeImage::kSecurityDirectory);
    // The table must end exactly at the end of the file. The "appended" row depends on this, since
    // it then puts bytes after the table, and the last row depends on it to patch the signer's
    // signature near the file's end.
    ASSERT_EQ(good.size(), uint64_t{table.address} + table.size);

    struct Row {
        const char* what;
        std::string bytes;
        uint32_t status;
    };
    // The checksum lies outside the digest, so changing it still gives kOk. The other rows damage
    // bytes around or inside the signature entry, and each kind of damage maps to its own status.
    const std::vector<Row> rows = {
        {"checksum changed (not signed)", Patched(good, image.ChecksumOffset(), "\x12\x34"), TrustStatus::kOk},
        {"bytes appended after the table", good + "appended", TrustStatus::kSubjectFormUnknown},
        {"not a PE file", "just text", TrustStatus::kSubjectFormUnknown},
        {"table of another type", Patched(good, table.address + 6, std::string("\x01\x00", 2)),
         TrustStatus::kNoSignature},
        {"length past the table", Patched(good, table.address, std::string("\xFF\xFF\x00\x00", 4)),
         TrustStatus::kNoSignature},
        {"signature bytes garbled", Patched(good, table.address + 8, std::string(16, '\x55')),
         TrustStatus::kBadEncoding},
        {"signer's signature garbled", Patched(good, good.size() - 40, std::string(8, '\x00')),
         TrustStatus::kBadSignature},
    };
    for (const Row& row : rows) {
        std::string signer;
        EXPECT_EQ(row.status, Verify(row.bytes, signer)) << row.what;
    }
}

// The certificate table lies outside the signed digest, so whatever it holds besides the
// signature entry and its zero padding (under 8 bytes) would ride along unchecked: such a table is
// refused, however the bytes are placed.
TEST_F(AuthenticodeVerifierTest, TheCertificateTableHoldsTheSignatureAndNothingElse)
{
    const std::string good = test::TempFolder::Read(Signed(TestSigner::kMorva));
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(good)));
    const PeDataDirectory table = image.DataDirectory(PeImage::kSecurityDirectory);
    // The signed table's length is a multiple of eight, so any padding added by the rows below
    // goes beyond what the alignment needs.
    ASSERT_EQ(0u, table.size % 8);
    // A zero second argument adds the bytes after the entry. The nonzero counts (8 and 16, equal
    // to each extra's length) are used by the rows whose labels put the bytes inside the entry.
    const auto with = [&](const std::string& extra, uint32_t intoEntry) {
        return test::WithCertificateTableBytes(good, extra, intoEntry);
    };
    // The 8 leading bytes and the 16-byte payload make 24 bytes, which keeps the table's length a
    // multiple of eight, like padding would.
    const std::string secondEntry = std::string("\x18\x00\x00\x00\x00\x02\x02\x00", 8) + "smuggled payload";
    struct Row {
        const char* what;
        std::string bytes;
        uint32_t status;
    };
    const std::vector<Row> rows = {
        {"as signed", good, TrustStatus::kOk},
        {"a byte that is not zero after the signature", with(std::string(1, '\x01'), 0),
         TrustStatus::kSubjectFormUnknown},
        {"eight more zero bytes of padding", with(std::string(8, '\0'), 0), TrustStatus::kSubjectFormUnknown},
        {"padding counted in the entry", with(std::string(8, '\0'), 8), TrustStatus::kSubjectFormUnknown},
        {"junk after the entry", with("smuggled payload", 0), TrustStatus::kSubjectFormUnknown},
        {"junk inside the entry, after the signature", with("smuggled payload", 16), TrustStatus::kSubjectFormUnknown},
        {"a second entry of junk", with(secondEntry, 0), TrustStatus::kSubjectFormUnknown},
        {"a second copy of the signature entry", with(good.substr(table.address), 0), TrustStatus::kSubjectFormUnknown},
    };
    for (const Row& row : rows) {
        std::string signer;
        std::string reason;
        EXPECT_EQ(row.status, Verify(row.bytes, signer, &reason)) << row.what;
        // Each refusal must name the certificate table in its reason, so it can be told apart from
        // other kSubjectFormUnknown results.
        if (row.status != TrustStatus::kOk) {
            EXPECT_NE(std::string::npos, reason.find("certificate table")) << row.what << ": " << reason;
        }
    }
}

// The digest of the file as osslsigncode calculates it.
TEST_F(AuthenticodeVerifierTest, DigestMatchesOsslsigncode)
{
    const std::string file = Signed(TestSigner::kMorva);
    std::string report;
    // osslsigncode checks the file against the same root file the fixture trusts, and its printed
    // report is captured in report.
    test::RunProgram({"osslsigncode", "verify", "-CAfile", test::CodeSigningRootFile(), "-in", file}, &report);
    const std::string label = "Calculated message digest : ";
    const size_t at = report.find(label);
    ASSERT_NE(std::string::npos, at) << report;
    std::string expected;
    // Takes the hex digits after the label up to the first character that is not one, and
    // uppercases them to match Hex.
    for (size_t i = at + label.size(); i < report.size() && std::isxdigit(static_cast<unsigned char>(report[i])); ++i)
        expected += static_cast<char>(std::toupper(static_cast<unsigned char>(report[i])));

    const std::string bytes = test::TempFolder::Read(file);
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(bytes)));
    std::string digest;
    // Uses SHA-256, the default digest of Signed, so the result is comparable with the digest the
    // signature carries.
    ASSERT_TRUE(ComputeAuthenticodeDigest(MemoryByteSource(bytes), image, EVP_sha256(), digest));
    EXPECT_EQ(expected, Hex(digest));
}

}  // namespace
}  // namespace ZEL::os
