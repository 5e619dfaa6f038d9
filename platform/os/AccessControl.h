#pragma once
// Access rules of folders as POSIX ACLs: a folder's rules are its access ACL and its default ACL
// (the rules that what is created inside it inherits). Windows programs open a folder up for a
// user by adding an inheritable allow entry to its DACL; here that is a named-user entry in both
// ACLs.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::os {

// A folder's rules as they were read, in libacl's external (binary) form, so they can be put back
// exactly. An empty `defaults` means the folder had no default ACL.
struct FolderAcl {
    std::vector<uint8_t> access;
    std::vector<uint8_t> defaults;
};

// The outcome of an ACL operation: 0, or the error number and the name of the call that failed
// (for log lines).
struct AclResult {
    int error = 0;
    const char* call = "";

    explicit operator bool() const { return error == 0; }
};

// True for the error numbers of a file system that keeps no ACLs.
bool IsAclUnsupported(int error);

// Reads the folder's access and default ACLs.
AclResult ReadFolderAcl(const std::string& path, FolderAcl& acl);

// Gives user `uid` read, write and execute (search) on the folder and, through its default ACL,
// on everything created inside it later. An entry the folder already had for that user is
// replaced, so the folder ends with exactly one; the other entries stay. The mask is recomputed.
// A folder without a default ACL gets one made of its access ACL plus the entry.
AclResult GrantUserFolderAccess(const std::string& path, uint32_t uid);

// Puts back rules read by ReadFolderAcl (a folder that had no default ACL loses the one it got).
AclResult WriteFolderAcl(const std::string& path, const FolderAcl& acl);

}  // namespace ZEL::os
