/*
 * Stores proxy credentials in the system keyring through CredentialVault, one entry per proxy
 * name, converting between UTF-16 and UTF-8.
 */
#include "VeskErrorHandler/ui/ProxyCredentialStore.h"

#include "os/secrets/CredentialVault.h"
#include "text/StringUtils.h"

namespace ZEL {

bool KeyringProxyCredentialStore::Read(const std::u16string& proxy, ProxyCredentials& credentials)
{
    os::GenericCredential stored;
    // The proxy name is the lookup key; a non-zero result leaves credentials as they were.
    if (os::ReadGenericCredential(ToUtf8(proxy), stored) != 0) {
        return false;
    }
    credentials.userName = ToWide(stored.userName);
    credentials.password = ToWide(stored.secret);
    return true;
}

bool KeyringProxyCredentialStore::Write(const std::u16string& proxy, const ProxyCredentials& credentials)
{
    os::GenericCredential stored;
    // Same key that Read looks up, so a write replaces the entry for that proxy.
    stored.target = ToUtf8(proxy);
    stored.userName = ToUtf8(credentials.userName);
    stored.secret = ToUtf8(credentials.password);
    return os::WriteGenericCredential(stored) == 0;
}

}  // namespace ZEL
