/*
 * Translates between libacl's opaque ACL objects and plain AclEntry vectors. CopyOut reads an ACL
 * into sorted values, SetFromEntries builds an ACL from values and writes it to a path, and
 * SetUserEntry edits an ACL in place so it holds one rwx entry for a user. ReadFolderAcl and
 * WriteFolderAcl pair these for a folder's access and default ACLs. GrantUserFolderAccess builds
 * both edited ACLs before writing either, and puts the old default ACL back when the access write
 * fails. Every libacl object is owned by an AclHolder, so each early return frees it, and each
 * failure is reported through Failed with the name of the call.
 */
#include "os/AccessControl.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ZEL::os {
namespace {

// Frees an ACL of libacl when it goes out of scope.
class AclHolder {
public:
    explicit AclHolder(acl_t acl = nullptr) : m_acl(acl) {}
    ~AclHolder() { Reset(nullptr); }
    AclHolder(const AclHolder&) = delete;
    AclHolder& operator=(const AclHolder&) = delete;

    acl_t Get() const { return m_acl; }
    // Hands libacl calls that may replace the ACL (acl_create_entry, acl_calc_mask) the slot
    // itself, so the holder frees whichever object ends up there.
    acl_t* Address() { return &m_acl; }
    // Frees the held ACL before taking the new one; the destructor's Reset(nullptr) is what frees
    // it at scope end.
    void Reset(acl_t acl)
    {
        if (m_acl != nullptr) {
            ::acl_free(m_acl);
        }
        m_acl = acl;
    }

private:
    acl_t m_acl;
};

// Reads errno right after the failing call and falls back to EIO when errno is 0, because an error
// of 0 would make the AclResult test as success.
AclResult Failed(const char* call)
{
    return AclResult{errno != 0 ? errno : EIO, call};
}

// False for any libacl tag outside the six listed; CopyOut turns that into EINVAL.
bool TagOf(acl_tag_t tag, AclEntry::Tag& out)
{
    switch (tag) {
    case ACL_USER_OBJ: out = AclEntry::Tag::kOwner; return true;
    case ACL_USER: out = AclEntry::Tag::kUser; return true;
    case ACL_GROUP_OBJ: out = AclEntry::Tag::kOwningGroup; return true;
    case ACL_GROUP: out = AclEntry::Tag::kGroup; return true;
    case ACL_MASK: out = AclEntry::Tag::kMask; return true;
    case ACL_OTHER: out = AclEntry::Tag::kOther; return true;
    default: return false;
    }
}

// The reverse of TagOf; kOther, and any value outside the enumerators, gives ACL_OTHER.
acl_tag_t LibaclTag(AclEntry::Tag tag)
{
    switch (tag) {
    case AclEntry::Tag::kOwner: return ACL_USER_OBJ;
    case AclEntry::Tag::kUser: return ACL_USER;
    case AclEntry::Tag::kOwningGroup: return ACL_GROUP_OBJ;
    case AclEntry::Tag::kGroup: return ACL_GROUP;
    case AclEntry::Tag::kMask: return ACL_MASK;
    case AclEntry::Tag::kOther: break;
    }
    return ACL_OTHER;
}

// Only named users and groups carry a qualifier; the owner, owning group, mask and other entries
// have none, and their id stays 0.
bool IsNamed(AclEntry::Tag tag)
{
    return tag == AclEntry::Tag::kUser || tag == AclEntry::Tag::kGroup;
}

// The entries of an ACL by their values: tag, qualifier of a named user or group, rights.
AclResult CopyOut(acl_t acl, std::vector<AclEntry>& entries)
{
    // Cleared first, so after a failure the vector holds only the entries read before it.
    entries.clear();
    acl_entry_t entry;
    // The loop runs while acl_get_entry returns 1, that is, while it hands out an entry.
    for (int more = ::acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); more == 1;
         more = ::acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        acl_permset_t permissions;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            return Failed("acl_get_tag_type");
        }
        AclEntry value;
        if (!TagOf(tag, value.tag)) {
            errno = EINVAL;
            return Failed("acl_get_tag_type");
        }
        if (IsNamed(value.tag)) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (qualifier == nullptr) {
                return Failed("acl_get_qualifier");
            }
            value.id = *static_cast<const uint32_t*>(qualifier);  // uid_t and gid_t alike
            ::acl_free(qualifier);
        }
        if (::acl_get_permset(entry, &permissions) != 0) {
            return Failed("acl_get_permset");
        }
        // Folds libacl's permission set into the header's bits: read, write and execute become 4,
        // 2 and 1, so r-x gives 4 | 1 = 5.
        for (const auto& [perm, right] : {std::pair<acl_perm_t, uint32_t>{ACL_READ, AclEntry::kRead},
                                          {ACL_WRITE, AclEntry::kWrite},
                                          {ACL_EXECUTE, AclEntry::kExecute}}) {
            const int has = ::acl_get_perm(permissions, perm);
            if (has < 0) {
                return Failed("acl_get_perm");
            }
            value.rights |= has == 1 ? right : 0;
        }
        entries.push_back(value);
    }
    // Sorted by tag, then id, so two ACLs with the same entries give equal vectors whatever order
    // libacl lists them in, which FolderAcl's == relies on.
    std::sort(entries.begin(), entries.end(), [](const AclEntry& a, const AclEntry& b) {
        return std::make_pair(a.tag, a.id) < std::make_pair(b.tag, b.id);
    });
    return AclResult{};
}

// Removes the named-user entry of `uid` (a valid ACL has at most one), then adds one with read,
// write and execute.
AclResult SetUserEntry(acl_t* acl, uid_t uid)
{
    acl_entry_t entry;
    bool found = false;
    for (int more = ::acl_get_entry(*acl, ACL_FIRST_ENTRY, &entry); more == 1;
         more = ::acl_get_entry(*acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag;
        if (::acl_get_tag_type(entry, &tag) != 0) {
            return Failed("acl_get_tag_type");
        }
        if (tag != ACL_USER) {
            continue;
        }
        void* qualifier = ::acl_get_qualifier(entry);
        if (qualifier == nullptr) {
            return Failed("acl_get_qualifier");
        }
        found = *static_cast<const uid_t*>(qualifier) == uid;
        ::acl_free(qualifier);
        if (found) {
            break;
        }
    }
    // After the loop, `entry` names the matching entry only when `found` is true. Deleting it
    // before adding keeps a single named entry for the user, whatever rights the old one had.
    if (found && ::acl_delete_entry(*acl, entry) != 0) {
        return Failed("acl_delete_entry");
    }
    acl_entry_t added;
    // acl_create_entry takes the ACL's address because it may move the ACL; the caller's holder
    // sees the new object through Address().
    if (::acl_create_entry(acl, &added) != 0) {
        return Failed("acl_create_entry");
    }
    acl_permset_t permissions;
    if (::acl_set_tag_type(added, ACL_USER) != 0 || ::acl_set_qualifier(added, &uid) != 0) {
        return Failed("acl_set_qualifier");
    }
    if (::acl_get_permset(added, &permissions) != 0 || ::acl_clear_perms(permissions) != 0 ||
        ::acl_add_perm(permissions, ACL_READ) != 0 || ::acl_add_perm(permissions, ACL_WRITE) != 0 ||
        ::acl_add_perm(permissions, ACL_EXECUTE) != 0) {
        return Failed("acl_add_perm");
    }
    // Recomputes the mask as the union of the group-class entries, so the new rwx is not cut down
    // by an older, narrower mask; libacl adds a mask entry when there is none.
    if (::acl_calc_mask(acl) != 0) {
        return Failed("acl_calc_mask");
    }
    return AclResult{};
}

AclResult SetFromEntries(const std::string& path, acl_type_t type, const std::vector<AclEntry>& entries)
{
    // The entry count is only an initial size. Entries are added in the vector's order, and a
    // failure part way returns with nothing written while the holder frees the partial ACL.
    AclHolder acl(::acl_init(static_cast<int>(entries.size())));
    if (acl.Get() == nullptr) {
        return Failed("acl_init");
    }
    for (const AclEntry& value : entries) {
        acl_entry_t entry;
        acl_permset_t permissions;
        if (::acl_create_entry(acl.Address(), &entry) != 0 || ::acl_set_tag_type(entry, LibaclTag(value.tag)) != 0) {
            return Failed("acl_create_entry");
        }
        if (IsNamed(value.tag) && ::acl_set_qualifier(entry, &value.id) != 0) {
            return Failed("acl_set_qualifier");
        }
        if (::acl_get_permset(entry, &permissions) != 0 || ::acl_clear_perms(permissions) != 0 ||
            ((value.rights & AclEntry::kRead) != 0 && ::acl_add_perm(permissions, ACL_READ) != 0) ||
            ((value.rights & AclEntry::kWrite) != 0 && ::acl_add_perm(permissions, ACL_WRITE) != 0) ||
            ((value.rights & AclEntry::kExecute) != 0 && ::acl_add_perm(permissions, ACL_EXECUTE) != 0)) {
            return Failed("acl_add_perm");
        }
    }
    if (::acl_set_file(path.c_str(), type, acl.Get()) != 0) {
        return Failed("acl_set_file");
    }
    return AclResult{};
}

}  // namespace

// Example: {kGroup, id 100, rights 6} gives "g:100:rw-". The owner and owning group print no id,
// so they read "u::" and "g::". Entries are joined by commas, with none at either end.
std::string FormatAclEntries(const std::vector<AclEntry>& entries)
{
    std::string text;
    for (const AclEntry& entry : entries) {
        if (!text.empty()) {
            text += ',';
        }
        switch (entry.tag) {
        case AclEntry::Tag::kOwner:
        case AclEntry::Tag::kUser: text += "u:"; break;
        case AclEntry::Tag::kOwningGroup:
        case AclEntry::Tag::kGroup: text += "g:"; break;
        case AclEntry::Tag::kMask: text += "m:"; break;
        case AclEntry::Tag::kOther: text += "o:"; break;
        }
        if (IsNamed(entry.tag)) {
            text += std::to_string(entry.id);
        }
        text += ':';
        text += (entry.rights & AclEntry::kRead) != 0 ? 'r' : '-';
        text += (entry.rights & AclEntry::kWrite) != 0 ? 'w' : '-';
        text += (entry.rights & AclEntry::kExecute) != 0 ? 'x' : '-';
    }
    return text;
}

// On Linux ENOTSUP and EOPNOTSUPP have the same value, so either test matches it.
bool IsAclUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

AclResult ReadFolderAcl(const std::string& path, FolderAcl& acl)
{
    // Reset first, so a reused FolderAcl starts empty; after a failure that follows the access
    // read, acl.access keeps what was read.
    acl = FolderAcl();
    AclHolder access(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    if (access.Get() == nullptr) {
        return Failed("acl_get_file");
    }
    if (AclResult result = CopyOut(access.Get(), acl.access); !result) {
        return result;
    }
    AclHolder defaults(::acl_get_file(path.c_str(), ACL_TYPE_DEFAULT));
    if (defaults.Get() == nullptr) {
        return Failed("acl_get_file");
    }
    // A default ACL with no entries means the folder has none; acl.defaults then stays empty,
    // which WriteFolderAcl takes as a request to delete the default ACL.
    if (::acl_entries(defaults.Get()) > 0) {
        return CopyOut(defaults.Get(), acl.defaults);
    }
    return AclResult{};
}

AclResult GrantUserFolderAccess(const std::string& path, uint32_t uid)
{
    const uid_t user = static_cast<uid_t>(uid);
    // The old default ACL stays unchanged for the rollback below; all edits go to a copy or a
    // fresh ACL.
    AclHolder oldDefaults(::acl_get_file(path.c_str(), ACL_TYPE_DEFAULT));
    if (oldDefaults.Get() == nullptr) {
        return Failed("acl_get_file");
    }
    AclHolder defaults;
    if (::acl_entries(oldDefaults.Get()) > 0) {
        defaults.Reset(::acl_dup(oldDefaults.Get()));
    } else {
        // No default rules yet: what is created inside inherits the folder's own mode bits.
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            return Failed("stat");
        }
        // acl_from_mode gives the three base entries of the mode. For example, 0750 yields u::rwx,
        // g::r-x, o::---, and SetUserEntry then adds u:4242:rwx and the mask m::rwx.
        defaults.Reset(::acl_from_mode(info.st_mode));
    }
    if (defaults.Get() == nullptr) {
        return Failed("acl_from_mode");
    }
    if (AclResult result = SetUserEntry(defaults.Address(), user); !result) {
        return result;
    }
    // Both edited ACLs are built before either is written, so any failure up to this point leaves
    // the folder untouched.
    AclHolder access(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    if (access.Get() == nullptr) {
        return Failed("acl_get_file");
    }
    if (AclResult result = SetUserEntry(access.Address(), user); !result) {
        return result;
    }
    // The default ACL is written first and the access ACL second, so only the second write can
    // fail after a change, and that case restores the default below.
    if (::acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, defaults.Get()) != 0) {
        return Failed("acl_set_file");
    }
    if (::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, access.Get()) != 0) {
        // Captured before the restore calls, which may overwrite errno; any failure of those calls
        // is not reported.
        const AclResult failed = Failed("acl_set_file");
        // Leave the folder as it was: its old default rules go back.
        if (::acl_entries(oldDefaults.Get()) > 0) {
            ::acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, oldDefaults.Get());
        } else {
            ::acl_delete_def_file(path.c_str());
        }
        return failed;
    }
    return AclResult{};
}

AclResult WriteFolderAcl(const std::string& path, const FolderAcl& acl)
{
    // Access ACL first; if that write fails, the default ACL is left as it was.
    if (AclResult result = SetFromEntries(path, ACL_TYPE_ACCESS, acl.access); !result) {
        return result;
    }
    // Empty defaults mean the folder had no default ACL when it was read, so any default ACL it
    // has now is removed.
    if (acl.defaults.empty()) {
        if (::acl_delete_def_file(path.c_str()) != 0) {
            return Failed("acl_delete_def_file");
        }
        return AclResult{};
    }
    return SetFromEntries(path, ACL_TYPE_DEFAULT, acl.defaults);
}

}  // namespace ZEL::os
