#pragma once
// Where proxy credentials that the player asked to keep are stored: the user's keyring (the
// desktop's Secret Service), never a file. The report flow takes the store as an interface so
// that tests can give it one in memory.
#include <string>

namespace ZEL {

struct ProxyCredentials {
    std::u16string userName;
    std::u16string password;
};

class ProxyCredentialStore {
public:
    virtual ~ProxyCredentialStore() = default;
    // True with the credentials kept for the proxy.
    virtual bool Read(const std::u16string& proxy, ProxyCredentials& credentials) = 0;
    // Keeps (or replaces) the proxy's credentials; true when kept.
    virtual bool Write(const std::u16string& proxy, const ProxyCredentials& credentials) = 0;
};

// The user's keyring through the platform layer (os/CredentialVault.h).
class KeyringProxyCredentialStore : public ProxyCredentialStore {
public:
    bool Read(const std::u16string& proxy, ProxyCredentials& credentials) override;
    bool Write(const std::u16string& proxy, const ProxyCredentials& credentials) override;
};

}  // namespace ZEL
