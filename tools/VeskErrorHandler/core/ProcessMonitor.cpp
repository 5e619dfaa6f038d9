#include "VeskErrorHandler/core/ProcessMonitor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "VeskErrorHandler/core/DumpThread.h"
#include "VeskErrorHandler/core/FaultAccess.h"
#include "VeskErrorHandler/core/InternalErrorFilter.h"
#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/TargetModuleList.h"
#include "VeskErrorHandler/core/TargetProperties.h"
#include "config/ConfigFile.h"
#include "os/Event.h"
#include "os/Process.h"
#include "os/ProcessMemory.h"
#include "os/ProcessStatus.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

using Kind = os::DebugEvent::Kind;

bool IsCrashSignal(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE || signal == SIGABRT;
}

// Milliseconds left until `deadline` of the monotonic tick, 0 when it has passed.
int MillisecondsUntil(uint32_t deadline, uint32_t now)
{
    const int32_t left = static_cast<int32_t>(deadline - now);
    return left > 0 ? left : 0;
}

}  // namespace

ProcessMonitor::ProcessMonitor() = default;

ProcessMonitor::~ProcessMonitor()
{
    WaitForDumpThread();
    if (m_attached) {
        Detach();
    }
}

uint32_t ProcessMonitor::Tick()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool ProcessMonitor::Attach(uint32_t processId, const std::u16string& heartbeatEventName,
                            const std::u16string& shutdownEventName, const std::u16string& sectionName,
                            const std::u16string& userConfigName, uint32_t resourceId)
{
    m_processId = processId;
    m_heartbeatName = heartbeatEventName;
    m_sectionName = sectionName;
    m_userConfigName = userConfigName;
    m_resourceId = resourceId;
    if (!shutdownEventName.empty()) {
        m_shutdown.Open(ToUtf8(shutdownEventName));  // a missing event leaves hang detection off
    }
    if (!m_debugger.IsValid()) {
        ReportInternalError(kErrorAttach, static_cast<uint32_t>(m_debugger.LastError()));
        return false;
    }
    if (const int error = AttachAllThreads(); error != 0) {
        if (m_attached) {
            Detach();
        }
        // A target that ended first (gone, or a zombie its parent has not reaped yet) has
        // nothing left to report: no failure of ours.
        m_endedBeforeAttach = !os::IsProcessRunning(processId);
        if (!m_endedBeforeAttach) {
            ReportInternalError(kErrorAttach, static_cast<uint32_t>(error));
        }
        return false;
    }
    m_mainThreadId = processId;
    return RunDebugLoop();
}

int ProcessMonitor::AttachAllThreads()
{
    // Threads may start while the list is walked; a thread started by one already seized is
    // traced with it. So the list is read again until it holds no new thread.
    for (bool added = true; added;) {
        added = false;
        std::vector<uint32_t> threads;
        if (!os::Debugger::ListThreads(m_processId, threads)) {
            return ESRCH;
        }
        for (uint32_t thread : threads) {
            if (m_threads.find(thread) != m_threads.end()) {
                continue;
            }
            if (!m_debugger.Attach(thread)) {
                if (thread == m_processId || m_debugger.LastError() != ESRCH) {
                    return m_debugger.LastError();
                }
                continue;  // the thread ended meanwhile
            }
            m_threads[thread] = ThreadState();
            m_attached = true;
            added = true;
        }
    }
    return m_attached ? 0 : ESRCH;
}

bool ProcessMonitor::RunDebugLoop()
{
    bool alive = true;
    bool quit = false;
    uint32_t nextCheck = Tick() + kCheckIntervalMilliseconds;
    while (!quit && alive && m_reportKind == ReportKind::kNone) {
        os::DebugEvent event;
        const os::Debugger::WaitResult result = m_debugger.Wait(event, MillisecondsUntil(nextCheck, Tick()));
        if (result == os::Debugger::WaitResult::kQuit) {
            break;
        }
        if (result == os::Debugger::WaitResult::kFailed) {
            ReportInternalError(kErrorWaitForEvent, static_cast<uint32_t>(m_debugger.LastError()));
            break;
        }
        if (result == os::Debugger::WaitResult::kEvent && !HandleEvent(event, alive)) {
            ReportInternalError(kErrorContinueEvent, static_cast<uint32_t>(m_debugger.LastError()));
            break;
        }
        // Every stop of the target is an event, so a target that receives signals all the
        // time never lets the wait time out: the checks go by the clock instead.
        if (m_reportKind == ReportKind::kNone && MillisecondsUntil(nextCheck, Tick()) == 0) {
            CheckForHang();
            quit = PumpMessages();
            nextCheck = Tick() + kCheckIntervalMilliseconds;
        }
    }
    if (m_reportKind == ReportKind::kNone) {
        return false;
    }
    SuspendAllThreads();
    FindFaultingModule();
    return true;
}

ProcessMonitor::ReportKind ProcessMonitor::Classify(const os::DebugEvent& event)
{
    if (event.signal == SIGRTMIN + kForcedReportSignalOffset &&
        static_cast<uint32_t>(event.signalValue) == kForcedReportValue) {
        return ReportKind::kForced;
    }
    if (IsCrashSignal(event.signal)) {
        uint64_t caught = 0;
        // Without a handler this delivery ends the process: the last chance to report it.
        if (os::GetCaughtSignals(m_processId, caught) && (caught & (uint64_t{1} << (event.signal - 1))) == 0) {
            return ReportKind::kCrash;
        }
    }
    return ReportKind::kNone;
}

void ProcessMonitor::Store(const os::DebugEvent& event, ReportKind kind)
{
    ThreadState& state = m_threads[event.threadId];
    state.stopped = true;
    state.pendingSignal = kind == ReportKind::kCrash ? event.signal : 0;
    m_stored = StoredEvent();
    m_stored.threadId = event.threadId;
    m_stored.signal = kind == ReportKind::kHang ? 0 : event.signal;
    m_stored.signalCode = event.signalCode;
    m_stored.faultAddress = event.faultAddress;
    m_debugger.GetRegisters(event.threadId, m_stored.registers);
    m_storedContinued = false;
    m_reportKind = kind;
}

bool ProcessMonitor::HandleEvent(const os::DebugEvent& event, bool& alive)
{
    const uint32_t thread = event.threadId;
    bool continued = true;
    switch (event.kind) {
    case Kind::kThreadCreated:
        if (m_threads.find(event.newThreadId) == m_threads.end()) {
            m_threads[event.newThreadId] = ThreadState();
        }
        continued = m_debugger.Continue(thread, 0);
        break;
    case Kind::kStop: {
        ThreadState& state = m_threads[thread];
        const bool requested = state.interruptRequested;
        state.interruptRequested = false;
        if (requested && m_hangBreakPending && thread == m_hangBreakThread) {
            Store(event, ReportKind::kHang);
            return true;
        }
        // A new thread's first stop, or an interruption nobody waits for any more.
        continued = m_debugger.Continue(thread, 0);
        break;
    }
    case Kind::kGroupStop: continued = m_debugger.Listen(thread); break;
    case Kind::kSignal: {
        const ReportKind kind = Classify(event);
        if (kind != ReportKind::kNone) {
            Store(event, kind);
            return true;
        }
        continued = m_debugger.Continue(thread, event.signal);
        break;
    }
    case Kind::kExited:
        m_threads.erase(thread);
        if (thread == m_processId) {
            alive = false;
            m_attached = false;
        }
        return true;
    case Kind::kOther: continued = m_debugger.Continue(thread, 0); break;
    }
    // A thread killed meanwhile cannot be continued; its end is reported next.
    return continued || m_debugger.LastError() == ESRCH;
}

void ProcessMonitor::CheckForHang()
{
    // A signalled shutdown event (the target is ending), or none at all, switches the checks off.
    if (m_hangDetectionTime == 0 || !m_shutdown.IsOpen() ||
        m_shutdown.Wait(0) != os::NamedEvent::WaitResult::kTimeout) {
        return;
    }
    if (!m_heartbeat.IsOpen() && (m_heartbeatName.empty() || !m_heartbeat.Open(ToUtf8(m_heartbeatName)))) {
        return;
    }
    if (m_hangDetectionTime == -1) {
        GetHangDetectionTime();
        return;
    }
    IsHung();
}

int32_t ProcessMonitor::GetHangDetectionTime()
{
    PropertyMap map;
    {
        // The target runs on while it is read: what fails because it ended meanwhile is not the
        // reporter's failure.
        const InternalErrorFilter whileRunning([this] { return os::IsProcessRunning(m_processId); });
        BuildPropertyMap(map, m_processId, m_sectionName, m_resourceId);
    }
    int32_t seconds = map.GetGameConfig().GetInt(u"CrashDump", u"HangDetectionTime", -1);
    if (seconds == -1) {
        seconds = 20;
        const std::u16string path = map.Get(u"SettingsPath") + u"/" + m_userConfigName;
        std::error_code error;
        ConfigFile user;
        if (std::filesystem::is_regular_file(ToUtf8(path), error) && user.Load(path, true)) {
            seconds = user.GetInt(u"Client", u"HangDetectionTime", 20);
        }
    }
    m_hangDetectionTime = seconds;
    m_hangTimer.Start(seconds, Tick());
    return seconds;
}

bool ProcessMonitor::IsHung()
{
    const uint32_t now = Tick();
    const os::NamedEvent::WaitResult heartbeat = m_heartbeat.Wait(0);
    if (heartbeat == os::NamedEvent::WaitResult::kFailed) {
        m_heartbeat.Close();
        m_hangDetectionTime = 0;
        return false;
    }
    if (!m_hangTimer.Check(now, heartbeat == os::NamedEvent::WaitResult::kSignalled)) {
        return false;
    }
    InjectDebugBreak();
    m_hangDetectionTime = 0;  // one hang report per attachment
    return true;
}

bool ProcessMonitor::InjectDebugBreak()
{
    // The main thread is stopped where it hangs; when it is gone, any other thread stands in.
    std::vector<uint32_t> candidates = {m_mainThreadId};
    for (uint32_t thread : GetThreadIds()) {
        if (thread != m_mainThreadId) {
            candidates.push_back(thread);
        }
    }
    for (uint32_t thread : candidates) {
        auto found = m_threads.find(thread);
        if (found == m_threads.end() || found->second.stopped || !m_debugger.Interrupt(thread)) {
            continue;
        }
        found->second.interruptRequested = true;
        m_hangBreakThread = thread;
        m_hangBreakPending = true;
        return true;
    }
    return false;
}

bool ProcessMonitor::PumpMessages()
{
    return m_debugger.IsQuitRequested();
}

std::vector<uint32_t> ProcessMonitor::GetThreadIds() const
{
    std::vector<uint32_t> threads;
    for (const auto& entry : m_threads) {
        threads.push_back(entry.first);
    }
    return threads;
}

bool ProcessMonitor::GetThreadRegisters(uint32_t threadId, os::ThreadRegisters& registers)
{
    return m_debugger.GetRegisters(threadId, registers);
}

void ProcessMonitor::NoteStop(const os::DebugEvent& event)
{
    switch (event.kind) {
    case Kind::kExited:
        m_threads.erase(event.threadId);
        if (event.threadId == m_processId) {
            m_attached = false;
        }
        return;
    case Kind::kThreadCreated:
        // The new thread reports its own first stop.
        if (m_threads.find(event.newThreadId) == m_threads.end()) {
            m_threads[event.newThreadId] = ThreadState();
        }
        break;
    default: break;
    }
    ThreadState& state = m_threads[event.threadId];
    state.stopped = true;
    state.interruptRequested = false;
    state.groupStop = event.kind == Kind::kGroupStop;
    // A signal that arrives now is delivered when the thread goes on, except a forced report,
    // which is never delivered.
    const bool forced = event.signal == SIGRTMIN + kForcedReportSignalOffset &&
                        static_cast<uint32_t>(event.signalValue) == kForcedReportValue;
    state.pendingSignal = event.kind == Kind::kSignal && !forced ? event.signal : 0;
}

bool ProcessMonitor::WaitUntilAllStopped()
{
    const uint32_t deadline = Tick() + kStopTimeoutMilliseconds;
    for (;;) {
        bool allStopped = true;
        for (const auto& entry : m_threads) {
            allStopped = allStopped && entry.second.stopped;
        }
        if (allStopped) {
            return true;
        }
        const int left = MillisecondsUntil(deadline, Tick());
        if (left == 0) {
            return false;
        }
        os::DebugEvent event;
        // A quit request stays recorded for the caller; stopping goes on.
        const os::Debugger::WaitResult result = m_debugger.Wait(event, left, true);
        if (result == os::Debugger::WaitResult::kFailed) {
            return false;
        }
        if (result == os::Debugger::WaitResult::kEvent) {
            NoteStop(event);
        }
    }
}

bool ProcessMonitor::SuspendAllThreads()
{
    for (auto& entry : m_threads) {
        if (!entry.second.stopped && !entry.second.interruptRequested && m_debugger.Interrupt(entry.first)) {
            entry.second.interruptRequested = true;
        }
    }
    if (WaitUntilAllStopped()) {
        return true;
    }
    ResumeAllThreads();
    return false;
}

void ProcessMonitor::ResumeAllThreads()
{
    WaitForDumpThread();
    for (auto& entry : m_threads) {
        ThreadState& state = entry.second;
        if (!state.stopped ||
            (entry.first == m_stored.threadId && m_reportKind != ReportKind::kNone && !m_storedContinued)) {
            continue;
        }
        const bool resumed =
            state.groupStop ? m_debugger.Listen(entry.first) : m_debugger.Continue(entry.first, state.pendingSignal);
        if (resumed) {
            state = ThreadState();
        }
    }
}

bool ProcessMonitor::ContinueStoredEvent()
{
    if (m_reportKind == ReportKind::kNone) {
        return false;
    }
    auto found = m_threads.find(m_stored.threadId);
    if (found != m_threads.end()) {
        found->second.pendingSignal = 0;
    }
    m_storedContinued = true;
    return true;
}

bool ProcessMonitor::Release(uint32_t threadId, const ThreadState& state)
{
    return m_debugger.Detach(threadId, state.groupStop ? 0 : state.pendingSignal);
}

bool ProcessMonitor::Detach()
{
    WaitForDumpThread();
    if (!m_attached) {
        return false;
    }
    // Only a stopped thread can be released: stop the running ones first.
    for (auto& entry : m_threads) {
        if (!entry.second.stopped && !entry.second.interruptRequested && m_debugger.Interrupt(entry.first)) {
            entry.second.interruptRequested = true;
        }
    }
    const bool allStopped = WaitUntilAllStopped();
    bool released = allStopped;
    // A thread released with a fatal signal (the crash being passed on) ends the whole process
    // at once; a sibling still traced then can neither be detached nor reaped by anyone but us,
    // and the process stays a zombie. So the threads that take a signal go last.
    for (const bool withSignal : {false, true}) {
        for (const auto& entry : m_threads) {
            const bool takesSignal = !entry.second.groupStop && entry.second.pendingSignal != 0;
            if (entry.second.stopped && takesSignal == withSignal && !Release(entry.first, entry.second)) {
                released = false;
            }
        }
    }
    m_threads.clear();
    m_attached = false;
    return released;
}

bool ProcessMonitor::TerminateTarget()
{
    WaitForDumpThread();
    if (!m_attached) {
        return false;
    }
    const bool killed = os::Debugger::KillProcess(m_processId);
    // The killed threads report their ends, which releases them.
    const uint32_t deadline = Tick() + kStopTimeoutMilliseconds;
    while (killed && !m_debugger.GetThreads().empty()) {
        const int left = MillisecondsUntil(deadline, Tick());
        os::DebugEvent event;
        if (left == 0 || m_debugger.Wait(event, left, true) == os::Debugger::WaitResult::kFailed) {
            break;
        }
    }
    m_threads.clear();
    m_attached = false;
    return killed;
}

uint32_t ProcessMonitor::SetTargetHardErrorMode(uint32_t)
{
    return 0;
}

os::Handle ProcessMonitor::StartDumpThread(const std::u16string& dumpPath, const PropertyMap& map)
{
    if (m_reportKind == ReportKind::kNone || m_dump) {
        return os::kNullHandle;
    }
    auto job = std::make_unique<DumpJob>();
    job->done.reset(os::CreateEvent());
    if (!job->done) {
        return os::kNullHandle;
    }
    job->processId = m_processId;
    job->timeDateStamp = static_cast<uint32_t>(std::time(nullptr));
    job->path = dumpPath;
    job->map = &map;

    // The registers of every thread, while this thread is the one that may ask for them.
    job->storedThreadError = m_threads.find(m_stored.threadId) == m_threads.end() ? ESRCH : 0;
    std::vector<uint32_t> threads = GetThreadIds();
    std::sort(threads.begin(), threads.end());
    for (uint32_t thread : threads) {
        TargetThreadContext context;
        context.threadId = thread;
        if (m_debugger.GetThreadContext(thread, context.context)) {
            job->threads.push_back(context);
        } else if (thread == m_stored.threadId) {
            // A thread that cannot be asked any more is gone; any other failure is the read's.
            (m_debugger.LastError() == ESRCH ? job->storedThreadError : job->storedContextError) =
                m_debugger.LastError();
        }
    }

    // The event that stopped the target: its signal (the forced report's own code; a hang is
    // the debugger's break, SIGTRAP), the signal's code as flags, and the instruction where it
    // stopped. An access fault adds what the instruction did and the data address it faulted at.
    MinidumpException& exception = job->exception;
    exception.threadId = m_stored.threadId;
    exception.code = m_reportKind == ReportKind::kForced ? kForcedReportValue
                     : m_reportKind == ReportKind::kHang ? static_cast<uint32_t>(SIGTRAP)
                                                         : static_cast<uint32_t>(m_stored.signal);
    exception.flags = m_reportKind == ReportKind::kHang ? 0 : static_cast<uint32_t>(m_stored.signalCode);
    exception.address = m_stored.registers.instructionPointer;
    // Only the kernel's own fault signals carry an address (not one sent by kill or raise).
    const bool accessFault = m_reportKind == ReportKind::kCrash &&
                             (m_stored.signal == SIGSEGV || m_stored.signal == SIGBUS) && m_stored.signalCode > 0;
    for (const TargetThreadContext& thread : job->threads) {
        if (accessFault && thread.threadId == m_stored.threadId) {
            exception.parameters = AccessFaultParameters(thread.context);
        }
    }

    try {
        m_dumpThread = std::thread(DumpThreadProc, std::ref(*job));
    } catch (const std::system_error&) {
        return os::kNullHandle;
    }
    m_dump = std::move(job);
    return m_dump->done.get();
}

void ProcessMonitor::WaitForDumpThread()
{
    if (m_dumpThread.joinable()) {
        m_dumpThread.join();
    }
}

uint32_t ProcessMonitor::GetDumpError() const
{
    return m_dump ? m_dump->error : 0;
}

uint32_t ProcessMonitor::GetDumpSystemError() const
{
    return m_dump ? m_dump->systemError : 0;
}

uint32_t ProcessMonitor::GetStackTraceHash() const
{
    return m_dump ? m_dump->stackTraceHash : 0;
}

const std::vector<DumpModule>& ProcessMonitor::GetDumpModules() const
{
    static const std::vector<DumpModule> kNone;
    return m_dump ? m_dump->modules : kNone;
}

const StackTraceTexts& ProcessMonitor::GetStackTraceTexts() const
{
    static const StackTraceTexts kNone;
    return m_dump ? m_dump->texts : kNone;
}

std::vector<uint64_t> ProcessMonitor::AccessFaultParameters(const os::ThreadContext& context) const
{
    // A general protection fault (an address the processor cannot form) names no address; the
    // dumps of such access violations hold all ones there.
    const bool addressKnown = m_stored.signalCode != SI_KERNEL;
    const uint64_t address = addressKnown ? m_stored.faultAddress : UINT64_MAX;
    uint8_t code[kLongestInstruction] = {};
    const size_t read = os::ReadProcessMemory(m_processId, context.rip, code, sizeof(code));
    const FaultAccessKind kind =
        ClassifyFaultAccess(code, read, context, addressKnown ? std::optional<uint64_t>(address) : std::nullopt);
    return {static_cast<uint64_t>(kind), address};
}

void ProcessMonitor::FindFaultingModule()
{
    std::vector<TargetModule> modules;
    if (!TargetModuleList::ListMappedModules(m_processId, modules)) {
        return;
    }
    const uint64_t address = m_stored.registers.instructionPointer;
    for (const TargetModule& module : modules) {
        if (address >= module.base && address - module.base < module.size) {
            m_faultingModule = ToWide(module.path);
            return;
        }
    }
}

}  // namespace ZEL
