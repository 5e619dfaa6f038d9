/*
 * Records what an installation created and moves replaced files aside under unique hidden names.
 * Created paths are kept both in order, for playback, and in a set, so that MoveAside can skip
 * files this installation wrote. The methods here that change them or the replaced files hold
 * m_lock.
 */
#include "VeskInstaller/engine/RollbackLog.h"

#include <algorithm>
#include <cerrno>

#include "VeskInstaller/engine/ScopedLock.h"
#include "config/log/LoggerNames.h"
#include "os/File.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/StopPoint.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// How many names MoveAside tries before it gives up.
constexpr int kAsideAttempts = 1000;
constexpr char16_t kAsideSuffix[] = u".vesk-replaced-";

}  // namespace

void VeskInstallTask::RollbackLog::AddCreatedFile(const std::u16string& path)
{
    {
        ScopedLock lock(&m_lock);
        m_createdPaths.push_back(path);
        m_createdFiles.insert(path);
    }
    // The stop point is reached after the lock is released.
    os::StopPoint("installer-file-created");
}

int VeskInstallTask::RollbackLog::MoveAside(const std::u16string& path)
{
    ScopedLock lock(&m_lock);
    // A file already recorded as created is overwritten in place, with nothing recorded.
    if (m_createdFiles.count(path) != 0) {
        return 0;
    }
    // Splits on "/" only; a path without one gives an empty folder part.
    const size_t slash = path.rfind(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::string from = ToUtf8(path);
    bool shortName = false;
    // E.g. "dir/a.txt" tries "dir/.a.txt.vesk-replaced-0", then "-1" and onward while the name
    // exists.
    for (int attempt = 0; attempt < kAsideAttempts; ++attempt) {
        // Hidden, beside the file (a rename never crosses file systems); a name too long for the
        // file system drops the original name.
        const std::u16string suffix = kAsideSuffix + ToWide(std::to_string(attempt));
        const std::u16string aside = folder + (shortName ? suffix : u"." + name + suffix);
        const int error = os::RenameNoReplace(from.c_str(), ToUtf8(aside).c_str());
        if (error == 0) {
            m_replacedFiles.push_back(ReplacedFile{path, aside});
            os::StopPoint("installer-file-moved-aside");
            return 0;
        }
        if (error == ENAMETOOLONG && !shortName) {
            shortName = true;
            // The same number is tried again with the short name; this happens once, as shortName
            // stays set.
            --attempt;
            continue;
        }
        // Any error but an existing name ends the tries, leaving the file in place.
        if (error != EEXIST) {
            return error;
        }
    }
    // All kAsideAttempts names were taken.
    return EEXIST;
}

bool VeskInstallTask::RollbackLog::ReadAsideName(const std::u16string& aside, std::u16string& name, uint32_t& number)
{
    const std::u16string suffix = kAsideSuffix;
    const size_t at = aside.rfind(suffix);
    if (aside.empty() || aside[0] != u'.' || at == std::u16string::npos) {
        return false;
    }
    const std::u16string digits = aside.substr(at + suffix.size());
    // At most four digits, which covers every number MoveAside uses and keeps stoul in range.
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
        return false;
    }
    number = static_cast<uint32_t>(std::stoul(ToUtf8(digits)));
    // The short form: the suffix's own leading "." is the name's first character.
    if (at == 0) {
        name.clear();
        return true;
    }
    // "." + name + suffix: the name has at least one character.
    if (at < 2) {
        return false;
    }
    // E.g. ".a.txt.vesk-replaced-12" gives name "a.txt" and number 12.
    name = aside.substr(1, at - 1);
    return true;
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
    // Failed deletes leave the list too, so they are not tried again.
    m_replacedFiles.clear();
}

}  // namespace ZEL
