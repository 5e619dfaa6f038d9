/*
 * Writes time-stamped log lines to one file, each under m_lock, with an error prefix built from
 * the last stored error.
 */
#include "VeskInstaller/engine/VeskInstallFileLogger.h"

#include "VeskInstaller/engine/ScopedLock.h"
#include "os/FileSystem.h"
#include "text/CutText.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {

VeskInstallFileLogger::~VeskInstallFileLogger()
{
    Close();
}

bool VeskInstallFileLogger::Open(const std::u16string& path)
{
    ScopedLock lock(&m_lock);
    // Any previous file is closed first; on failure m_path keeps the previous path.
    Close();
    m_file.reset(os::CreateFileForWriting(ToUtf8(path).c_str()));
    if (!m_file) {
        return false;
    }
    m_path = path;
    return true;
}

void VeskInstallFileLogger::Close()
{
    ScopedLock lock(&m_lock);
    m_file.reset();
}

void VeskInstallFileLogger::Flush()
{
    ScopedLock lock(&m_lock);
    if (m_file) {
        os::SyncFile(m_file.get());
    }
}

std::string VeskInstallFileLogger::FormatPrefix(int32_t level, int32_t location, int32_t code)
{
    const char* name = GetLogLevelName(level);
    // E.g. ERR with location 5131 and code 5 gives "ERR (#5131:5): "; code -1 gives
    // "(#5131:FFFFFFFF)".
    if (level >= LogLevelError && location != 0) {
        if (code == 0) {
            return FormatTextString("{0} (#{1}): ", name, location);
        }
        if (code >= 1 && code <= 9999) {
            return FormatTextString("{0} (#{1}:{2}): ", name, location, code);
        }
        return FormatTextString("{0} (#{1}:{2:X8}): ", name, location, static_cast<uint32_t>(code));
    }
    if (level == LogLevelInfo) {
        return std::string();
    }
    return FormatTextString("{0}: ", name);
}

void VeskInstallFileLogger::Write(int32_t level, const char* text)
{
    ScopedLock lock(&m_lock);
    // Lines written while no file is open are dropped.
    if (!m_file) {
        return;
    }
    char timestamp[37];
    FormatLogTimestamp(timestamp, sizeof timestamp);
    // The prefix uses whatever error is stored when the line is written, so later ERR lines repeat
    // it until another is stored.
    const std::string prefix = FormatPrefix(level, GetErrorLocation(), GetErrorCode());
    // The line end goes after the text is cut, so that a cut line says so and still ends.
    char line[kLineCapacity];
    // Two bytes are held back for CR and LF.
    size_t length = FormatTextCut(line, sizeof line - 2, "{0} {1}{2}", timestamp, prefix.c_str(), text);
    line[length++] = '\r';
    line[length++] = '\n';
    // A failed write loses the line; there is nowhere else to report it.
    os::WriteToFile(m_file.get(), line, length);
}

}  // namespace ZEL
