#pragma once
// The window process's logger: time-stamped lines "<time stamp> <prefix><text>\r\n" in the
// installer's log file. Lines from several threads never interleave.
#include <cstdint>
#include <string>

#include "VeskInstaller/engine/CriticalSection.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class VeskInstallFileLogger : public VeskInstallErrorLogger {
public:
    // The longest line, terminator included: a longer one keeps its start, says that it was
    // cut and ends with its line end, 4095 characters in all.
    static constexpr size_t kLineCapacity = 4096;

    VeskInstallFileLogger() = default;
    ~VeskInstallFileLogger() override;

    // Creates the file, or empties an existing one; other readers (the log sender) may open it
    // while it is written. A symbolic link at the path is refused. False (the logger stays
    // closed, every line is dropped) when the file cannot be created.
    bool Open(const std::u16string& path);
    void Close();
    // Puts what was written on the disk (before the log is uploaded).
    void Flush();
    bool IsOpen() const { return static_cast<bool>(m_file); }
    const std::u16string& GetPath() const { return m_path; }

    // "ERR (#5131:5): " and its kinds: for ERR and CRI once a location is stored, the location
    // with the code in decimal (1-9999), as eight upper-case hexadecimal digits (any other code
    // but 0) or without a code (0); otherwise nothing for INF and "<level name>: " for the rest.
    static std::string FormatPrefix(int32_t level, int32_t location, int32_t code);

    void Write(int32_t level, const char* text) override;

private:
    std::u16string m_path;
    os::OwnedHandle m_file;
    CriticalSection m_lock;
};

}  // namespace ZEL
