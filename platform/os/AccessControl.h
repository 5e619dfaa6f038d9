#pragma once
// Access rules of folders as POSIX ACLs: a folder's rules are its access ACL and its default ACL
// (the rules that what is created inside it inherits). Windows programs open a folder up for a
// user by adding an inheritable allow entry to its DACL; here that is a named-user entry in both
// ACLs.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::os {

// One rule of an access list: whom it names and what it allows. Compared by these values alone,
// never by the bytes of a structure (libacl's binary form carries padding that holds whatever
// the heap held before).
struct AclEntry {
    enum class Tag : uint32_t {
        kOwner,        // the file's owner (u::)
        kUser,         // a named user (u:<uid>:)
        kOwningGroup,  // the file's group (g::)
        kGroup,        // a named group (g:<gid>:)
        kMask,         // the most any named entry and the owning group may get (m::)
        kOther,        // everyone else (o::)
    };
    static constexpr uint32_t kRead = 4;
    static constexpr uint32_t kWrite = 2;
    static constexpr uint32_t kExecute = 1;

    Tag tag = Tag::kOther;
    uint32_t id = 0;      // the uid or gid of a named user or group, else 0
    uint32_t rights = 0;  // kRead | kWrite | kExecute

    bool operator==(const AclEntry&) const = default;
};

// A folder's rules as they were read, entry by entry (in the order of their tags, then ids), so
// they can be put back and compared by what they say. An empty `defaults` means the folder had
// no default ACL.
struct FolderAcl {
    std::vector<AclEntry> access;
    std::vector<AclEntry> defaults;

    bool operator==(const FolderAcl&) const = default;
};

// The short text form of entries, as getfacl's numeric abbreviation writes them:
// "u::rwx,u:4242:rwx,g::r-x,m::rwx,o::r-x". For log lines and tests.
std::string FormatAclEntries(const std::vector<AclEntry>& entries);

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
// The entries must make a valid ACL (owner, owning group, other; a mask with named entries).
AclResult WriteFolderAcl(const std::string& path, const FolderAcl& acl);

}  // namespace ZEL::os
