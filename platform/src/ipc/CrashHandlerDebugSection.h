#pragma once
// The crash-handler client: the process's crash-annotation section and the crash reporter
// attached to it.
//
// A program opts in by constructing the one instance before any other global object: the
// patcher links the object library zel_crashclient, the installer its own one-line client
// with its CrashClientSettings. The constructor creates the section
// "Vesk.CrashHandler.DebugSection-<pid>" (first removing the sections of this user whose
// process has ended: clients killed before they could remove theirs), writes the program's values ("CommandLine",
// "BuildType", "Channel", "ApplicationName", "ApplicationDisplayName", "ConfigFile") and starts
// the program's reporter from the executable's folder as
//   <reporter file> -attach -pid <pid> -section <section name>
// (the file keeps the name the installed suite gives it, extension included), without a
// console: its standard streams are ours unless they are a terminal (os::StartProcessWithoutConsole).
// A program whose first argument is "--help" (it only prints its usage) gets neither.
// Every failure is silent: the program then runs without annotations or without a reporter.
//
// In a build with the leak checker (AddressSanitizer), which must trace the ending process
// itself and cannot while the reporter does, the instance asks its reporter to end at process
// exit (SIGTERM: the reporter lets the process go without a report) and waits for it, so that
// the leak check runs; a crash later in the exit goes unreported there.
#include <cstdint>
#include <string>

#include "ipc/DebugSectionFormat.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class DebugSection;

// What one program writes into its section and which reporter it starts.
struct CrashClientSettings {
    const char16_t* applicationName;
    const char16_t* applicationDisplayName;
    const char16_t* configFile;
    // File name of the reporter, looked up in the executable's folder.
    const char* reporterName;
    // When this text occurs anywhere in the command line (case-sensitive, inside longer
    // words too), the program runs without section and reporter; nullptr: no such text.
    const char* suppressingText;
};

// The patcher's values.
extern const CrashClientSettings kPatcherCrashClient;

class CrashHandlerDebugSection {
public:
    explicit CrashHandlerDebugSection(const CrashClientSettings& settings);
    CrashHandlerDebugSection(const CrashHandlerDebugSection&) = delete;
    CrashHandlerDebugSection& operator=(const CrashHandlerDebugSection&) = delete;
    // At process exit: stops being the process-wide instance and removes the section's name
    // (with the leak checker, ends the reporter first). The section itself stays mapped until
    // the process ends.
    ~CrashHandlerDebugSection();

    // The process-wide instance, or nullptr.
    static CrashHandlerDebugSection* GetInstance();

    void SetValue(const char16_t* key, const char16_t* value);

    const char* GetSectionName() const { return m_name; }
    bool IsReporterStarted() const { return m_reporterStarted; }

private:
    void WriteApplicationValues(const std::string& commandLine);
    void StartErrorHandler();
    void ReleaseReporter();

    const CrashClientSettings& m_settings;
    DebugSection* m_section = nullptr;
    char m_name[DebugSectionFormat::kNameCapacity] = {};
    bool m_reporterStarted = false;
    // The started reporter, kept only in builds with the leak checker.
    os::OwnedHandle m_reporter;
};

// Stores a value in the process's crash-annotation section when the program has one.
void SetDebugSectionValue(const char16_t* key, const char16_t* value);

}  // namespace ZEL
