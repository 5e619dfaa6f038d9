#pragma once
// The signature check of a downloaded patcher package: a valid Authenticode signature that
// chains to the code-signing roots built into the updater, made by "Morva Studios Inc.".
#include <cstdint>
#include <string>

namespace ZEL {

inline constexpr char kPackageSigner[] = "Morva Studios Inc.";
inline constexpr uint32_t kErrorInvalidName = 123;  // signed, but by someone else

// 0 when the package checks out, else the number the player sees: the trust check's status
// reduced to its low 16 bits for certificate and cryptography statuses (0x800B...., 0x8009....),
// or kErrorInvalidName for another signer. reason, when given, receives the check's sentence on
// a weak digest or an overfull certificate table (empty otherwise).
uint32_t CheckUpdateSignature(const std::string& packagePath, const std::string& trustedRootsPem,
                              std::string* reason = nullptr);

// The low 16 bits of a certificate or cryptography status; other numbers stay as they are.
uint32_t ShownErrorNumber(uint32_t status);

}  // namespace ZEL
