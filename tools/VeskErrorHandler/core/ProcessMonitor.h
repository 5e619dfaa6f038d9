#pragma once
// Follows one target process as its debugger and decides when a report is due:
//   - a crash: SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT about to be delivered while the target
//     has no handler for it (a handler that resets itself and raises the signal again leads to
//     a second delivery, which then counts); with a handler the signal is passed on;
//   - a forced report: the target queued SIGRTMIN+5 with the value 0xC0DED1A5 to itself; that
//     signal is never delivered, the target goes on after the report;
//   - a hang: the target's heartbeat event stayed silent for the hang detection time; the
//     monitor then stops the target's main thread (an interruption, nothing is run in the
//     target) and reports it there.
// When a report is due every thread of the target is stopped and the monitor hands over to the
// report flow, which ends the attachment through ContinueStoredEvent, Detach or
// TerminateTarget. Whatever happens, the monitor never ends its target by itself: a monitor
// destroyed while attached releases the target.
//
// SIGTERM and SIGINT sent to the reporter (the session ending, the user quitting) end the
// monitoring without a report. The reporter blocks them, with SIGCHLD, at its start
// (os::Debugger::BlockEventSignals).
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VeskErrorHandler/core/HangTimer.h"
#include "VeskErrorHandler/stackwalk/DumpModule.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "os/Debugger.h"
#include "os/Handle.h"
#include "os/NamedEvent.h"
#include "zelstl/unordered_container.h"

namespace ZEL {

class PropertyMap;
struct DumpJob;

class ProcessMonitor {
public:
    enum class ReportKind { kNone, kCrash, kForced, kHang };

    // The event that made the report due; the stopped thread stays where it was.
    struct StoredEvent {
        uint32_t threadId = 0;
        int signal = 0;      // the signal held back; 0 for a hang
        int signalCode = 0;  // its si_code
        uint64_t faultAddress = 0;
        os::ThreadRegisters registers;  // of the thread; instructionPointer is the exception address
    };

    static constexpr int kForcedReportSignalOffset = 5;  // SIGRTMIN + 5
    static constexpr uint32_t kForcedReportValue = 0xC0DED1A5;
    static constexpr int kCheckIntervalMilliseconds = 500;
    // How long stopping or ending the target's threads may take before the monitor gives up.
    static constexpr int kStopTimeoutMilliseconds = 10000;

    ProcessMonitor();
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;
    // Waits for a dump that is being written, then releases a target that is still attached;
    // never ends it.
    ~ProcessMonitor();

    // Attaches to every thread of the process and runs the debug loop; true when a report is
    // due. A failure to attach is internal error 1001 and gives false, unless the process had
    // ended already (EndedBeforeAttach).
    bool Attach(uint32_t processId, const std::u16string& heartbeatEventName, const std::u16string& shutdownEventName,
                const std::u16string& sectionName, const std::u16string& userConfigName, uint32_t resourceId);
    // Follows the target until a report is due (true) or the target ended, the reporter was
    // told to quit, or waiting (1003) or continuing (1004) failed (false). Hang checks run
    // every 500 ms however many events arrive.
    bool RunDebugLoop();

    // Hang detection. GetHangDetectionTime reads [CrashDump] HangDetectionTime of the game
    // configuration, else [Client] HangDetectionTime of the user configuration in the settings
    // folder, else 20 (seconds; 0 switches detection off) and starts the count. IsHung checks
    // the heartbeat once; a hang injects the break and switches detection off.
    int32_t GetHangDetectionTime();
    bool IsHung();
    bool InjectDebugBreak();
    // True when the reporter was told to quit.
    bool PumpMessages();

    // After Attach gave false: the target had ended before it could be attached to.
    bool EndedBeforeAttach() const { return m_endedBeforeAttach; }

    // After a report is due.
    ReportKind GetReportKind() const { return m_reportKind; }
    bool IsHangReport() const { return m_reportKind == ReportKind::kHang; }
    bool IsForcedReport() const { return m_reportKind == ReportKind::kForced; }
    const std::u16string& GetFaultingModule() const { return m_faultingModule; }
    const StoredEvent& GetStoredEvent() const { return m_stored; }
    uint32_t GetProcessId() const { return m_processId; }
    uint32_t GetMainThreadId() const { return m_mainThreadId; }
    std::vector<uint32_t> GetThreadIds() const;
    bool GetThreadRegisters(uint32_t threadId, os::ThreadRegisters& registers);

    // The minidump of the stopped target, written on a thread of its own (DumpThread.h) into
    // `dumpPath`; the properties give the game's extra ranges. Every thread's registers are
    // read here first: only the tracing thread may ask for them. Returns the dump's done event
    // (manual reset, owned by the monitor), or a null handle when no report is due, a dump was
    // started already or the thread could not be started; then no dump is written. The map must
    // stay unchanged until the event is set. Detach, TerminateTarget and ResumeAllThreads wait
    // for the dump first, so the target stays stopped while it is written.
    os::Handle StartDumpThread(const std::u16string& dumpPath, const PropertyMap& map);
    // After the done event: 0 on success, else the internal error number (1005-1009) and the
    // system error of the first failed step; the stack-trace hash of the stopped thread; the
    // dump's modules sorted by base; the stack texts the hash was taken over.
    uint32_t GetDumpError() const;
    uint32_t GetDumpSystemError() const;
    uint32_t GetStackTraceHash() const;
    const std::vector<DumpModule>& GetDumpModules() const;
    const StackTraceTexts& GetStackTraceTexts() const;

    // Ending an attachment. ContinueStoredEvent lets the stopped thread go on without the
    // held-back signal once the threads are resumed or released. Detach releases every thread
    // (the stored one with its signal unless it was continued: the system's own handling).
    // TerminateTarget ends the target with SIGKILL and waits for its end.
    bool ContinueStoredEvent();
    bool Detach();
    bool TerminateTarget();
    // The system has no per-process hard-error mode: nothing to change, 0 as the previous mode.
    uint32_t SetTargetHardErrorMode(uint32_t mode);

    // Stops every running thread (true when all stopped; otherwise every thread stopped here
    // goes on again) and lets them go on again.
    bool SuspendAllThreads();
    void ResumeAllThreads();
    // The full path of the module that holds the exception address (the stopped instruction),
    // if any.
    void FindFaultingModule();

private:
    // The longest x86-64 instruction.
    static constexpr size_t kLongestInstruction = 15;

    struct ThreadState {
        bool stopped = false;
        bool interruptRequested = false;
        bool groupStop = false;
        int pendingSignal = 0;  // delivered when the thread goes on
    };

    // 0, or the system error that stopped the attachment.
    int AttachAllThreads();
    bool HandleEvent(const os::DebugEvent& event, bool& alive);
    ReportKind Classify(const os::DebugEvent& event);
    void Store(const os::DebugEvent& event, ReportKind kind);
    void CheckForHang();
    // Marks a thread stopped by an event while the monitor stops or ends the target.
    void NoteStop(const os::DebugEvent& event);
    bool WaitUntilAllStopped();
    // The parameters of an access fault's exception record: what the stopped instruction did
    // (FaultAccess.h) and the data address it faulted at.
    std::vector<uint64_t> AccessFaultParameters(const os::ThreadContext& context) const;
    bool Release(uint32_t threadId, const ThreadState& state);
    static uint32_t Tick();
    void WaitForDumpThread();

    os::Debugger m_debugger;
    zel::unordered_map<uint32_t, ThreadState> m_threads;
    uint32_t m_processId = 0;
    uint32_t m_mainThreadId = 0;
    bool m_attached = false;
    bool m_endedBeforeAttach = false;

    std::u16string m_heartbeatName;
    std::u16string m_sectionName;
    std::u16string m_userConfigName;
    uint32_t m_resourceId = 0;
    os::NamedEvent m_heartbeat;
    os::NamedEvent m_shutdown;
    int32_t m_hangDetectionTime = -1;  // -1: not read yet, 0: off
    HangTimer m_hangTimer;
    uint32_t m_hangBreakThread = 0;  // the thread interrupted for a hang, 0: none
    bool m_hangBreakPending = false;

    ReportKind m_reportKind = ReportKind::kNone;
    StoredEvent m_stored;
    bool m_storedContinued = false;
    std::u16string m_faultingModule;

    std::unique_ptr<DumpJob> m_dump;
    std::thread m_dumpThread;
};

}  // namespace ZEL
