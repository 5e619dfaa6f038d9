/*
 * Keeps registry keys in per-root key stores below a user's configuration folder.
 * OpenRegistryStore picks the store folder named after the root, and the other functions work on
 * that store. Key paths are normalized to "\" separators before keys are created or read.
 * CreateRegistryKeyTree creates each ancestor before the key itself, and ReadRegistryText turns a
 * value's bytes back into UTF-16 text.
 */
#include "VeskInstaller/engine/InstallerRegistry.h"

#include "os/KeyStore.h"
#include "os/UserFolders.h"
#include "text/StringUtils.h"

namespace ZEL {

const char16_t* const kUninstallKeyRoot = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool OpenRegistryStore(RegistryRoot root, const os::UserAccount& user, os::KeyStore& store)
{
    // Only these two roots have a store; the others are refused before any folder is looked up.
    if (root != RegistryRoot::kCurrentUser && root != RegistryRoot::kLocalMachine) {
        return false;
    }
    const std::string folder = os::KeyStore::PersistentRegistryFolder(os::GetConfigFolder(user));
    if (folder.empty()) {
        return false;
    }
    // One folder per root, named by GetRegistryRootName, e.g. "<folder>/HKEY_LOCAL_MACHINE".
    store = os::KeyStore(folder + "/" + ToUtf8(GetRegistryRootName(root)));
    if (!user.isProcessUser) {
        store.SetOwner(user.uid, user.gid);
    }
    return true;
}

std::u16string ReadRegistryText(const os::KeyStore& store, const std::u16string& keyPath, const std::u16string& name)
{
    os::KeyRecord record;
    if (!store.ReadKey(ToUtf8(NormalizeRegistryKeyPath(keyPath)), record)) {
        return std::u16string();
    }
    const os::KeyRecord::Value* value = record.Find(ToUtf8(name));
    if (value == nullptr) {
        return std::u16string();
    }
    std::u16string text;
    // Bytes pair up low byte first, and an odd last byte is ignored: 41 00 42 00 00 00 gives "AB".
    for (size_t i = 0; i + 1 < value->data.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return text;
}

std::u16string GetRegistryRootName(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::kClassesRoot: return u"HKEY_CLASSES_ROOT";
    case RegistryRoot::kCurrentUser: return u"HKEY_CURRENT_USER";
    case RegistryRoot::kLocalMachine: return u"HKEY_LOCAL_MACHINE";
    case RegistryRoot::kUsers: return u"HKEY_USERS";
    case RegistryRoot::kCurrentConfig: return u"HKEY_CURRENT_CONFIG";
    }
    return std::u16string();
}

std::u16string NormalizeRegistryKeyPath(const std::u16string& keyPath)
{
    std::u16string path = keyPath;
    for (char16_t& c : path) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    // Only one trailing "\" is dropped, so a path ending in two keeps one.
    if (!path.empty() && path.back() == u'\\') {
        path.pop_back();
    }
    return path;
}

int CreateRegistryKeyTree(const os::KeyStore& store, const std::u16string& keyPath,
                          std::vector<std::u16string>* created)
{
    const std::u16string path = NormalizeRegistryKeyPath(keyPath);
    const auto createOne = [&](const std::u16string& key) {
        bool made = false;
        const int error = store.CreateKey(ToUtf8(key), made);
        if (made && created != nullptr) {
            created->push_back(key);
        }
        return error;
    };
    // Each "\" marks an ancestor: "Software\A\B" creates "Software", then "Software\A", then the
    // full path. A failing ancestor ends the walk, but the key itself is still tried and its
    // result returned.
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1)) {
        if (createOne(path.substr(0, slash)) != 0) {
            break;
        }
    }
    return createOne(path);
}

bool RegistryValueExists(const os::KeyStore& store, const std::u16string& keyPath, const std::u16string& name)
{
    // The key path reaches the store as given, without NormalizeRegistryKeyPath.
    return store.ValueExists(ToUtf8(keyPath), ToUtf8(name));
}

}  // namespace ZEL
