#pragma once
// Signing test PE files with osslsigncode and the test code-signing certificates that
// zel_test_server.py makes beside its TLS certificates (tests/support/README.md), and
// osslsigncode's own verdict as an oracle.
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

// Signs in (a PE file) into out with SHA-256 (or SHA-1) as the signer. False when osslsigncode fails.
bool SignPeFile(const std::string& in, const std::string& out, TestSigner signer, bool sha1 = false);

// osslsigncode verify with the test code-signing root: true when it accepts the file.
bool OsslsigncodeAccepts(const std::string& file);

// Runs a program with an argument vector (PATH lookup, no shell) and waits for it; its exit
// status, or -1 when it could not be started or ended by a signal. Standard output is
// appended to *output when given, else discarded with standard error.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace ZEL::test
