#include "config/AtomicSave.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "os/FileSystem.h"

namespace fs = std::filesystem;

namespace ZEL::cfg {
namespace {

// Creates a new file (never an existing one) with a random name beside the target.
std::FILE* CreateTemporary(const fs::path& target, std::string& name)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
        name = target.string() + suffix;
        if (std::FILE* file = std::fopen(name.c_str(), "wbx"))
            return file;
    }
    return nullptr;
}

}  // namespace

bool SaveFileAtomically(const std::string& path, const std::string& bytes)
{
    fs::path target(path);
    // A symbolic link is written through, as opening it for writing would: the file it leads
    // to is replaced and the link stays.
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(target, linkError))) {
        fs::path resolved = fs::weakly_canonical(target, linkError);
        if (linkError)
            return false;
        target = resolved;
    }
    std::string temporary;
    std::FILE* file = CreateTemporary(target, temporary);
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    // The bytes must be on the disk before the rename makes them the file: otherwise a crash
    // soon after saving can leave an empty file in place of the old one.
    ok = ok && ZEL::os::SyncFile(fileno(file));
    ok = std::fclose(file) == 0 && ok;

    std::error_code error;
    if (ok) {
        // A replaced file keeps its permissions; a new one gets rw-r--r--.
        fs::file_status status = fs::status(target, error);
        fs::perms perms = !error && fs::exists(status) ? status.permissions()
                                                       : fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read;
        error.clear();
        fs::permissions(temporary, perms, error);
        ok = !error;
    }
    if (ok) {
        fs::rename(temporary, target, error);
        ok = !error;
    }
    if (!ok) {
        fs::remove(temporary, error);
        return false;
    }
    // Makes the renamed entry itself durable; the new contents are in place either way.
    fs::path folder = target.parent_path();
    ZEL::os::SyncPath(folder.empty() ? "." : folder.c_str());
    return true;
}

}  // namespace ZEL::cfg
