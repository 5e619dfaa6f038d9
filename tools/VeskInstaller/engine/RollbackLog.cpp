#include "VeskInstaller/engine/RollbackLog.h"

#include <cerrno>

#include "VeskInstaller/engine/ScopedLock.h"
#include "config/LoggerNames.h"
#include "os/File.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// How many names MoveAside tries before it gives up.
constexpr int kAsideAttempts = 1000;

}  // namespace

void VeskInstallTask::RollbackLog::AddCreatedFile(const std::u16string& path)
{
    ScopedLock lock(&m_lock);
    m_createdPaths.push_back(path);
    m_createdFiles.insert(path);
}

int VeskInstallTask::RollbackLog::MoveAside(const std::u16string& path)
{
    ScopedLock lock(&m_lock);
    if (m_createdFiles.count(path) != 0) {
        return 0;
    }
    const size_t slash = path.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::string from = ToUtf8(path);
    bool shortName = false;
    for (int attempt = 0; attempt < kAsideAttempts; ++attempt) {
        // Hidden, beside the file (a rename never crosses file systems); a name too long for the
        // file system drops the original name.
        const std::u16string suffix = u".vesk-replaced-" + ToWide(std::to_string(attempt));
        const std::u16string aside = folder + (shortName ? suffix : u"." + name + suffix);
        const int error = os::RenameNoReplace(from.c_str(), ToUtf8(aside).c_str());
        if (error == 0) {
            m_replacedFiles.push_back(ReplacedFile{path, aside});
            return 0;
        }
        if (error == ENAMETOOLONG && !shortName) {
            shortName = true;
            --attempt;
            continue;
        }
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

void VeskInstallTask::RollbackLog::DropReplacedFiles()
{
    ScopedLock lock(&m_lock);
    for (const ReplacedFile& file : m_replacedFiles) {
        int error = 0;
        if (!os::DeleteFile(ToUtf8(file.aside).c_str(), &error)) {
            LogFormat(LogLevelWarning, "Couldn't delete the replaced file {0}. unlink returned {1}.", file.aside,
                      error);
        }
    }
    m_replacedFiles.clear();
}

}  // namespace ZEL
