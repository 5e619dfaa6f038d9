#pragma once
// The registry as the installer uses it: the roots it names, creating a key with every key above
// it, and asking for a value. Keys live in the platform layer's persistent key store (one store
// per root); key paths are UTF-16 with "\" separators.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

namespace os {
class KeyStore;
struct UserAccount;
}  // namespace os

enum class RegistryRoot : uint32_t {
    kClassesRoot,
    kCurrentUser,
    kLocalMachine,
    kUsers,
    kCurrentConfig,
};

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG"; empty for anything else. Log texts name roots so, and the persistent
// store keeps each root in a folder of that name.
std::u16string GetRegistryRootName(RegistryRoot root);

// Creates the key and every missing key above it: "/" counts as "\" and one trailing "\" is
// dropped. Every key created here is appended to `created` (when given), outermost first, as
// the path that was written. A failure above the key only ends the walk; the key's own creation
// decides: 0, or the store's error number.
int CreateRegistryKeyTree(const os::KeyStore& store, const std::u16string& keyPath,
                          std::vector<std::u16string>* created);

// The key path as CreateRegistryKeyTree writes it.
std::u16string NormalizeRegistryKeyPath(const std::u16string& keyPath);

// The uninstall records' key: "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\".
extern const char16_t* const kUninstallKeyRoot;

// The persistent store of a root for the user the installer works for (HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE, both below the user's configuration folder); its folders and files are
// given to that user when the process is someone else. False for the other roots and without a
// configuration folder.
bool OpenRegistryStore(RegistryRoot root, const os::UserAccount& user, os::KeyStore& store);

// A text value (UTF-16 as the registry keeps it; the terminator and anything after it dropped,
// whatever the value's type says). Empty when the key or the value does not exist.
std::u16string ReadRegistryText(const os::KeyStore& store, const std::u16string& keyPath, const std::u16string& name);

// True when the key holds a value of that name (the empty name is the key's unnamed value).
bool RegistryValueExists(const os::KeyStore& store, const std::u16string& keyPath, const std::u16string& name);

}  // namespace ZEL
