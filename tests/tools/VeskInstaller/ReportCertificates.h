#pragma once
// The installer's report certificates in the form its executable carries them: DER PKCS#7
// bundles (certificates only) made from PEM files by openssl, in a file whose ELF sections
// ".vesk.rsrc.102" (roots) and ".vesk.rsrc.103" (intermediates) hold them, as in veskinstall.
#include <gtest/gtest.h>

#include <string>

#include "support/ChildProcess.h"
#include "support/ElfWriter.h"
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

// An ELF file holding the two bundles as resources 102 and 103.
inline std::string MakeResourceFile(const TempFolder& folder, const std::string& roots,
                                    const std::string& intermediates)
{
    ElfWriterOptions options;
    options.sectionName = ".vesk.rsrc.102";
    options.sectionBytes = roots;
    options.moreSections = {{".vesk.rsrc.103", intermediates}};
    return folder.Write("resources.elf", MakeElfFile(options));
}

}  // namespace ZEL::test
