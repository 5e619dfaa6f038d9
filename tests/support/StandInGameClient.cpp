// The stand-in game client: a program that behaves towards the crash reporter as the game
// client does. It writes its crash-annotation section, keeps a heartbeat event (signalled from
// its main loop) and a shutdown event, starts "veskerrorhandler" from its own folder with the
// six options, lets it trace it, waits until it is traced and then does what its mode says.
//
//   stand_in_game_client --mode <mode> [--settings <folder>] [--wait-ms <n>] [--threads <n>]
//                        [--resource-id <id>] [--no-reporter]
//                        [any option of the game: --config, -w, -o, --language]
//
// --threads starts that many more threads first, which keep running (short sleeps). With
// --no-reporter it starts no reporter but still waits until something traces it (a test that
// attaches itself), except in the idle mode.
//
// --extra-ranges gives the list of extra memory ranges the reporter copies into its dump
// (ExtraRangeProperty.h): "none" (the default: no property), "head" (the head node only),
// "list" (three records with identifiers 3, 1, 2 over buffers in ascending address order 2, 0,
// 1), "cyclic" (the same three, the last pointing back to the first).
//
// Modes:
//   exit       beats a few times and ends with 0
//   crash      a write to an unmapped address without a handler (SIGSEGV)
//   crash-elsewhere  the same in another function, called from another place
//   crash-in-library a thread that starts in the C library's abort (SIGABRT): no frame of its
//              stack lies in this executable
//   null-write, null-read, null-call  a write of 4 bytes through a null pointer, a read of 8
//              bytes at address 8, a call of a null function pointer (SIGSEGV each)
//   wild-write a write to an address the processor cannot form (1 << 63): a general protection
//              fault, SIGSEGV without an address
//   overflow   the main thread overflows its stack (SIGSEGV): main calls OverflowOnMainThread,
//              which recurses in OverflowTheStack through frames of 8 KiB each; the stack may
//              grow to 512 KiB
//   overflow-thread  the same on a thread of its own (OverflowThreadMain calls OverflowTheStack)
//              with a stack of 256 KiB and a guard of 64 KiB below it
//   crash-in-module  maps the file of --module whole (read and execute, from offset 0) and calls
//              the code at --module-offset (hexadecimal) in it, as a game calls into an overlay
//              library it loaded; a module whose code faults there ends the client by it
//   handled    the same fault caught by its own handler, which recovers; ends with 3
//   reraise    the fault of the crash mode under a handler, OnFaultReraise, which resets SIGSEGV to
//              the default and raises it again
//   forced     forces a report (SIGRTMIN+5 queued to itself with the value 0xC0DED1A5), goes
//              on beating and ends with 0; ends with 5 if that signal ever reaches it
//   hang       stops beating; the main thread sleeps
//   wait-in-poll     stops beating; main calls WaitForTheTest, which calls WaitInPoll, which
//              waits in the C library's poll (no descriptors, 60 s): a library function that
//              keeps no frame pointer, blocked in the system call poll, until the test stops it
//   wait-in-syscall  the same through WaitInSyscall, in a raw system call ppoll made with
//              syscall(2)
//   hang-alarm stops beating; SIGALRM every 10 ms to a handler; the main thread sleeps
//   silent     stops beating, ends with 0 after --wait-ms
//   shutdown   sets the shutdown event, then as silent
//   idle       beats until it is killed (for tests that attach to it themselves); SIGUSR1
//              makes it force a report (SIGRTMIN+5 with 0xC0DED1A5 to the process)
//   record     what a game started again by the reporter does: writes its arguments and open
//              descriptors into the file of --record-file ("arg <text>" and "fd <n> <target>"
//              lines), takes over the hand-over of "--token <block>:<event>" (hexadecimal
//              descriptor numbers) by signalling the event ("event set" line), ends with 0;
//              no section, no reporter
//   launched   what the game does when the launcher starts it (StandInLaunch.cpp): no section,
//              no reporter; takes "-k <block>:<event>" (the "{credentials}" value: descriptor
//              numbers it inherited, 8 hexadecimal digits each), maps and decrypts the block
//              with a reader of its own, registers itself as "vesk" with a window that takes
//              the realm (WM_USER + 6) and character (WM_USER + 7) messages, signals the event
//              (not with --no-signal; --no-window: no window, no registration) and runs until
//              a WM_CLOSE (0x10) message or --run-ms (60 s at most), then ends with
//              --exit-code (default 0). Everything goes as JSON into --record-file
//              (arguments, folder, descriptors, the block's size, key and records, "event",
//              "realm", "character", "messages"), replaced whole at each change
//
// --restarted-mode <mode> is the mode used instead of --mode when "--token" is among the
// arguments (a game the reporter started again). --annotate KEY=VALUE adds a value to the
// section (repeatable: "RealmId", "DownloadState", ...). --credential-block makes a credential
// block (a sealed memfd) and writes its descriptor number as "LoginCredentials" (hexadecimal).
// Every mode ends after 60 s at the latest (exit code 7). Exit codes of the set-up: 90 the
// reporter did not attach within 30 s, 91 the section, the events or the reporter could not be
// made.
//
// Values in the section: "ApplicationName" = "Vesk_Client", "ApplicationDisplayName" =
// "Vesk", "Channel", "BuildVersion", "ConfigFile" = "vesk_client.cfg", "AppHung" and
// "ForcingDiagnostics" = "Host" (the reporter overwrites them), "SettingsPath" (with --settings),
// the extra-range property (with --extra-ranges) and, last, "CommandLine" (its command line,
// quoted). Event names:
// "Vesk.StandIn.Heartbeat.<pid>" (auto-reset) and "Vesk.StandIn.Shutdown.<pid>" (manual).
// Configuration resources (tests/support/stand_in): 101 (the default of --resource-id; no hang
// time), 102 ([CrashDump] HangDetectionTime = 1), 103 (HangDetectionTime = 0). User
// configuration: "vesk.cfg" in the settings folder.
//
// The client ends with _Exit: a process traced by the reporter cannot be traced again by a leak
// checker at its exit.
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include "VeskErrorHandler/stackwalk/ExtraRangeProperty.h"
#include "ipc/DebugSection.h"
#include "ipc/DebugSectionFormat.h"
#include "os/NamedEvent.h"
#include "os/ProcFolder.h"
#include "os/Process.h"
#include "os/ProcessStatus.h"
#include "os/SharedMemory.h"
#include "support/StandInLaunch.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"

// The sanitizers' own handlers would take the faults the reporter must see.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0";
}

// The functions the tests name in stack texts and debuggers' backtraces stay frames of their
// own under their own names in every build: not inlined, and not replaced by a clone of another
// name (".isra", ".constprop") that an optimising build makes of a function of this file.
#if defined(__has_attribute)
#if __has_attribute(noipa)
#define ZEL_NAMED_FRAME noipa
#endif
#endif
#ifndef ZEL_NAMED_FRAME
#define ZEL_NAMED_FRAME noinline
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitHandled = 3;
constexpr int kExitForcedSignalDelivered = 5;
constexpr int kExitTooLong = 7;
constexpr int kExitNotTraced = 90;
constexpr int kExitSetUp = 91;
constexpr auto kBeat = std::chrono::milliseconds(50);
constexpr auto kLongest = std::chrono::seconds(60);

ZEL::os::NamedEvent g_heartbeat;
ZEL::os::NamedEvent g_shutdown;
sigjmp_buf g_recover;
std::atomic<int> g_alarms{0};

// A client ends with _Exit or is killed (by the reporter, by its test): the names of its events
// stay in the machine's shared memory. Each start removes those of clients that have ended (a
// running client holds its own), so that test runs do not pile them up there.
void RemoveEndedClientsEvents()
{
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/shm", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("Vesk.StandIn.")) {
            ZEL::os::NamedEvent::RemoveAbandoned(name);
        }
    }
}

[[noreturn]] void End(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) void WriteToUnmappedAddress()
{
    volatile uintptr_t address = 16;  // not a constant: the compiler sees no fixed bad address
    *reinterpret_cast<volatile int*>(address) = 1;
}

// Differs from the one above, so that no build folds the two into one.
__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) void WriteToAnotherUnmappedAddress()
{
    volatile uintptr_t address = 24;
    *reinterpret_cast<volatile long*>(address) = 2;
}

__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) void WriteThroughNull()
{
    volatile int* volatile pointer = nullptr;
    *pointer = 1;
}

// An address the processor cannot form: a general protection fault, which names no address.
__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) void WriteToNonCanonicalAddress()
{
    volatile uintptr_t address = uintptr_t{1} << 63;
    *reinterpret_cast<volatile int*>(address) = 1;
}

__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) uint64_t ReadNearNull()
{
    volatile uintptr_t address = 8;
    return *reinterpret_cast<volatile uint64_t*>(address);
}

__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) void CallNull()
{
    void (*volatile function)() = nullptr;
    function();
}

// The module stays mapped: its code runs until it faults.
__attribute__((noinline)) void CallIntoModule(const std::string& path, const std::string& offsetText)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        End(kExitSetUp);
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    ::close(fd);
    const size_t offset = std::strtoull(offsetText.c_str(), nullptr, 16);
    if (base == MAP_FAILED || offset >= size) {
        End(kExitSetUp);
    }
    reinterpret_cast<void (*)()>(static_cast<char*>(base) + offset)();
}

constexpr size_t kOverflowFrameBytes = 8192;
volatile bool g_overflowStop = false;  // never set: the recursion has an end the compiler cannot see

// Each frame touches its lowest byte first, so the stack pointer lies in the guard (or below
// the stack) when the fault comes. The frame pointers stay, as everywhere in this program.
__attribute__((no_sanitize("address", "undefined"), ZEL_NAMED_FRAME)) int OverflowTheStack(int depth)
{
    volatile char frame[kOverflowFrameBytes];
    frame[0] = static_cast<char>(depth);
    if (g_overflowStop) {
        return frame[0];
    }
    const int deeper = OverflowTheStack(depth + 1);
    return deeper + frame[kOverflowFrameBytes - 1];
}

__attribute__((ZEL_NAMED_FRAME)) int OverflowOnMainThread()
{
    const rlimit limit = {512 * 1024, RLIM_INFINITY};
    setrlimit(RLIMIT_STACK, &limit);
    return OverflowTheStack(1) + 1;  // no tail call: this frame stays on the way back
}

__attribute__((ZEL_NAMED_FRAME)) void* OverflowThreadMain(void*)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(OverflowTheStack(1) + 1));
}

// Waiting in the C library, whose functions keep no frame pointer: the frame-pointer register
// still holds this function's frame when the test stops the thread there. Neither call is a tail
// call, so that each function keeps its frame.
__attribute__((ZEL_NAMED_FRAME)) int WaitInPoll()
{
    return ::poll(nullptr, 0, static_cast<int>(std::chrono::milliseconds(kLongest).count())) + 1;
}

__attribute__((ZEL_NAMED_FRAME)) long WaitInSyscall()
{
    const timespec timeout = {std::chrono::seconds(kLongest).count(), 0};
    return ::syscall(SYS_ppoll, nullptr, 0, &timeout, nullptr, 0) + 1;
}

__attribute__((ZEL_NAMED_FRAME)) void WaitForTheTest(bool rawSystemCall)
{
    if (rawSystemCall) {
        WaitInSyscall();
    } else {
        WaitInPoll();
    }
}

// A node of the extra-range list: the 48-byte record (identifier at 0, size at 32, base at 40),
// then the next node.
struct ExtraRangeNode {
    uint32_t identifier;
    uint8_t opaque[28];
    uint32_t size;
    uint32_t reserved;
    uint64_t base;
    ExtraRangeNode* next;
};
static_assert(sizeof(ExtraRangeNode) == 56 && offsetof(ExtraRangeNode, size) == 32 &&
              offsetof(ExtraRangeNode, base) == 40 && offsetof(ExtraRangeNode, next) == 48);

ExtraRangeNode g_rangeNodes[4];
uint8_t g_rangeMemory[3][64];

// Builds the list the option asks for; the head's address, or nullptr for none.
ExtraRangeNode* MakeExtraRanges(const std::string& kind)
{
    if (kind.empty() || kind == "none") {
        return nullptr;
    }
    ExtraRangeNode* head = &g_rangeNodes[0];
    if (kind == "head") {
        return head;
    }
    const uint32_t identifiers[] = {3, 1, 2};
    const int buffers[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        ExtraRangeNode& node = g_rangeNodes[i + 1];
        node.identifier = identifiers[i];
        std::memset(node.opaque, 0xa0 + i, sizeof(node.opaque));
        node.size = sizeof(g_rangeMemory[0]);
        node.base = reinterpret_cast<uintptr_t>(g_rangeMemory[buffers[i]]);
        g_rangeNodes[i].next = &node;
    }
    g_rangeNodes[3].next = kind == "cyclic" ? &g_rangeNodes[1] : nullptr;
    return head;
}

void OnForceRequest(int)
{
    sigval value{};
    value.sival_int = static_cast<int>(0xC0DED1A5u);
    sigqueue(getpid(), SIGRTMIN + 5, value);
}

void OnRecoverableFault(int)
{
    siglongjmp(g_recover, 1);
}

// Named in stack texts: its frame stays (no tail call into raise).
__attribute__((ZEL_NAMED_FRAME)) void OnFaultReraise(int signal)
{
    std::signal(signal, SIG_DFL);
    if (std::raise(signal) != 0) {
        End(kExitSetUp);
    }
}

void OnForcedReportSignal(int)
{
    End(kExitForcedSignalDelivered);
}

void OnAlarm(int)
{
    g_alarms.fetch_add(1);
}

void SetHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void BeatFor(Clock::duration span)
{
    const Clock::time_point end = Clock::now() + span;
    while (Clock::now() < end) {
        g_heartbeat.Set();
        std::this_thread::sleep_for(kBeat);
    }
}

[[noreturn]] void SleepUntilTheEnd()
{
    std::this_thread::sleep_for(kLongest);
    End(kExitTooLong);
}

bool WaitUntilTraced()
{
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
        uint32_t tracer = 0;
        if (ZEL::os::GetTracerProcessId(ZEL::os::GetCurrentProcessId(), tracer) && tracer != 0) {
            return true;
        }
        g_heartbeat.Set();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string OptionValue(const std::vector<std::string>& arguments, const char* name)
{
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) {
            return arguments[i + 1];
        }
    }
    return std::string();
}

bool HasOption(const std::vector<std::string>& arguments, const char* name)
{
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == name) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> OptionValues(const std::vector<std::string>& arguments, const char* name)
{
    std::vector<std::string> values;
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) {
            values.push_back(arguments[++i]);
        }
    }
    return values;
}

// The record mode: arguments, descriptors, then the hand-over's event.
[[noreturn]] void RecordStart(const std::vector<std::string>& arguments)
{
    FILE* out = std::fopen(OptionValue(arguments, "--record-file").c_str(), "w");
    if (out == nullptr) {
        End(kExitSetUp);
    }
    for (const std::string& argument : arguments) {
        std::fprintf(out, "arg %s\n", argument.c_str());
    }
    std::vector<uint32_t> descriptors;
    ZEL::os::ListNumberedEntries("/proc/self/fd", descriptors);
    for (uint32_t fd : descriptors) {
        char target[512] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        std::fprintf(out, "fd %u %s\n", fd, length > 0 ? target : "?");
    }
    const std::string token = OptionValue(arguments, "--token");
    const size_t colon = token.find(':');
    if (colon != std::string::npos) {
        const int event = static_cast<int>(std::strtoul(token.substr(colon + 1).c_str(), nullptr, 16));
        const char byte = 1;
        if (write(event, &byte, 1) == 1) {
            std::fprintf(out, "event set\n");
        }
    }
    std::fclose(out);
    End(0);
}

void SetValue(ZEL::DebugSection& section, const char16_t* key, const std::string& value)
{
    section.SetValue(key, ZEL::ToWide(value).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    std::string mode = OptionValue(arguments, "--mode");
    if (HasOption(arguments, "--token") && !OptionValue(arguments, "--restarted-mode").empty()) {
        mode = OptionValue(arguments, "--restarted-mode");
    }
    if (mode == "record") {
        RecordStart(arguments);
    }
    if (mode == "launched") {
        End(ZEL::test::RunLaunchedClient(arguments));
    }
    const uint32_t pid = ZEL::os::GetCurrentProcessId();

    char sectionName[ZEL::DebugSectionFormat::kNameCapacity];
    ZEL::DebugSectionFormat::SectionName(pid, sectionName);
    ZEL::DebugSection section;
    RemoveEndedClientsEvents();
    const std::string heartbeatName = "Vesk.StandIn.Heartbeat." + std::to_string(pid);
    const std::string shutdownName = "Vesk.StandIn.Shutdown." + std::to_string(pid);
    if (!section.Create(sectionName, ZEL::DebugSectionFormat::kDefaultSize) ||
        !g_heartbeat.Create(heartbeatName, false, false) || !g_shutdown.Create(shutdownName, true, false)) {
        End(kExitSetUp);
    }
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments) {
        wide.push_back(ZEL::ToWide(argument));
    }
    SetValue(section, u"ApplicationName", "Vesk_Client");
    SetValue(section, u"ApplicationDisplayName", "Vesk");
    SetValue(section, u"Channel", "Channel_1");
    SetValue(section, u"BuildVersion", "1.0.0.1");
    SetValue(section, u"ConfigFile", "vesk_client.cfg");
    // Values the reporter sets itself, whatever a host wrote.
    SetValue(section, u"AppHung", "Host");
    SetValue(section, u"ForcingDiagnostics", "Host");
    if (const std::string settings = OptionValue(arguments, "--settings"); !settings.empty()) {
        SetValue(section, u"SettingsPath", settings);
    }
    if (const ExtraRangeNode* head = MakeExtraRanges(OptionValue(arguments, "--extra-ranges")); head != nullptr) {
        char value[32];
        std::snprintf(value, sizeof(value), "%llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(head) ^ ZEL::kExtraRangeAddressMask));
        SetValue(section, ZEL::ExtraRangePropertyName().c_str(), value);
    }
    for (const std::string& annotation : OptionValues(arguments, "--annotate")) {
        const size_t equals = annotation.find('=');
        if (equals != std::string::npos) {
            section.SetValue(ZEL::ToWide(annotation.substr(0, equals)).c_str(),
                             ZEL::ToWide(annotation.substr(equals + 1)).c_str());
        }
    }
    if (HasOption(arguments, "--credential-block")) {
        const ZEL::os::Handle block = ZEL::os::CreateSharedMemory(65536);
        char value[16];
        std::snprintf(value, sizeof(value), "%X", static_cast<unsigned>(block));
        SetValue(section, u"LoginCredentials", value);
    }
    // The last value: who sees it sees the others.
    section.SetValue(u"CommandLine", ZEL::JoinCommandLine(wide).c_str());

    // The forced report's signal reaches the client only if the reporter lets it through.
    SetHandler(SIGRTMIN + 5, OnForcedReportSignal);
    if (mode == "idle") {
        // Before anything can trace it: a test that sees it traced may ask at once.
        SetHandler(SIGUSR1, OnForceRequest);
    }

    const int threads = std::atoi(OptionValue(arguments, "--threads").c_str());
    for (int i = 0; i < threads; ++i) {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }).detach();
    }

    if (HasOption(arguments, "--no-reporter")) {
        if (mode != "idle" && !WaitUntilTraced()) {
            End(kExitNotTraced);
        }
    } else {
        std::string resourceId = OptionValue(arguments, "--resource-id");
        if (resourceId.empty()) {
            resourceId = "101";
        }
        std::string reporter = ZEL::os::GetOwnExecutablePath();
        reporter = reporter.substr(0, reporter.rfind('/') + 1) + "veskerrorhandler";
        const std::vector<std::string> reporterArguments = {
            reporter,     "-pid",        std::to_string(pid), "-section",   sectionName,   "-configresourceid",
            resourceId,   "-userconfig", "vesk.cfg",          "-hangevent", heartbeatName, "-shutdownevent",
            shutdownName,
        };
        uint32_t reporterPid = 0;
        if (!ZEL::os::StartProcess(reporter, reporterArguments, reporterPid)) {
            End(kExitSetUp);
        }
        ZEL::os::AllowTracer(reporterPid);
        std::fprintf(stderr, "stand-in %u: reporter %u\n", pid, reporterPid);
        if (!WaitUntilTraced()) {
            End(kExitNotTraced);
        }
    }

    if (mode == "exit") {
        BeatFor(std::chrono::milliseconds(200));
        End(0);
    }
    if (mode == "crash") {
        WriteToUnmappedAddress();
        End(kExitTooLong);
    }
    if (mode == "crash-elsewhere") {
        WriteToAnotherUnmappedAddress();
        End(kExitTooLong);
    }
    if (mode == "crash-in-library") {
        pthread_t thread;
        // abort takes no argument and never returns: a thread can start right in it.
        pthread_create(&thread, nullptr, reinterpret_cast<void* (*)(void*)>(&abort), nullptr);
        SleepUntilTheEnd();
    }
    if (mode == "null-write") {
        WriteThroughNull();
        End(kExitTooLong);
    }
    if (mode == "wild-write") {
        WriteToNonCanonicalAddress();
        End(kExitTooLong);
    }
    if (mode == "null-read") {
        ReadNearNull();
        End(kExitTooLong);
    }
    if (mode == "null-call") {
        CallNull();
        End(kExitTooLong);
    }
    if (mode == "crash-in-module") {
        CallIntoModule(OptionValue(arguments, "--module"), OptionValue(arguments, "--module-offset"));
        End(kExitTooLong);
    }
    if (mode == "overflow") {
        OverflowOnMainThread();
        End(kExitTooLong);
    }
    if (mode == "overflow-thread") {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 256 * 1024);
        pthread_attr_setguardsize(&attributes, 64 * 1024);
        pthread_t thread;
        pthread_create(&thread, &attributes, OverflowThreadMain, nullptr);
        pthread_attr_destroy(&attributes);
        SleepUntilTheEnd();
    }
    if (mode == "handled") {
        SetHandler(SIGSEGV, OnRecoverableFault);
        if (sigsetjmp(g_recover, 1) == 0) {
            WriteToUnmappedAddress();
        }
        End(kExitHandled);
    }
    if (mode == "reraise") {
        SetHandler(SIGSEGV, OnFaultReraise);
        WriteToUnmappedAddress();
        End(kExitTooLong);
    }
    if (mode == "forced") {
        sigval value{};
        value.sival_int = static_cast<int>(0xC0DED1A5u);
        pthread_sigqueue(pthread_self(), SIGRTMIN + 5, value);
        BeatFor(std::chrono::milliseconds(300));
        End(0);
    }
    if (mode == "hang") {
        SleepUntilTheEnd();
    }
    if (mode == "wait-in-poll" || mode == "wait-in-syscall") {
        WaitForTheTest(mode == "wait-in-syscall");
        End(kExitTooLong);
    }
    if (mode == "hang-alarm") {
        SetHandler(SIGALRM, OnAlarm);
        itimerval timer{};
        timer.it_interval.tv_usec = 10000;
        timer.it_value.tv_usec = 10000;
        setitimer(ITIMER_REAL, &timer, nullptr);
        SleepUntilTheEnd();
    }
    if (mode == "silent" || mode == "shutdown") {
        if (mode == "shutdown") {
            g_shutdown.Set();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(OptionValue(arguments, "--wait-ms").c_str())));
        End(0);
    }
    if (mode == "idle") {
        BeatFor(kLongest);
        End(kExitTooLong);
    }
    std::fprintf(stderr, "stand-in: unknown mode \"%s\"\n", mode.c_str());
    End(kExitSetUp);
}
