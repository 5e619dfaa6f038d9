#include "ipc/CrashHandlerDebugSection.h"

#include <atomic>
#include <string>
#include <vector>

#include "ipc/DebugSection.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"
#include "text/CommandLine.h"
#include "text/ProgramOptions.h"
#include "text/StringUtils.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_LEAK_CHECKED_BUILD 1
#endif
#endif

namespace ZEL {
namespace {

#ifdef ZEL_LEAK_CHECKED_BUILD
constexpr bool kLeakCheckedBuild = true;
#else
constexpr bool kLeakCheckedBuild = false;
#endif
// How long the exit waits for the reporter to let go: it stops every thread to release it.
constexpr float kReporterReleaseSeconds = 30.0f;

std::atomic<CrashHandlerDebugSection*> g_instance{nullptr};

// The section outlives the client object on purpose: threads may still write values while
// the process ends, so the view is never unmapped (only its name is removed).
DebugSection* g_section = nullptr;

// The command line as one text, arguments joined by blanks and quoted where needed, so that
// the reporter splits it into the same arguments.
std::string JoinedCommandLine()
{
    std::vector<std::u16string> arguments;
    for (const std::string& argument : os::GetOwnCommandLine()) {
        arguments.push_back(ToWide(argument));
    }
    return ToUtf8(JoinCommandLine(arguments));
}

}  // namespace

const CrashClientSettings kPatcherCrashClient = {
    u"VeskPatch", u"VESK - Patcher", u"veskpatch.cfg", "veskpatcherrorhandler.exe", nullptr,
};

CrashHandlerDebugSection::CrashHandlerDebugSection(const CrashClientSettings& settings) : m_settings(settings)
{
    g_instance.store(this);
    const uint32_t pid = os::GetCurrentProcessId();
    DebugSectionFormat::SectionName(pid, m_name);
    const std::string commandLine = JoinedCommandLine();
    if (m_settings.suppressingText != nullptr && commandLine.find(m_settings.suppressingText) != std::string::npos) {
        return;
    }
    // A program asked for its usage prints it and ends: it needs neither section nor reporter.
    if (ProgramOptions::AsksForUsage(os::GetOwnCommandLine())) {
        return;
    }
    // Sections of clients that were killed before they could remove the name: the reporter
    // opens a section by its name only, so the name must stay; it goes once its process has.
    (void)os::RemoveNamedSharedMemoryOfEndedProcesses(DebugSectionFormat::kNamePrefix);
    if (g_section == nullptr) {
        g_section = new DebugSection();
    }
    if (!g_section->Create(m_name, DebugSectionFormat::kDefaultSize)) {
        return;
    }
    m_section = g_section;
    WriteApplicationValues(commandLine);
    // The patcher's reporter would not be started under Wine; on Linux that case does not
    // arise, so no program tests for it.
    StartErrorHandler();
}

CrashHandlerDebugSection::~CrashHandlerDebugSection()
{
    ReleaseReporter();
    CrashHandlerDebugSection* self = this;
    g_instance.compare_exchange_strong(self, nullptr);
    if (m_section != nullptr) {
        m_section->RemoveName();
    }
}

CrashHandlerDebugSection* CrashHandlerDebugSection::GetInstance()
{
    return g_instance.load();
}

void CrashHandlerDebugSection::SetValue(const char16_t* key, const char16_t* value)
{
    if (m_section != nullptr) {
        m_section->SetValue(key, value);
    }
}

void CrashHandlerDebugSection::WriteApplicationValues(const std::string& commandLine)
{
    SetValue(u"CommandLine", ToWide(commandLine).c_str());
    SetValue(u"BuildType", u"Release");
    SetValue(u"Channel", u"Channel_1");
    SetValue(u"Channel", u"Channel_1");
    SetValue(u"ApplicationName", m_settings.applicationName);
    SetValue(u"ApplicationDisplayName", m_settings.applicationDisplayName);
    SetValue(u"ConfigFile", m_settings.configFile);
}

void CrashHandlerDebugSection::StartErrorHandler()
{
    std::string program = os::GetOwnExecutablePath();
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    program.resize(slash + 1);
    program += m_settings.reporterName;
    const std::vector<std::string> arguments = {
        program, "-attach", "-pid", std::to_string(os::GetCurrentProcessId()), "-section", m_name,
    };
    uint32_t reporter = 0;
    // The reporter has no console: its log lines go where ours are kept (a log file, a pipe),
    // never onto the player's terminal.
    if (os::StartProcessWithoutConsole(program, arguments, reporter)) {
        // The reporter attaches to us as a debugger, which Yama allows only when we say so.
        os::AllowTracer(reporter);
        m_reporterStarted = true;
        if (kLeakCheckedBuild) {
            m_reporter.reset(os::OpenProcess(reporter));  // our child: its id cannot be taken yet
        }
    }
}

void CrashHandlerDebugSection::ReleaseReporter()
{
    if (!m_reporter) {
        return;
    }
    // Whether it traces us already or is still attaching, the reporter ends its monitoring
    // without a report and releases us; one that has ended already is only reaped.
    const os::Handle reporter = m_reporter.get();
    if (os::AskProcessToEnd(reporter)) {
        os::WaitForAny(&reporter, 1, kReporterReleaseSeconds);
    }
    int code = 0;
    os::GetProcessExitCode(reporter, code);
    m_reporter.reset();
}

void SetDebugSectionValue(const char16_t* key, const char16_t* value)
{
    if (CrashHandlerDebugSection* instance = CrashHandlerDebugSection::GetInstance()) {
        instance->SetValue(key, value);
    }
}

}  // namespace ZEL
