#include "VeskErrorHandler/core/InternalErrors.h"

#include "VeskErrorHandler/core/InternalErrorFilter.h"

#include <filesystem>
#include <mutex>

#include "VeskErrorHandler/core/ErrorHandlerOptions.h"
#include "config/ConfigFile.h"
#include "os/FileLock.h"
#include "os/UserFolders.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

const std::u16string kErrorsSection = u"Errors";

// Read-count-write of the file must not interleave, neither between the threads of one process
// (this lock) nor between the reporters of the patcher, the installer and the game (a lock file
// beside it, "veskerrorhandler.cfg.lock"). The file is replaced atomically.
std::mutex g_threadLock;

// Runs `change` on the loaded file and saves it when `change` says so, all under the locks.
// `mustExist`: a missing file is a failure instead of an empty one.
template <class Change>
bool ChangeUserConfig(bool mustExist, Change change)
{
    const std::u16string path = GetUserConfigPath();
    if (path.empty()) {
        return false;
    }
    const std::filesystem::path filePath(ToUtf8(path));
    std::error_code error;
    if (mustExist && !std::filesystem::exists(filePath, error)) {
        return false;
    }
    std::filesystem::create_directories(filePath.parent_path(), error);
    std::lock_guard<std::mutex> guard(g_threadLock);
    os::FileLock processLock;
    if (processLock.Lock(filePath.string() + ".lock") != 0) {
        return false;
    }
    ConfigFile file;
    if ((mustExist && !std::filesystem::exists(filePath, error)) || !file.Load(path, false) ||
        !file.WasReadCompletely()) {
        return false;
    }
    return !change(file) || file.SaveAs(path);
}

}  // namespace

std::u16string GetUserConfigPath()
{
    const std::string folder = os::GetRoamingAppDataFolder();
    if (folder.empty()) {
        return std::u16string();
    }
    return ToWide(folder + "/VESK/veskerrorhandler.cfg");
}

void ReportInternalError(int code, uint32_t systemError)
{
    if (!InternalErrorFilter::Counts()) {
        return;
    }
    const std::u16string key = FormatTextString(u"{0}_{1}", code, systemError);
    ChangeUserConfig(false, [&](ConfigFile& file) {
        file.SetInt(kErrorsSection, key, file.GetInt(kErrorsSection, key, 0) + 1);
        return true;
    });
}

bool ReadInternalErrorCounts(std::vector<InternalErrorCount>& counts)
{
    return ChangeUserConfig(true, [&](ConfigFile& file) {
        std::vector<std::u16string> keys;
        file.GetKeys(kErrorsSection, keys);
        for (const std::u16string& key : keys) {
            const size_t separator = key.find(u'_');
            InternalErrorCount count;
            count.code = static_cast<int>(ErrorHandlerOptions::ParseUnsigned(key.substr(0, separator)));
            if (separator != std::u16string::npos) {
                count.systemError = ErrorHandlerOptions::ParseUnsigned(key.substr(separator + 1));
            }
            count.count = file.GetInt(kErrorsSection, key, 0);
            counts.push_back(count);
        }
        return false;  // nothing to save
    });
}

bool ClearInternalErrorCounts()
{
    bool removed = false;
    const bool done = ChangeUserConfig(true, [&](ConfigFile& file) {
        std::vector<std::u16string> keys;
        file.GetKeys(kErrorsSection, keys);
        for (const std::u16string& key : keys) {
            removed = file.RemoveKey(kErrorsSection, key) || removed;
        }
        return removed;
    });
    return done;
}

}  // namespace ZEL
