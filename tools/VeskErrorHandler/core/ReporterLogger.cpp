/*
 * Writes log lines, each prefixed with the process id and level name. A line goes to the log file
 * with a time stamp, and from the info level up also to debug output; the file is opened at most
 * once, on the first Write.
 */
#include "VeskErrorHandler/core/ReporterLogger.h"

#include <filesystem>
#include <system_error>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "os/DebugOutput.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/Process.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {

ReporterLogger::ReporterLogger() : ReporterLogger(DefaultLogPath())
{
}

ReporterLogger::ReporterLogger(const std::string& path) : m_path(path)
{
}

void ReporterLogger::Open()
{
    // An empty path leaves m_file null, so Write only sends lines to debug output.
    if (m_path.empty()) {
        return;
    }
    std::error_code failure;
    // Errors go into `failure` rather than being thrown. A missing log file makes file_size fail,
    // which skips the rotation.
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), failure);
    const auto size = std::filesystem::file_size(m_path, failure);
    if (!failure && size > kRotateBytes) {
        // Another reporter may move it at the same moment: one of the two renames wins.
        (void)os::RenameReplacing(m_path.c_str(), (m_path + ".1").c_str());
    }
    m_file.reset(os::OpenFileForAppending(m_path.c_str()));
}

std::string ReporterLogger::DefaultLogPath()
{
    const std::string settings = ToUtf8(GetUserConfigPath());
    if (settings.empty()) {
        return std::string();
    }
    // The log lies in the folder of the settings file, e.g. settings "/a/b/user.cfg" give
    // "/a/b/veskerrorhandler.log".
    return (std::filesystem::path(settings).parent_path() / "veskerrorhandler.log").string();
}

void ReporterLogger::Write(int32_t level, const char* text)
{
    std::string line = FormatTextString("veskerrorhandler {0} {1} ", os::GetCurrentProcessId(), GetLogLevelName(level));
    line += text;
    line += '\n';
    // call_once makes concurrent first Writes open the file exactly once; the others wait until it
    // is open.
    std::call_once(m_opened, [this] { Open(); });
    if (m_file) {
        char stamp[37];
        FormatLogTimestamp(stamp, sizeof stamp);
        // One write a line: lines of reporters writing side by side do not interleave.
        const std::string logged = std::string(stamp) + " " + line;
        (void)os::WriteToFile(m_file.get(), logged.data(), logged.size());
    }
    if (level >= LogLevelInfo) {
        os::WriteDebugOutput(line);
    }
}

}  // namespace ZEL
