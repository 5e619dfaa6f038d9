#include "VeskInstaller/engine/InstallerPaths.h"

#include <cerrno>

#include "config/ConfigFile.h"
#include "os/FileSystem.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Creates one folder; an existing folder counts as made (but is not listed).
bool CreateOneFolder(const std::u16string& path, std::vector<std::u16string>* created)
{
    const std::string native = ToUtf8(path);
    const int error = os::CreateFolder(native.c_str());
    if (error == 0) {
        if (created != nullptr) {
            created->push_back(path);
        }
        return true;
    }
    if (error == EEXIST) {
        if (os::IsFolder(native.c_str())) {
            return true;
        }
        errno = ENOTDIR;
        return false;
    }
    errno = error;
    return false;
}

}  // namespace

std::u16string GetFullPath(const std::u16string& path)
{
    // An absolute path is resolved against the root, so its "." and ".." parts go too.
    const bool absolute = !path.empty() && path[0] == u'/';
    std::u16string full = absolute ? path.substr(1) : path;
    ConfigFile::MakeAbsolutePath(absolute ? std::u16string() : ToWide(os::GetCurrentFolder()), full);
    return full;
}

void NormalizePath(std::u16string& path)
{
    for (char16_t& c : path) {
        if (c == u'\\') {
            c = u'/';
        } else if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
}

bool FileExists(const std::u16string& path)
{
    return os::PathExists(ToUtf8(path).c_str());
}

bool CreateDirectoryTree(const std::u16string& path, std::vector<std::u16string>* created)
{
    std::u16string full = GetFullPath(path);
    if (full.size() > 1 && full.back() == u'/') {
        full.pop_back();
    }
    // Every folder above the last, from the root's first child on; a failure here only ends
    // this walk, the last creation below decides.
    for (size_t slash = full.find(u'/', 1); slash != std::u16string::npos; slash = full.find(u'/', slash + 1)) {
        if (!CreateOneFolder(full.substr(0, slash), created)) {
            break;
        }
    }
    return CreateOneFolder(full, created);
}

}  // namespace ZEL
