/*
 * Checks the number CheckUpdateSignature reports for each kind of downloaded program, and how
 * ShownErrorNumber turns trust statuses into those numbers. The first test builds every case from
 * one unsigned image. It signs copies of that image with different test signers and digests, and
 * damages others. Each resulting file is then checked against the root certificates read from the
 * support file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cinder/updraft/updater/UpdateSignature.h"
#include "support/CodeSigning.h"
#include "support/PeWriter.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

using test::TestSigner;

// Each kind of package and the number the player is shown (0: it may be started).
TEST(UpdateSignature, NumbersOfEachKindOfPackage)
{
    test::TempFolder folder;
    const std::string roots = test::TempFolder::Read(test::CodeSigningRootFile());
    const std::string plain = folder.Write("plain.exe", test::MakePeImage(test::PeWriterOptions{}));
    // Signs a copy of the unsigned image into a new file in the temporary folder and returns its
    // path. A failed signing is flagged under the file's name, but the path is still returned so
    // the row gets checked.
    auto sign = [&](TestSigner signer, const std::string& name, const std::string& digest = "sha256") {
        const std::string out = folder / name;
        EXPECT_TRUE(test::SignPeFile(plain, out, signer, digest)) << name;
        return out;
    };
    const std::string good = sign(TestSigner::kMorva, "good.exe");
    std::string tampered = test::TempFolder::Read(good);
    // Flips one bit at offset 0x210 of an in-memory copy of the good file. Only this copy changes;
    // the signed file on disk stays as it was.
    tampered[0x210] ^= 0x40;

    struct Row {
        const char* what;
        std::string file;
        uint32_t number;
    };
    // An SHA-512 digest is accepted like SHA-256, while MD5 and SHA-1 both give 8. A missing file,
    // a non-program and extra bytes in the certificate table all give 3. The 24592 for the
    // tampered file is 0x6010, the low 16 bits of 0x80096010 in the next test.
    const std::vector<Row> rows = {
        {"signed by the maker", good, 0},
        {"unsigned", plain, 256},
        {"another signer", sign(TestSigner::kOther, "other.exe"), 123},
        {"tampered", folder.Write("tampered.exe", tampered), 24592},
        {"untrusted root", sign(TestSigner::kUntrusted, "untrusted.exe"), 265},
        {"wrong usage", sign(TestSigner::kWrongUsage, "usage.exe"), 272},
        {"expired", sign(TestSigner::kExpired, "expired.exe"), 257},
        {"MD5 digest", sign(TestSigner::kMorva, "md5.exe", "md5"), 8},
        {"SHA-1 digest", sign(TestSigner::kMorva, "sha1.exe", "sha1"), 8},
        {"SHA-512 digest", sign(TestSigner::kMorva, "sha512.exe", "sha512"), 0},
        {"data smuggled into the certificate table",
         folder.Write("smuggled.exe", test::WithCertificateTableBytes(test::TempFolder::Read(good), "payload!")), 3},
        {"missing file", folder / "missing.exe", 3},
        {"not a program", folder.Write("text.exe", "<html>not found</html>"), 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.number, CheckUpdateSignature(row.file, roots)) << row.what;
    // With an empty root list even the maker's file gets 265, the same number as an untrusted
    // root.
    EXPECT_EQ(265u, CheckUpdateSignature(good, "")) << "no roots built in";
}

// A status such as 0x800B0100 is shown as its low 16 bits, 0x0100 = 256. A small value like 123
// passes through unchanged, and so does 0x80070005.
TEST(UpdateSignature, ShownNumbersKeepTheLowBitsOfTrustStatuses)
{
    EXPECT_EQ(256u, ShownErrorNumber(0x800B0100));
    EXPECT_EQ(24592u, ShownErrorNumber(0x80096010));
    EXPECT_EQ(123u, ShownErrorNumber(123));
    EXPECT_EQ(0x80070005u, ShownErrorNumber(0x80070005));
}

}  // namespace
}  // namespace ZEL
