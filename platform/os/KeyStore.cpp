/*
 * Maps backslash-separated key paths onto files below a root folder and carries out registry
 * operations on them. Every entry point checks the path through SplitKeyPath, directly or via
 * KeyFilePath, and an empty root makes every path invalid. A value change reads the whole key file
 * with ReadKeyFile, changes the KeyRecord in memory and writes it back with WriteKeyFile.
 * WriteKeyFile makes the missing folders through MakeStoreFolder and then replaces the file
 * through ReplaceFile.
 */
#include "os/KeyStore.h"

#include "os/FileRename.h"
#include "os/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZEL::os {
namespace {

// Reading gives up with EFBIG once more than 1 MiB has been collected; the test runs after each
// 4096-byte chunk.
constexpr size_t kMaxKeyFileSize = 1 << 20;
constexpr std::string_view kKeySuffix = ".key";

// The parts are views into keyPath and stay valid only while its text does. "SOFTWARE\Morva" gives
// two parts. An empty string, a doubled or trailing backslash (an empty part), ".", "..", a slash
// or a NUL makes the split fail.
bool SplitKeyPath(std::string_view keyPath, std::vector<std::string_view>& parts)
{
    parts.clear();
    size_t start = 0;
    for (;;) {
        size_t end = keyPath.find('\\', start);
        std::string_view part = keyPath.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            return false;
        }
        parts.push_back(part);
        if (end == std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
}

// True when the folder holds anything at all.
bool FolderHasEntries(const std::string& path)
{
    // A folder that is missing or cannot be opened counts as empty.
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

}  // namespace

KeyStore::KeyStore(std::string root) : m_root(std::move(root))
{
}

KeyStore KeyStore::CurrentUserVolatile()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return KeyStore(std::string(runtime) + "/vesk/registry");
    }
    std::string fallback = "/tmp/vesk-" + std::to_string(::geteuid());
    // Unlike the runtime-folder branch, the /tmp folder is made or checked here before it is used;
    // when that fails, the store gets an empty root.
    if (!MakeOwnFolder(fallback, true)) {
        return KeyStore(std::string());
    }
    return KeyStore(fallback + "/registry");
}

KeyStore KeyStore::CurrentUserPersistent()
{
    const std::string folder = PersistentRegistryFolder(GetRoamingAppDataFolder());
    return KeyStore(folder.empty() ? std::string() : folder + "/HKEY_CURRENT_USER");
}

std::string KeyStore::PersistentRegistryFolder(const std::string& configFolder)
{
    return configFolder.empty() ? std::string() : configFolder + "/vesk/registry";
}

void KeyStore::SetOwner(uint32_t uid, uint32_t gid)
{
    m_hasOwner = true;
    m_ownerUid = uid;
    m_ownerGid = gid;
}

bool KeyStore::MakeStoreFolder(const std::string& path, bool privateOnly) const
{
    // With no other owner the folder is made as our own; otherwise it is made 0700 (less the
    // umask) and handed over with lchown.
    if (!m_hasOwner || m_ownerUid == ::geteuid()) {
        return MakeOwnFolder(path, privateOnly);
    }
    if (::mkdir(path.c_str(), 0700) == 0) {
        if (::lchown(path.c_str(), m_ownerUid, m_ownerGid) != 0) {
            return false;
        }
    } else if (errno != EEXIST) {
        return false;
    }
    // An existing entry, or the one just made, is accepted only when lstat shows a real folder
    // owned by us or by the owner, with no group or other bits when privateOnly. A failure here
    // sets no errno of its own.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_uid == ::geteuid() || st.st_uid == m_ownerUid) && (!privateOnly || (st.st_mode & 077) == 0);
}

std::string KeyStore::KeyFilePath(std::string_view keyPath) const
{
    std::vector<std::string_view> parts;
    if (m_root.empty() || !SplitKeyPath(keyPath, parts)) {
        return std::string();
    }
    std::string path = m_root;
    for (std::string_view part : parts) {
        path += '/';
        path += part;
    }
    return path + std::string(kKeySuffix);
}

bool KeyStore::WriteKey(std::string_view keyPath, const KeyRecord& record) const
{
    return WriteKeyFile(keyPath, record) == 0;
}

int KeyStore::WriteKeyFile(std::string_view keyPath, const KeyRecord& record) const
{
    std::vector<std::string_view> parts;
    if (m_root.empty() || !SplitKeyPath(keyPath, parts)) {
        return EINVAL;
    }
    // Make the root and every folder on the way, each owned by us.
    size_t slash = m_root.find('/', 1);
    // Visits each ancestor of the root: for "/home/u/reg" the prefixes are "/home" and "/home/u".
    // Only those that stat cannot find are made, and stat follows links.
    while (slash != std::string::npos) {
        struct stat st;
        std::string prefix = m_root.substr(0, slash);
        if (::stat(prefix.c_str(), &st) != 0 && !MakeStoreFolder(prefix, false)) {
            return errno != 0 ? errno : EACCES;
        }
        slash = m_root.find('/', slash + 1);
    }
    std::string folder = m_root;
    // Cleared so that a refusal setting no errno, or an EEXIST left by mkdir when a non-folder was
    // already there, is reported as EACCES.
    errno = 0;
    if (!MakeStoreFolder(folder, false)) {
        return errno != 0 && errno != EEXIST ? errno : EACCES;
    }
    // Makes a folder for every part but the last, which names the file: "A\B\C" makes root/A and
    // root/A/B and writes root/A/B/C.key.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        folder += '/';
        folder += parts[i];
        errno = 0;
        if (!MakeStoreFolder(folder, false)) {
            return errno != 0 && errno != EEXIST ? errno : EACCES;
        }
    }
    std::string target = folder + '/' + std::string(parts.back()) + std::string(kKeySuffix);
    const std::vector<uint8_t> bytes = record.Encode();
    ReplaceOptions options;
    options.newFileMode = 0600;
    // The file is given away only when the owner differs from the effective uid, the same test
    // MakeStoreFolder applies.
    options.setOwner = m_hasOwner && m_ownerUid != ::geteuid();
    options.ownerUid = m_ownerUid;
    options.ownerGid = m_ownerGid;
    return ReplaceFile(target, bytes.data(), bytes.size(), options);
}

bool KeyStore::ReadKey(std::string_view keyPath, KeyRecord& record) const
{
    return ReadKeyFile(keyPath, record) == 0;
}

int KeyStore::ReadKeyFile(std::string_view keyPath, KeyRecord& record) const
{
    record = KeyRecord();
    std::string path = KeyFilePath(keyPath);
    if (path.empty()) {
        return EINVAL;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // Any open failure, a refused permission included, is reported as ENOENT.
        return ENOENT;
    }
    std::vector<uint8_t> bytes;
    char buffer[4096];
    // The final short read fails the stream but still reports its bytes through gcount, so they
    // are appended; the loop then ends on the next, empty read.
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > kMaxKeyFileSize) {
            return EFBIG;
        }
    }
    return KeyRecord::Decode(bytes.data(), bytes.size(), record) ? 0 : EBADMSG;
}

bool KeyStore::DeleteKey(std::string_view keyPath) const
{
    std::string path = KeyFilePath(keyPath);
    if (path.empty()) {
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

int KeyStore::CreateKey(std::string_view keyPath, bool& created) const
{
    created = false;
    // An existing key is left untouched: the result is 0 with created false.
    if (KeyExists(keyPath)) {
        return 0;
    }
    const int error = WriteKeyFile(keyPath, KeyRecord());
    created = error == 0;
    return error;
}

bool KeyStore::KeyExists(std::string_view keyPath) const
{
    const std::string path = KeyFilePath(keyPath);
    struct stat st;
    // Uses lstat, so a symbolic link in the key file's place is not taken for a key.
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int KeyStore::SetValue(std::string_view keyPath, std::string_view name, uint32_t type, const void* data,
                       size_t size) const
{
    KeyRecord record;
    // A missing key fails here with ENOENT, so SetValue never creates a key.
    if (const int error = ReadKeyFile(keyPath, record); error != 0) {
        return error;
    }
    record.Set(name, type, data, size);
    return WriteKeyFile(keyPath, record);
}

bool KeyStore::ValueExists(std::string_view keyPath, std::string_view name) const
{
    KeyRecord record;
    return ReadKeyFile(keyPath, record) == 0 && record.Find(name) != nullptr;
}

int KeyStore::DeleteValue(std::string_view keyPath, std::string_view name) const
{
    KeyRecord record;
    if (const int error = ReadKeyFile(keyPath, record); error != 0) {
        return error;
    }
    if (!record.Remove(name)) {
        return ENOENT;
    }
    return WriteKeyFile(keyPath, record);
}

int KeyStore::DeleteKeyWithoutSubKeys(std::string_view keyPath) const
{
    const std::string file = KeyFilePath(keyPath);
    if (file.empty()) {
        return EINVAL;
    }
    if (!KeyExists(keyPath)) {
        return ENOENT;
    }
    // The sub-key folder is the file path without ".key": root/A/B.key gives root/A/B.
    const std::string subKeys = file.substr(0, file.size() - kKeySuffix.size());
    // Any entry blocks the delete, even one that is not a key file.
    if (FolderHasEntries(subKeys)) {
        return ENOTEMPTY;
    }
    ::rmdir(subKeys.c_str());
    if (::unlink(file.c_str()) != 0) {
        return errno;
    }
    // The parent's sub-key folder when this was its last sub-key; never the root itself.
    const std::string parent = file.substr(0, file.rfind('/'));
    // rmdir removes only an empty folder, so a parent that still holds other keys stays; its
    // result is ignored.
    if (parent != m_root) {
        ::rmdir(parent.c_str());
    }
    return 0;
}

std::vector<std::string> KeyStore::ListSubKeys(std::string_view keyPath) const
{
    std::vector<std::string> names;
    const std::string file = KeyFilePath(keyPath);
    if (file.empty()) {
        return names;
    }
    const std::string folderPath = file.substr(0, file.size() - kKeySuffix.size());
    DIR* folder = ::opendir(folderPath.c_str());
    if (folder == nullptr) {
        return names;
    }
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // Only names longer than ".key" that end with it count, so a sub-key folder without its
        // key file is not listed.
        if (name.size() > kKeySuffix.size() && name.ends_with(kKeySuffix)) {
            names.emplace_back(name.substr(0, name.size() - kKeySuffix.size()));
        }
    }
    ::closedir(folder);
    // readdir gives no fixed order, so the names are sorted by byte value.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ZEL::os
