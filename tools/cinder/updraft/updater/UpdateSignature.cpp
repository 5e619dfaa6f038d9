/*
 * Runs the Authenticode check on the saved package and maps its status to the number the player is
 * shown.
 */
#include "cinder/updraft/updater/UpdateSignature.h"

#include "os/FileByteSource.h"
#include "os/trust/AuthenticodeVerifier.h"

namespace ZEL {

uint32_t ShownErrorNumber(uint32_t status)
{
    const uint32_t facility = status >> 16;
    // For example, 0x800B0109 becomes 0x0109 (265), while a status of any other facility is
    // returned whole.
    return facility == 0x800B || facility == 0x8009 ? (status & 0xFFFF) : status;
}

uint32_t CheckUpdateSignature(const std::string& packagePath, const std::string& trustedRootsPem, std::string* reason)
{
    if (reason != nullptr)
        reason->clear();
    os::FileByteSource file;
    if (file.Open(packagePath) != 0)
        return ShownErrorNumber(os::TrustStatus::kSubjectFormUnknown);
    os::AuthenticodeVerifier verifier;
    verifier.AddTrustedRoots(trustedRootsPem);
    std::string signer;
    const uint32_t status = verifier.Verify(file, signer, reason);
    if (status != os::TrustStatus::kOk)
        return ShownErrorNumber(status);
    // Only an exact match of the signer's name with kPackageSigner passes.
    return signer == kPackageSigner ? 0 : kErrorInvalidName;
}

}  // namespace ZEL
