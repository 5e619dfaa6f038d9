/*
 * Reads, writes and deletes per-user credentials through libsecret's synchronous password calls,
 * each item tagged by one schema with two string attributes, the target and the user name. A read
 * searches by target alone, unlocking and loading secrets, and takes the first item found. A write
 * first clears every item of the target, then stores a new one in the default collection. Every
 * libsecret error is dropped by Failed and reported as EIO.
 */
#include "os/secrets/CredentialVault.h"

#include <cerrno>

#include <libsecret/secret.h>

namespace ZEL::os {
namespace {

// One schema for all three calls: items are matched by the schema's name as well as by their
// attributes, so reads, writes and deletes must share it. The entry with a null name ends the
// attribute list.
const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "com.morva.Vesk.GenericCredential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Drops an error, telling whether there was one.
bool Failed(GError*& error)
{
    if (error == nullptr) {
        return false;
    }
    g_error_free(error);
    error = nullptr;
    return true;
}

}  // namespace

int ReadGenericCredential(const std::string& target, GenericCredential& credential)
{
    GError* error = nullptr;
    // The table is made without destroy functions, so it only borrows the key and the target's
    // characters; it is released right after the search, while target still lives.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("target"), const_cast<char*>(target.c_str()));
    GList* found = secret_password_searchv_sync(
        Schema(), attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error);
    g_hash_table_unref(attributes);
    if (Failed(error)) {
        return EIO;
    }
    int result = ENOENT;
    // Only the first match is read; a null list means no item has this target, which leaves
    // ENOENT.
    if (found != nullptr) {
        auto* item = static_cast<SecretRetrievable*>(found->data);
        GHashTable* values = secret_retrievable_get_attributes(item);
        SecretValue* secret = secret_retrievable_retrieve_secret_sync(item, nullptr, &error);
        if (Failed(error) || secret == nullptr) {
            result = EIO;
        } else {
            const char* user =
                values != nullptr ? static_cast<const char*>(g_hash_table_lookup(values, "user")) : nullptr;
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            credential.target = target;
            credential.userName = user != nullptr ? user : "";
            credential.secret.assign(bytes, length);
            result = 0;
        }
        if (secret != nullptr) {
            secret_value_unref(secret);
        }
        if (values != nullptr) {
            g_hash_table_unref(values);
        }
    }
    g_list_free_full(found, g_object_unref);
    return result;
}

int WriteGenericCredential(const GenericCredential& credential)
{
    // One credential per target: an older one under another user name goes first.
    if (DeleteGenericCredential(credential.target) != 0) {
        return EIO;
    }
    GError* error = nullptr;
    const bool stored = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, credential.target.c_str(), credential.secret.c_str(), nullptr, &error,
        "target", credential.target.c_str(), "user", credential.userName.c_str(), nullptr);
    return Failed(error) || !stored ? EIO : 0;
}

int DeleteGenericCredential(const std::string& target)
{
    GError* error = nullptr;
    // Clears the items whose target matches, whatever their user; finding none is no error.
    secret_password_clear_sync(Schema(), nullptr, &error, "target", target.c_str(), nullptr);
    return Failed(error) ? EIO : 0;
}

}  // namespace ZEL::os
