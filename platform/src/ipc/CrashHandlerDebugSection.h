#pragma once
// The crash-handler client: the process's crash-annotation section and the crash reporter
// attached to it.
//
// A program opts in by linking the object library zel_crashclient, which constructs the one
// instance before any other global object of the program. The constructor creates the section
// "Vesk.CrashHandler.DebugSection-<pid>", writes the program's values ("CommandLine",
// "BuildType", "Channel", "ApplicationName", "ApplicationDisplayName", "ConfigFile") and starts
// the reporter "veskpatcherrorhandler.exe" from the executable's folder as
//   veskpatcherrorhandler.exe -attach -pid <pid> -section <section name>
// (the file keeps the name the installed suite gives it, extension included).
// Every failure is silent: the program then runs without annotations or without a reporter.
#include <cstdint>

#include "ipc/DebugSectionFormat.h"

namespace ZEL {

class DebugSection;

class CrashHandlerDebugSection {
public:
    static constexpr const char* kReporterName = "veskpatcherrorhandler.exe";

    CrashHandlerDebugSection();
    CrashHandlerDebugSection(const CrashHandlerDebugSection&) = delete;
    CrashHandlerDebugSection& operator=(const CrashHandlerDebugSection&) = delete;
    // At process exit: stops being the process-wide instance and removes the section's name.
    // The section itself stays mapped until the process ends.
    ~CrashHandlerDebugSection();

    // The process-wide instance, or nullptr.
    static CrashHandlerDebugSection* GetInstance();

    void SetValue(const char16_t* key, const char16_t* value);

    const char* GetSectionName() const { return m_name; }
    bool IsReporterStarted() const { return m_reporterStarted; }

private:
    void WriteApplicationValues();
    void StartErrorHandler();

    DebugSection* m_section = nullptr;
    char m_name[DebugSectionFormat::kNameCapacity] = {};
    bool m_reporterStarted = false;
};

// Stores a value in the process's crash-annotation section when the program has one.
void SetDebugSectionValue(const char16_t* key, const char16_t* value);

}  // namespace ZEL
