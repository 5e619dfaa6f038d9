#pragma once
// Random per-user secrets kept in the user's persistent key store, key "SOFTWARE\Morva\Vesk":
// made (32 random bytes, hexadecimal) the first time they are asked for and the same ever after.
#include <string>

namespace ZEL {

// The secret of that value name ("GuestSecret", "CredentialSecret"); empty when the store
// cannot be read or written.
std::string ReadOrCreateUserSecret(const char* valueName);

// The key of the launcher's values in the user's persistent store.
extern const char* const kVeskRegistryKey;  // "SOFTWARE\\Morva\\Vesk"

}  // namespace ZEL
