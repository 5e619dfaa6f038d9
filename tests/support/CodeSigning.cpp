/*
 * Runs external programs with posix_spawnp, capturing their standard output through a pipe, and
 * uses that to drive the test certificate script and osslsigncode. CodeSigningRootFile has the
 * script write the certificate folder at most once per process. SignPeFile and OsslsigncodeAccepts
 * call it first, so the PEM files they name exist before use. WithCertificateTableBytes works on
 * bytes alone: it finds the PE security directory and makes the certificate table longer.
 */
#include "support/CodeSigning.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <mutex>

#include "support/TempFolder.h"
#include "support/TestServer.h"

extern char** environ;

namespace ZEL::test {

namespace {

std::string Certificate(const std::string& name)
{
    return TestServer::CertificateFolder() + "/" + name;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::string* output)
{
    int out[2];
    // With O_CLOEXEC the child keeps neither pipe end after exec, only the duplicate on fd 1, so
    // the parent's read sees end-of-file once the child's output closes.
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so the child can never wait on the test's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Standard error is discarded only when no output is wanted; otherwise the child inherits it.
    if (output == nullptr)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp needs non-const char pointers; they point into this copy, which is not resized
    // after the loop, so they stay valid.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close, or the read loop below would never see end-of-file.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    char buffer[4096];
    ssize_t n;
    // Reads to end-of-file and retries EINTR. Output is drained even when discarded, so the child
    // never blocks on a full pipe. Other errors stop the reading, but the child is still waited
    // for.
    while ((n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (output)
            output->append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CodeSigningRootFile()
{
    static std::once_flag once;
    // The exit code is ignored. If the script fails, the caller only notices when a certificate
    // file is missing. /usr/bin/python3 is used when it is executable, else python3 from PATH.
    std::call_once(once, [] {
        const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
        RunProgram({python, "-S", ZEL_TEST_SERVER_SCRIPT, "--certs", TestServer::CertificateFolder(), "--certs-only"});
    });
    return Certificate("codesign-ca.pem");
}

bool SignPeFile(const std::string& in, const std::string& out, TestSigner signer, const std::string& digest)
{
    // Makes sure the certificate files exist before they are read below.
    CodeSigningRootFile();
    std::string name;
    switch (signer) {
    case TestSigner::kMorva: name = "codesign-morva"; break;
    case TestSigner::kOther: name = "codesign-other"; break;
    case TestSigner::kUntrusted: name = "codesign-untrusted"; break;
    case TestSigner::kWrongUsage: name = "codesign-wrong-usage"; break;
    case TestSigner::kExpired: name = "codesign-expired"; break;
    }
    // The chain sent along: the signer, and for the untrusted signer its root as well.
    std::string chain = TempFolder::Read(Certificate(name + ".pem"));
    if (signer == TestSigner::kUntrusted)
        chain += TempFolder::Read(Certificate("codesign-untrusted-ca.pem"));
    // The chain file sits beside out and is removed after signing, whether or not osslsigncode
    // succeeded.
    const std::string chainFile = out + ".chain.pem";
    std::ofstream(chainFile, std::ios::binary) << chain;
    unlink(out.c_str());
    const int rc = RunProgram({"osslsigncode", "sign", "-certs", chainFile, "-key", Certificate(name + "-key.pem"),
                               "-h", digest, "-in", in, "-out", out});
    unlink(chainFile.c_str());
    return rc == 0;
}

namespace {

// Little-endian through at(), so an offset past the end throws std::out_of_range. Bytes 01 02 03
// 04 give 0x04030201.
uint32_t Load32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    return value;
}

void Store32(std::string& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string WithCertificateTableBytes(const std::string& signedBytes, const std::string& extra, uint32_t intoEntry)
{
    // e_lfanew, the optional header's magic (PE32 0x10B, PE32+ 0x20B), then data directory 4.
    const size_t optional = Load32(signedBytes, 0x3C) + 24;
    const bool pe32Plus = (Load32(signedBytes, optional) & 0xFFFF) == 0x20B;
    const size_t directory = optional + (pe32Plus ? 112 : 96) + 4 * 8;
    // The security directory's first field is a file offset, so it indexes signedBytes directly;
    // the second field is the table's size.
    const uint32_t table = Load32(signedBytes, directory);
    std::string bytes = signedBytes + extra;
    Store32(bytes, directory + 4, Load32(signedBytes, directory + 4) + static_cast<uint32_t>(extra.size()));
    // The first dword of the entry at the table's start is its length, which grows by intoEntry.
    Store32(bytes, table, Load32(signedBytes, table) + intoEntry);
    return bytes;
}

bool OsslsigncodeAccepts(const std::string& file)
{
    return RunProgram({"osslsigncode", "verify", "-CAfile", CodeSigningRootFile(), "-in", file}) == 0;
}

}  // namespace ZEL::test
