#pragma once
// Generic credentials of the current user (CredReadW, CredWriteW and CredDeleteW of
// CRED_TYPE_GENERIC): kept by the desktop's Secret Service (through libsecret), never in a file
// of ours. A credential is found by its target name; the user name is stored beside the secret
// as a plain attribute, the password only as the secret.
#include <string>

namespace ZEL::os {

struct GenericCredential {
    std::string target;  // what the credential is for (a proxy's name)
    std::string userName;
    std::string secret;  // the password
};

// 0 with the credential; ENOENT when none is stored; EIO when the Secret Service cannot be
// reached or fails.
int ReadGenericCredential(const std::string& target, GenericCredential& credential);
// Stores (or replaces) the credential of its target; 0 or EIO.
int WriteGenericCredential(const GenericCredential& credential);
// 0 (also when none was stored) or EIO.
int DeleteGenericCredential(const std::string& target);

}  // namespace ZEL::os
