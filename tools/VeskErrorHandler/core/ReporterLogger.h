#pragma once
// The reporter's log: one line per message, "veskerrorhandler <pid> <level> <text>".
//
// Every line goes into the reporter's log file, "veskerrorhandler.log" beside its per-user
// settings file (the "VESK" folder of the user's application data), after a time stamp; the
// reporters of the launcher, its worker, the installer and the game append to it side by side.
// Lines of level INF and above also go to standard error, so that a host that keeps its
// standard error keeps the reporter's decisions with its own output; debug lines (the routine
// attach and end of every host, the stack texts) stay in the reporter's log.
//
// The file is opened with the first line (a reporter with nothing to do writes nothing); a log
// grown past kRotateBytes is moved to "veskerrorhandler.log.1" (replacing the one before) then.
#include <cstdint>
#include <mutex>
#include <string>

#include "config/log/LoggerNames.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class ReporterLogger : public Logger {
public:
    static constexpr uint64_t kRotateBytes = 1024 * 1024;

    // The log file beside the per-user settings file; no file when that folder is unknown.
    ReporterLogger();
    // The log file at `path` (tests); an empty path: standard error only.
    explicit ReporterLogger(const std::string& path);

    void Write(int32_t level, const char* text) override;

    // Where the log file of the user's reporters lies (empty when the folder is unknown).
    static std::string DefaultLogPath();

private:
    void Open();

    std::string m_path;
    std::once_flag m_opened;
    os::OwnedHandle m_file;
};

}  // namespace ZEL
