/*
 * Checks Authenticode verification of PE files against a test root. The fixture builds one PE32
 * and one PE32+ image and signs copies with test signers. Each TrustStatus and reported signer is
 * compared with what is expected and with osslsigncode's own verdict. Damaged copies are made by
 * patching bytes around the security table, and the file digest is checked against the one
 * osslsigncode prints.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <vector>

#include "os/AuthenticodeVerifier.h"
#include "os/FileByteSource.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"

namespace ZEL::os {
namespace {

using test::Patched;

using test::TestSigner;

// Writes each byte as two upper-case hex digits, high nibble first, so the bytes 0x0A 0xFF become
// "0AFF", the same form the osslsigncode digest is converted to below.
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
        // Every verification in this fixture chains to the roots read from the test signing root
        // file. NoTrustedRootTrustsNothing uses a verifier that skips this step.
        m_verifier.AddTrustedRoots(test::TempFolder::Read(test::CodeSigningRootFile()));
        test::PeWriterOptions options;
        // Both images share these two sections and differ only in the PE32+ flag, so a different
        // verdict between them can come only from the header format.
        options.sections = {{".text", std::string(3000, '\x90')}, {".data", "package data", 0xC0000040}};
        m_unsigned = m_folder.Write("package.exe", test::MakePeImage(options));
        options.pe32Plus = true;
        m_unsigned64 = m_folder.Write("package64.exe", test::MakePeImage(options));
    }

    // Signs the PE32 or PE32+ base into a new file named from a running counter (signed-0.exe,
    // signed-1.exe, ...), so no earlier signed copy is overwritten. sha1 picks a SHA-1 digest
    // instead of SHA-256. A failed signing is recorded as a test failure, but the path is still
    // returned.
    std::string Signed(TestSigner signer, bool pe32Plus = false, bool sha1 = false)
    {
        const std::string out = m_folder / ("signed-" + std::to_string(m_count++) + ".exe");
        EXPECT_TRUE(test::SignPeFile(pe32Plus ? m_unsigned64 : m_unsigned, out, signer, sha1));
        return out;
    }

    uint32_t Verify(const std::string& bytes, std::string& signer) const
    {
        return m_verifier.Verify(MemoryByteSource(bytes), signer);
    }

    test::TempFolder m_folder;
    AuthenticodeVerifier m_verifier;
    std::string m_unsigned;
    std::string m_unsigned64;
    int m_count = 0;
};

// Each kind of package, our verdict and osslsigncode's.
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
    std::string tampered = test::TempFolder::Read(good);
    // Flips the lowest bit of the byte at 0x200 + 100, inside the signed bytes, so the stored
    // digest no longer matches the file.
    tampered[0x200 + 100] ^= 1;
    const std::vector<Row> rows = {
        {"signed, SHA-256", good, TrustStatus::kOk, "Morva Studios Inc.", true},
        {"signed, SHA-1", Signed(TestSigner::kMorva, false, true), TrustStatus::kOk, "Morva Studios Inc.", true},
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
        // Seeded with a value so the check below proves that Verify overwrites the signer, leaving
        // it empty when no signer is found.
        std::string signer = "stale";
        EXPECT_EQ(row.status, m_verifier.Verify(file, signer)) << row.what;
        EXPECT_EQ(row.signer, signer) << row.what;
        EXPECT_EQ(row.oracleAccepts, test::OsslsigncodeAccepts(row.file)) << row.what;
    }
}

TEST_F(AuthenticodeVerifierTest, SignerMustBeForCodeSigning)
{
    std::string signer;
    EXPECT_EQ(TrustStatus::kWrongUsage, Verify(test::TempFolder::Read(Signed(TestSigner::kWrongUsage)), signer));
    EXPECT_EQ("Morva Studios Inc.", signer);
}

TEST_F(AuthenticodeVerifierTest, NoTrustedRootTrustsNothing)
{
    AuthenticodeVerifier empty;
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
    // The security table must end at the file's last byte. The rows below rely on this: appended
    // text then lies outside the table, and good.size() - 40 falls inside the signature.
    ASSERT_EQ(good.size(), uint64_t{table.address} + table.size);

    struct Row {
        const char* what;
        std::string bytes;
        uint32_t status;
    };
    // Offsets are into the security table entry: its first 4 bytes hold the length, the 2 bytes at
    // +6 hold the entry type, and the signature starts at +8. Of these changes, only the checksum
    // field can change without a failing verdict.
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

// The digest of the file as osslsigncode calculates it.
TEST_F(AuthenticodeVerifierTest, DigestMatchesOsslsigncode)
{
    const std::string file = Signed(TestSigner::kMorva);
    std::string report;
    test::RunProgram({"osslsigncode", "verify", "-CAfile", test::CodeSigningRootFile(), "-in", file}, &report);
    const std::string label = "Calculated message digest : ";
    const size_t at = report.find(label);
    ASSERT_NE(std::string::npos, at) << report;
    std::string expected;
    // Collects the hex digits that follow the label, stopping at the first non-hex character, and
    // upper-cases them so they compare with Hex.
    for (size_t i = at + label.size(); i < report.size() && std::isxdigit(static_cast<unsigned char>(report[i])); ++i)
        expected += static_cast<char>(std::toupper(static_cast<unsigned char>(report[i])));

    const std::string bytes = test::TempFolder::Read(file);
    PeImage image;
    ASSERT_EQ(PeError::kNone, image.Read(MemoryByteSource(bytes)));
    std::string digest;
    // SHA-256 here matches the default digest that Signed uses for this file.
    ASSERT_TRUE(ComputeAuthenticodeDigest(MemoryByteSource(bytes), image, EVP_sha256(), digest));
    EXPECT_EQ(expected, Hex(digest));
}

}  // namespace
}  // namespace ZEL::os
