#pragma once
// The installer's report certificates in the form its executable carries them: DER PKCS#7
// bundles (certificates only, MakeCertificateBundle), in a file whose ELF sections
// ".vesk.rsrc.102" (roots) and ".vesk.rsrc.103" (intermediates) hold them, as in veskinstall.
#include <gtest/gtest.h>

#include <string>

#include "support/CertificateBundle.h"
#include "support/ElfWriter.h"
#include "support/TempFolder.h"

namespace ZEL::test {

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
