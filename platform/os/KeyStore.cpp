#include "os/KeyStore.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZEL::os {
namespace {

constexpr size_t kMaxKeyFileSize = 1 << 20;

// Makes the folder (mode 0700) when it is missing and checks that it is a real folder (not a
// link) owned by this user.
bool MakeOwnFolder(const std::string& path, bool privateOnly)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    return !privateOnly || (st.st_mode & 077) == 0;
}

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
    if (!MakeOwnFolder(fallback, true)) {
        return KeyStore(std::string());
    }
    return KeyStore(fallback + "/registry");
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
    return path + ".key";
}

bool KeyStore::WriteKey(std::string_view keyPath, const KeyRecord& record) const
{
    std::vector<std::string_view> parts;
    if (m_root.empty() || !SplitKeyPath(keyPath, parts)) {
        return false;
    }
    // Make the root and every folder on the way, each owned by us.
    size_t slash = m_root.find('/', 1);
    while (slash != std::string::npos) {
        struct stat st;
        std::string prefix = m_root.substr(0, slash);
        if (::stat(prefix.c_str(), &st) != 0 && !MakeOwnFolder(prefix, false)) {
            return false;
        }
        slash = m_root.find('/', slash + 1);
    }
    std::string folder = m_root;
    if (!MakeOwnFolder(folder, false)) {
        return false;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        folder += '/';
        folder += parts[i];
        if (!MakeOwnFolder(folder, false)) {
            return false;
        }
    }
    std::string target = folder + '/' + std::string(parts.back()) + ".key";
    std::string temp = target + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> bytes = record.Encode();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<size_t>(written);
    }
    bool ok = done == bytes.size();
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool KeyStore::ReadKey(std::string_view keyPath, KeyRecord& record) const
{
    record = KeyRecord();
    std::string path = KeyFilePath(keyPath);
    if (path.empty()) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::vector<uint8_t> bytes;
    char buffer[4096];
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > kMaxKeyFileSize) {
            return false;
        }
    }
    return KeyRecord::Decode(bytes.data(), bytes.size(), record);
}

bool KeyStore::DeleteKey(std::string_view keyPath) const
{
    std::string path = KeyFilePath(keyPath);
    if (path.empty()) {
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace ZEL::os
