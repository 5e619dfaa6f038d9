#pragma once
// A file-backed key store standing in for the registry. A key path keeps its registry text
// ("SOFTWARE\\Morva\\Instances\\veskpatch"); each backslash-separated part is a folder below
// the store's root and the last part names the key file "<part>.key", which holds the key's
// values (KeyRecord). A key's sub-keys live in the folder of the same name beside its file.
// Folders are made with mode 0700 and files with 0600; a key is replaced through ReplaceFile
// (FileRename.h), so a reader sees the old or the new key, never half of one, and a writer
// ended at any moment leaves no temporary file behind. Two writers of the same key are not
// serialised: the last rename wins.
//
// Stores: the current user's volatile one (CurrentUserVolatile) and the persistent roots
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, each a store at "<registry folder>/<root name>"
// (PersistentRegistryFolder).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/KeyRecord.h"

namespace ZEL::os {

class KeyStore {
public:
    // A store rooted at `root` (an absolute folder; made on first write).
    explicit KeyStore(std::string root);

    // The current user's volatile store: "$XDG_RUNTIME_DIR/vesk/registry", or, when that
    // variable is unset or not an absolute path, "/tmp/vesk-<uid>/registry". The /tmp folder is
    // used only when it is a real folder owned by this user with no access for anyone else;
    // otherwise the store has no root and every operation fails.
    static KeyStore CurrentUserVolatile();
    // The current user's persistent root HKEY_CURRENT_USER: "<roaming application
    // data>/vesk/registry/HKEY_CURRENT_USER" (so $XDG_CONFIG_HOME moves it); without a home
    // folder the store has no root and every operation fails.
    static KeyStore CurrentUserPersistent();
    // The folder of the persistent roots for a configuration folder: "<config>/vesk/registry".
    static std::string PersistentRegistryFolder(const std::string& configFolder);

    // Folders and key files this store makes are given to this owner (a program running as
    // root that writes into a user's folders). Folders of the owner count as the store's own.
    void SetOwner(uint32_t uid, uint32_t gid);

    const std::string& Root() const { return m_root; }

    // The key file of a key path; empty when the path is not a valid key path (an empty part,
    // ".", "..", a slash or a NUL in a part).
    std::string KeyFilePath(std::string_view keyPath) const;

    bool WriteKey(std::string_view keyPath, const KeyRecord& record) const;
    bool ReadKey(std::string_view keyPath, KeyRecord& record) const;
    // True when the key is gone afterwards (its sub-keys are not looked at).
    bool DeleteKey(std::string_view keyPath) const;

    // The registry's forms, each 0 or an error number:
    // Creates the key when it does not exist (an empty key); `created` tells whether it did.
    int CreateKey(std::string_view keyPath, bool& created) const;
    bool KeyExists(std::string_view keyPath) const;
    // Sets one value of an existing key (ENOENT when the key does not exist, EBADMSG when its
    // file is damaged).
    int SetValue(std::string_view keyPath, std::string_view name, uint32_t type, const void* data, size_t size) const;
    bool ValueExists(std::string_view keyPath, std::string_view name) const;
    // ENOENT when the key or the value does not exist.
    int DeleteValue(std::string_view keyPath, std::string_view name) const;
    // Deletes a key that has no sub-keys (ENOTEMPTY when it has some, ENOENT when it does not
    // exist). Its emptied sub-key folder and its parent's emptied folder go with it.
    int DeleteKeyWithoutSubKeys(std::string_view keyPath) const;
    // The names of a key's sub-keys that exist (have their key file; RegEnumKeyEx), sorted;
    // none when the key has no sub-key folder.
    std::vector<std::string> ListSubKeys(std::string_view keyPath) const;

private:
    int WriteKeyFile(std::string_view keyPath, const KeyRecord& record) const;
    int ReadKeyFile(std::string_view keyPath, KeyRecord& record) const;
    bool MakeStoreFolder(const std::string& path, bool privateOnly) const;

    std::string m_root;
    bool m_hasOwner = false;
    uint32_t m_ownerUid = 0;
    uint32_t m_ownerGid = 0;
};

}  // namespace ZEL::os
