#pragma once
// A file-backed key store standing in for the registry. A key path keeps its registry text
// ("SOFTWARE\\Morva\\Instances\\veskpatch"); each backslash-separated part is a folder below
// the store's root and the last part names the key file "<part>.key", which holds the key's
// values (KeyRecord). Folders are made with mode 0700 and files with 0600; a key is written
// to a temporary file beside it and then renamed over it, so a reader sees the old or the new
// key, never half of one.
#include <string>
#include <string_view>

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

    const std::string& Root() const { return m_root; }

    // The key file of a key path; empty when the path is not a valid key path (an empty part,
    // ".", "..", a slash or a NUL in a part).
    std::string KeyFilePath(std::string_view keyPath) const;

    bool WriteKey(std::string_view keyPath, const KeyRecord& record) const;
    bool ReadKey(std::string_view keyPath, KeyRecord& record) const;
    // True when the key is gone afterwards.
    bool DeleteKey(std::string_view keyPath) const;

private:
    std::string m_root;
};

}  // namespace ZEL::os
