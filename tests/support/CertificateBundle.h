#pragma once
// Certificates in the form programs carry them in their resources: a DER PKCS#7 bundle
// (certificates only) made from a PEM file by openssl.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace ZEL::test {

// A DER PKCS#7 bundle of the certificates of a PEM file (none when the file is empty).
inline std::string MakeCertificateBundle(const TempFolder& folder, const std::string& pemFile, const std::string& name)
{
    const std::string out = folder / (name + ".p7b");
    std::vector<std::string> command = {"/usr/bin/env", "openssl", "crl2pkcs7", "-nocrl",
                                        "-outform",     "DER",     "-out",      out};
    if (!pemFile.empty()) {
        command.insert(command.end(), {"-certfile", pemFile});
    }
    const ProgramRun run = RunProgram(command, 60);
    EXPECT_EQ(0, run.exitCode) << run.err;
    return TempFolder::Read(out);
}

}  // namespace ZEL::test
