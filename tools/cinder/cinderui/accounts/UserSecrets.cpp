/*
 * Returns a per-user secret from the persistent key store, or makes and saves one, keeping the
 * key's other values.
 */
#include "cinder/cinderui/accounts/UserSecrets.h"

#include "cinder/cinderui/accounts/codec/AuthDigests.h"
#include "os/KeyStore.h"

#include <openssl/rand.h>

namespace ZEL {

const char* const kVeskRegistryKey = "SOFTWARE\\Morva\\Vesk";

std::string ReadOrCreateUserSecret(const char* valueName)
{
    const os::KeyStore store = os::KeyStore::CurrentUserPersistent();
    os::KeyRecord record;
    if (store.KeyExists(kVeskRegistryKey) && !store.ReadKey(kVeskRegistryKey, record))
        return std::string();  // a damaged key is not overwritten with a new secret
    // Only a 64-character text value, which is 32 bytes in hex, is kept. Any other value is
    // replaced.
    if (const os::KeyRecord::Value* value = record.Find(valueName);
        value != nullptr && value->type == os::KeyRecord::kText && value->data.size() == 64)
        return std::string(value->data.begin(), value->data.end());

    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    const std::string secret = HexLower(bytes, sizeof bytes);
    record.Set(valueName, os::KeyRecord::kText, secret.data(), secret.size());
    // The whole record is written back, so other values survive. An unsaved secret is not
    // returned, since the next call would make a different one.
    if (!store.WriteKey(kVeskRegistryKey, record))
        return std::string();
    return secret;
}

}  // namespace ZEL
