#pragma once
// Signing test PE files with osslsigncode and the test code-signing certificates that
// zel_test_server.py makes beside its TLS certificates (tests/support/README.md), and
// osslsigncode's own verdict as an oracle.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

enum class TestSigner {
    kMorva,       // "Morva Studios Inc.", issued by the test code-signing root
    kOther,       // "Other Company Ltd.", same root
    kUntrusted,   // "Morva Studios Inc.", issued by a root nobody trusts (sent along in the chain)
    kWrongUsage,  // "Morva Studios Inc.", for servers only
    kExpired,     // "Morva Studios Inc.", valid 2020 only
};

// Makes the certificates when needed; the test code-signing root as a PEM file.
std::string CodeSigningRootFile();

// Signs in (a PE file) into out as the signer, with the digest osslsigncode names ("md5", "sha1",
// "sha256", "sha384", "sha512") for the file and the signer's attributes. False when osslsigncode
// fails.
bool SignPeFile(const std::string& in, const std::string& out, TestSigner signer, const std::string& digest = "sha256");

// A signed PE file's bytes with `extra` appended to its certificate table (which ends the file):
// the security directory's size grows by all of them, the signature entry's own length by
// `intoEntry` of them. The signed digest does not cover the table, so only a check of the
// table itself can tell.
std::string WithCertificateTableBytes(const std::string& signedBytes, const std::string& extra, uint32_t intoEntry = 0);

// osslsigncode verify with the test code-signing root: true when it accepts the file.
bool OsslsigncodeAccepts(const std::string& file);

// Runs a program with an argument vector (PATH lookup, no shell) and waits for it; its exit
// status, or -1 when it could not be started or ended by a signal. Standard output is
// appended to *output when given, else discarded with standard error.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace ZEL::test
