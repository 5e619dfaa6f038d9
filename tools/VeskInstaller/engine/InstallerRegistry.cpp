#include "VeskInstaller/engine/InstallerRegistry.h"

#include "os/KeyStore.h"
#include "text/StringUtils.h"

namespace ZEL {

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
    for (size_t slash = path.find(u'\\'); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1)) {
        if (createOne(path.substr(0, slash)) != 0) {
            break;
        }
    }
    return createOne(path);
}

bool RegistryValueExists(const os::KeyStore& store, const std::u16string& keyPath, const std::u16string& name)
{
    return store.ValueExists(ToUtf8(keyPath), ToUtf8(name));
}

}  // namespace ZEL
