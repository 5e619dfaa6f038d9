#include "os/AccessControl.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>

#include <cerrno>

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
    acl_t* Address() { return &m_acl; }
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

AclResult Failed(const char* call)
{
    return AclResult{errno != 0 ? errno : EIO, call};
}

AclResult CopyOut(acl_t acl, std::vector<uint8_t>& bytes)
{
    const ssize_t size = ::acl_size(acl);
    if (size < 0) {
        return Failed("acl_size");
    }
    bytes.resize(static_cast<size_t>(size));
    if (::acl_copy_ext(bytes.data(), acl, size) < 0) {
        bytes.clear();
        return Failed("acl_copy_ext");
    }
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
    if (found && ::acl_delete_entry(*acl, entry) != 0) {
        return Failed("acl_delete_entry");
    }
    acl_entry_t added;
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
    if (::acl_calc_mask(acl) != 0) {
        return Failed("acl_calc_mask");
    }
    return AclResult{};
}

AclResult SetFromBytes(const std::string& path, acl_type_t type, const std::vector<uint8_t>& bytes)
{
    AclHolder acl(::acl_copy_int(bytes.data()));
    if (acl.Get() == nullptr) {
        return Failed("acl_copy_int");
    }
    if (::acl_set_file(path.c_str(), type, acl.Get()) != 0) {
        return Failed("acl_set_file");
    }
    return AclResult{};
}

}  // namespace

bool IsAclUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

AclResult ReadFolderAcl(const std::string& path, FolderAcl& acl)
{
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
    if (::acl_entries(defaults.Get()) > 0) {
        return CopyOut(defaults.Get(), acl.defaults);
    }
    return AclResult{};
}

AclResult GrantUserFolderAccess(const std::string& path, uint32_t uid)
{
    const uid_t user = static_cast<uid_t>(uid);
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
        defaults.Reset(::acl_from_mode(info.st_mode));
    }
    if (defaults.Get() == nullptr) {
        return Failed("acl_from_mode");
    }
    if (AclResult result = SetUserEntry(defaults.Address(), user); !result) {
        return result;
    }
    AclHolder access(::acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    if (access.Get() == nullptr) {
        return Failed("acl_get_file");
    }
    if (AclResult result = SetUserEntry(access.Address(), user); !result) {
        return result;
    }
    if (::acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, defaults.Get()) != 0) {
        return Failed("acl_set_file");
    }
    if (::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, access.Get()) != 0) {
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
    if (AclResult result = SetFromBytes(path, ACL_TYPE_ACCESS, acl.access); !result) {
        return result;
    }
    if (acl.defaults.empty()) {
        if (::acl_delete_def_file(path.c_str()) != 0) {
            return Failed("acl_delete_def_file");
        }
        return AclResult{};
    }
    return SetFromBytes(path, ACL_TYPE_DEFAULT, acl.defaults);
}

}  // namespace ZEL::os
