// The minidump of a stopped stand-in client, written by a process monitor in this test process:
// what the dump holds, the game's extra ranges, the stack-trace hash, and the failures that
// leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/TargetProperties.h"
#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "ipc/DebugSectionFormat.h"
#include "os/ProcessStatus.h"
#include "os/Wait.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/MonitorTest.h"
#include "tools/VeskErrorHandler/ProgramSymbols.h"

namespace ZEL {
namespace {

// Fixture over test::MonitorTest whose helpers run the order every test here needs: attach and
// build the property map, then start the dump thread and wait for it, then parse the written file.
class DumpTest : public test::MonitorTest {
protected:
    // Attaches to the client until its report is due and reads its crash annotations.
    static void AttachAndRead(ProcessMonitor& monitor, uint32_t pid, PropertyMap& map)
    {
        ASSERT_TRUE(monitor.Attach(pid, u"", u"", u"", u"", 0));
        char section[DebugSectionFormat::kNameCapacity];
        // The client's debug section name is built from its pid into a buffer of kNameCapacity
        // chars; BuildPropertyMap reads the annotations from that section, with resource id 101.
        DebugSectionFormat::SectionName(pid, section);
        BuildPropertyMap(map, pid, ToWide(section), 101);
    }

    // Writes the dump and waits for it; the monitor's dump error.
    static uint32_t Dump(ProcessMonitor& monitor, const std::string& path, const PropertyMap& map)
    {
        // WaitForAny waits up to 60 seconds on the handle StartDumpThread returned, and 0 means it
        // was signalled; GetDumpError is read only after that wait.
        os::Handle done = monitor.StartDumpThread(ToWide(path), map);
        EXPECT_NE(os::kNullHandle, done);
        EXPECT_EQ(0, os::WaitForAny(&done, 1, 60.0f));
        return monitor.GetDumpError();
    }

    // Parses the whole file into a ProcessSnapshot; when Read fails, the reader's message is
    // attached to the failure and the snapshot is still returned.
    static ProcessSnapshot ReadDump(const std::string& path)
    {
        const std::string bytes = test::TempFolder::Read(path);
        ProcessSnapshot snapshot;
        std::string error;
        EXPECT_TRUE(MinidumpReader::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), snapshot, error))
            << error;
        return snapshot;
    }

    // Property map for the client the fixture starts (StartClient, m_client); tests that start a
    // client per row use local maps instead.
    PropertyMap m_map;
};

TEST_F(DumpTest, CrashDumpHoldsEveryThreadItsStackTheModulesAndTheGamesRanges)
{
    // With "--threads 3" the dump is expected to hold four threads; "--extra-ranges list" gives
    // the three-record user stream checked near the end.
    const uint32_t pid = StartClient("crash", {"--threads", "3", "--extra-ranges", "list"});
    ProcessMonitor monitor;
    AttachAndRead(monitor, pid, m_map);
    const std::string path = m_folder / "new/folder/crash.dmp";  // the folders do not exist yet
    // A zero dump error here also shows that the missing folders were created.
    ASSERT_EQ(0u, Dump(monitor, path, m_map));
    EXPECT_EQ(0u, monitor.GetDumpSystemError());
    // A second dump of the same report is refused.
    EXPECT_EQ(os::kNullHandle, monitor.StartDumpThread(ToWide(m_folder / "again.dmp"), m_map));

    struct stat status {};
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    // Only the permission bits are compared, so the file-type bits in st_mode play no part.
    EXPECT_EQ(0600u, status.st_mode & 0777u);  // the game's memory is for its user only
    const ProcessSnapshot dump = ReadDump(path);
    // value_or(0) turns a missing process id into 0, which cannot equal the client's pid, so a
    // missing id fails.
    EXPECT_EQ(pid, dump.processId.value_or(0));
    // The header flags must be exactly these three, with no other bit set.
    EXPECT_EQ(MinidumpFormat::kWithHandleData | MinidumpFormat::kWithUnloadedModules |
                  MinidumpFormat::kWithIndirectlyReferencedMemory,
              dump.flags);

    // Every thread, with its registers and its stack.
    std::vector<uint32_t> threads = monitor.GetThreadIds();
    // Sorting the monitor's ids lines index i up with the i-th dump thread, so the dump's threads
    // must be stored in ascending id order.
    std::sort(threads.begin(), threads.end());
    ASSERT_EQ(4u, dump.threads.size());
    for (size_t i = 0; i < threads.size(); ++i) {
        const MinidumpThread& thread = dump.threads[i];
        EXPECT_EQ(threads[i], thread.id);
        EXPECT_EQ(MinidumpFormat::kContextFull, thread.context.contextFlags);
        EXPECT_NE(0u, thread.teb);
        ASSERT_GT(thread.stackSize, 0u);
        EXPECT_GE(thread.context.rsp, thread.stackStart);
        // The saved stack pointer must fall in [stackStart, stackStart + stackSize); for example,
        // start 0x1000 and size 0x2000 accept 0x1000 through 0x2fff.
        EXPECT_LT(thread.context.rsp, thread.stackStart + thread.stackSize);
        std::vector<uint8_t> stack(thread.stackSize);
        // Reading the whole range shows that every stack byte is present in the dump's memory, not
        // only the first.
        EXPECT_TRUE(dump.ReadMemory(thread.stackStart, stack.data(), stack.size()));
    }

    // The fault where it happened: the instruction, and the write at address 16 it made.
    ASSERT_TRUE(dump.exception.has_value());
    // On Linux the main thread's id equals the process id, so the fault is recorded on the main
    // thread.
    EXPECT_EQ(pid, dump.exception->threadId);
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.exception->code);
    EXPECT_EQ(static_cast<uint32_t>(SEGV_MAPERR), dump.exception->flags);
    // The instruction pointer comes from the event the monitor stored when the report arrived, and
    // the exception address repeats it.
    EXPECT_EQ(monitor.GetStoredEvent().registers.instructionPointer, dump.exception->context.rip);
    EXPECT_EQ(dump.exception->context.rip, dump.exception->address);
    // The parameters are the access kind, then the data address: 1 for a write, then 16, the
    // address written.
    EXPECT_EQ((std::vector<uint64_t>{1, 16}), dump.exception->parameters);
    // The exception's registers must equal the faulting thread's own entry, so both records
    // describe the same stopped state.
    EXPECT_TRUE(dump.exception->context == dump.FindThread(pid)->context);

    // The modules, each with its headers in memory; the monitor's records sorted and lower-cased.
    const std::u16string client = ToWide(ZEL_STAND_IN_CLIENT);
    const MinidumpModule* own = nullptr;
    for (const MinidumpModule& module : dump.modules) {
        // Keeps the last module whose name equals the client's path; every other module leaves own
        // as it was.
        own = module.name == client ? &module : own;
        uint8_t magic[4] = {};
        EXPECT_TRUE(dump.ReadMemory(module.base, magic, sizeof(magic))) << ToUtf8(module.name);
        // 0x7f at byte 0 and 'F' at byte 3 are the first and last bytes of the ELF magic, so each
        // module's base maps its ELF header.
        EXPECT_EQ(0x7f, magic[0]);
        EXPECT_EQ('F', magic[3]);
    }
    ASSERT_NE(nullptr, own);
    // The faulting instruction must lie in the client's own image: base <= rip < base + size.
    EXPECT_GE(dump.exception->context.rip, own->base);
    EXPECT_LT(dump.exception->context.rip, own->base + own->size);
    const std::vector<DumpModule>& modules = monitor.GetDumpModules();
    ASSERT_EQ(dump.modules.size(), modules.size());
    // The monitor's module records must match the dump's count and be in ascending base order.
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end(),
                               [](const DumpModule& a, const DumpModule& b) { return a.base < b.base; }));

    ASSERT_TRUE(dump.systemInfo.has_value());
    EXPECT_EQ(MinidumpFormat::kArchitectureAmd64, dump.systemInfo->processorArchitecture);
    EXPECT_EQ(MinidumpFormat::kPlatformLinux, dump.systemInfo->platformId);
    // The processor count is capped at 255; for example, 512 online processors are stored as 255.
    EXPECT_EQ(std::min<long>(::sysconf(_SC_NPROCESSORS_ONLN), 255), dump.systemInfo->numberOfProcessors);
    // rfind at position 0 can only match at the start, so a result of 0 means csdVersion begins
    // with "Linux ".
    EXPECT_EQ(0u, dump.systemInfo->csdVersion.rfind(u"Linux ", 0));

    // Its standard output goes to the test's output file.
    ASSERT_TRUE(dump.handles.has_value());
    bool output = false;
    for (const MinidumpHandle& handle : *dump.handles) {
        // Descriptor 1, standard output, must appear as a File handle named with the fixture's
        // output path.
        output = output ||
                 (handle.handle == 1 && handle.typeName == u"File" && handle.objectName == ToWide(m_folder / "output"));
    }
    EXPECT_TRUE(output);

    // The game's three ranges, sorted by base (its buffers 0, 1, 2 carry identifiers 1, 2, 3).
    ASSERT_EQ(1u, dump.userStreams.size());
    // One user stream of type 0x10000 holds 48 bytes per range, so three ranges give 144 bytes.
    EXPECT_EQ(0x10000u, dump.userStreams[0].type);
    ASSERT_EQ(3u * 48, dump.userStreams[0].bytes.size());
    for (uint8_t i = 0; i < 3; ++i) {
        // Byte 0 of each 48-byte record holds the identifier i+1. Byte 4 holds 0xa0 + (i+1)%3,
        // which is 0xa1, 0xa2 and 0xa0 for records 0, 1 and 2.
        EXPECT_EQ(i + 1, dump.userStreams[0].bytes[48 * i]);
        EXPECT_EQ(0xa0 + (i + 1) % 3, dump.userStreams[0].bytes[48 * i + 4]);  // the game's own bytes
    }

    // The hash names the crash place: the own text starts with the fault's offset.
    const StackTraceTexts& texts = monitor.GetStackTraceTexts();
    // The stored hash must equal the hash recomputed from texts.own.
    EXPECT_EQ(HashStackTraceText(texts.own), monitor.GetStackTraceHash());
    // The fault's offset in the client (rip minus its base) is formatted the way the hash
    // formatter writes it; the own text must begin with that offset and a space.
    const std::u16string offset = FormatStackTraceHash(static_cast<uint32_t>(dump.exception->context.rip - own->base));
    EXPECT_EQ(0u, texts.own.rfind(offset + u" ", 0)) << ToUtf8(texts.own);

    // The client stayed stopped throughout, and the system's own handling ends it.
    EXPECT_EQ(std::vector<char>(4, 't'), ThreadStates(pid));
    // After the detach, the stored SIGSEGV takes effect and the client ends by that signal rather
    // than by exiting.
    EXPECT_TRUE(monitor.Detach());
    const test::ProcessEnd end = m_client.WaitForClient();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(SIGSEGV, end.signal);
}

// An access fault's record names the faulting instruction, in the module that faulted, and
// holds what the instruction did (0 read, 1 write, 8 execute) and where (all ones: nowhere the
// processor could name), as its parameters.
TEST_F(DumpTest, AnAccessFaultNamesTheInstructionAndTheDataAddress)
{
    const test::ProgramSymbols symbols(ZEL_STAND_IN_CLIENT);
    ASSERT_FALSE(symbols.IsEmpty());
    // Each row gives the client mode, the expected access kind and data address, and a part of the
    // name of the function holding the faulting instruction.
    const struct {
        const char* mode;
        uint64_t access;
        uint64_t address;
        const char* function;  // nullptr: the instruction lies in no module
    } rows[] = {
        {"null-write", 1, 0, "WriteThroughNull"},
        {"null-read", 0, 8, "ReadNearNull"},
        {"crash", 1, 16, "WriteToUnmappedAddress"},
        {"wild-write", 1, UINT64_MAX, "WriteToNonCanonicalAddress"},  // a fault that names no address
        {"null-call", 8, 0, nullptr},
    };
    // Each row has its own client, monitor and map, and ends its client with TerminateTarget, so
    // no state carries between rows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start(row.mode, {"--no-reporter"}));
        const auto pid = static_cast<uint32_t>(client.GetPid());
        ProcessMonitor monitor;
        PropertyMap map;
        AttachAndRead(monitor, pid, map);
        const std::string path = m_folder / (std::string(row.mode) + ".dmp");
        ASSERT_EQ(0u, Dump(monitor, path, map));
        const ProcessSnapshot dump = ReadDump(path);
        ASSERT_TRUE(dump.exception.has_value());
        EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.exception->code);
        // The exception address is always the instruction pointer; the data address goes only into
        // the parameters.
        EXPECT_EQ(dump.exception->context.rip, dump.exception->address);
        EXPECT_EQ((std::vector<uint64_t>{row.access, row.address}), dump.exception->parameters);
        if (row.function == nullptr) {
            // A call through null sets the instruction pointer itself to 0, so no module holds it
            // and the faulting module is empty.
            EXPECT_EQ(0u, dump.exception->address);
            EXPECT_TRUE(monitor.GetFaultingModule().empty());
        } else {
            EXPECT_EQ(ToWide(ZEL_STAND_IN_CLIENT), monitor.GetFaultingModule());
            const MinidumpModule* own = nullptr;
            for (const MinidumpModule& module : dump.modules) {
                own = module.name == ToWide(ZEL_STAND_IN_CLIENT) ? &module : own;
            }
            ASSERT_NE(nullptr, own);
            ASSERT_GE(dump.exception->address, own->base);
            ASSERT_LT(dump.exception->address, own->base + own->size);
            // FunctionAt takes an offset into the module; find lets the expected name appear
            // inside a longer symbol text.
            EXPECT_NE(std::string::npos, symbols.FunctionAt(dump.exception->address - own->base).find(row.function))
                << symbols.FunctionAt(dump.exception->address - own->base);
        }
        monitor.TerminateTarget();
    }
}

// A signal another process sends carries no address: no parameters then.
TEST_F(DumpTest, ASegmentationFaultSentByAnotherProcessHasNoParameters)
{
    // The client is only waited on until it runs; its SIGSEGV comes from the sender thread below.
    const uint32_t pid = StartClient("hang");
    ASSERT_TRUE(m_client.WaitUntilRunning());
    ProcessMonitor monitor;
    // Attach blocks this thread until the report arrives, so the signal has to come from another
    // thread, and it is sent only after the attach has taken effect.
    std::thread sender([this, pid] {
        // Once traced (the monitor attached), the signal reaches it.
        for (uint32_t tracer = 0; tracer == 0;) {
            os::GetTracerProcessId(pid, tracer);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(static_cast<pid_t>(pid), SIGSEGV);
    });
    // Attach returns once the sent SIGSEGV is reported; join then collects the sender.
    AttachAndRead(monitor, pid, m_map);
    sender.join();
    const std::string path = m_folder / "sent.dmp";
    ASSERT_EQ(0u, Dump(monitor, path, m_map));
    const ProcessSnapshot dump = ReadDump(path);
    ASSERT_TRUE(dump.exception.has_value());
    EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.exception->code);
    // SI_USER is the code a signal sent with kill carries, so there is no fault address to record.
    EXPECT_EQ(static_cast<uint32_t>(SI_USER), dump.exception->flags);
    EXPECT_EQ(dump.exception->context.rip, dump.exception->address);
    EXPECT_TRUE(dump.exception->parameters.empty());
    monitor.TerminateTarget();
}

TEST_F(DumpTest, TheGamesListGivesTheUserStream)
{
    // Each row gives the --extra-ranges value, then the type and byte size expected of the single
    // user stream.
    const struct {
        const char* list;
        uint32_t type;
        size_t size;
    } rows[] = {
        {"none", 0, 0},            // no property
        {"head", 0x10000, 0},      // the head only
        {"cyclic", 0x10000, 144},  // three records, then back to the first
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start("crash", {"--no-reporter", "--extra-ranges", row.list}));
        ProcessMonitor monitor;
        PropertyMap map;
        AttachAndRead(monitor, static_cast<uint32_t>(client.GetPid()), map);
        const std::string path = m_folder / (std::string(row.list) + ".dmp");
        ASSERT_EQ(0u, Dump(monitor, path, map));
        const ProcessSnapshot dump = ReadDump(path);
        // Every row has exactly one user stream; for "none" it has type 0 and no bytes, and
        // "cyclic" gives 3 * 48 = 144.
        ASSERT_EQ(1u, dump.userStreams.size());
        EXPECT_EQ(row.type, dump.userStreams[0].type);
        EXPECT_EQ(row.size, dump.userStreams[0].bytes.size());
        monitor.TerminateTarget();
    }
}

TEST_F(DumpTest, ForcedReportDumpAndTheClientGoesOn)
{
    const uint32_t pid = StartClient("forced");
    ProcessMonitor monitor;
    AttachAndRead(monitor, pid, m_map);
    const std::string path = m_folder / "forced.dmp";
    ASSERT_EQ(0u, Dump(monitor, path, m_map));
    const ProcessSnapshot dump = ReadDump(path);
    ASSERT_TRUE(dump.exception.has_value());
    // The exception code is this fixed value rather than a signal number.
    EXPECT_EQ(0xC0DED1A5u, dump.exception->code);
    // SI_QUEUE marks a signal sent with sigqueue.
    EXPECT_EQ(static_cast<uint32_t>(SI_QUEUE), dump.exception->flags);
    EXPECT_EQ(dump.exception->context.rip, dump.exception->address);
    // The client resumes from the stored event before the detach, so it then exits normally with
    // code 0.
    EXPECT_TRUE(monitor.ContinueStoredEvent());
    EXPECT_TRUE(monitor.Detach());
    const test::ProcessEnd end = m_client.WaitForClient();
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);
}

// Restores the file size limit and the signal it raises.
class FileSizeLimit {
public:
    // Only the soft limit changes and the hard limit is kept. SIGXFSZ is ignored so that a write
    // past the limit fails with EFBIG instead of ending this process, where the dump is written.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so the default SIGXFSZ action returns only once
    // the old limit applies again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    // The limit and handler in force before the constructor changed them.
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(DumpTest, AFailedDumpLeavesNoFileAndTheTargetStopped)
{
    // A regular file is used as a folder by the first row; its content is checked at the end to
    // show that the failed dump left it alone.
    const std::string file = m_folder.Write("file", "a regular file");
    const struct {
        const char* name;
        std::string path;
        rlim_t sizeLimit;  // 0: none
        uint32_t error;
        uint32_t systemError;
    } rows[] = {
        {"folder that is a file", file + "/dump.dmp", 0, 1006, ENOTDIR},
        {"file that cannot take the dump", m_folder / "big.dmp", 4096, 1009, EFBIG},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start("crash", {"--no-reporter"}));
        const uint32_t pid = static_cast<uint32_t>(client.GetPid());
        ProcessMonitor monitor;
        PropertyMap map;
        AttachAndRead(monitor, pid, map);
        {
            // The limit applies only to a row that sets one, and it is lifted as this scope ends,
            // right after the dump.
            std::optional<FileSizeLimit> limit;
            if (row.sizeLimit != 0) {
                limit.emplace(row.sizeLimit);
            }
            EXPECT_EQ(row.error, Dump(monitor, row.path, map));
        }
        // systemError is the errno behind the failure: ENOTDIR for the file in the path, EFBIG for
        // the 4096-byte limit.
        EXPECT_EQ(row.systemError, monitor.GetDumpSystemError());
        // A failed dump leaves no stack-trace hash, so it reads 0.
        EXPECT_EQ(0u, monitor.GetStackTraceHash());
        // Nothing is left at the path after the failure.
        EXPECT_FALSE(std::filesystem::exists(row.path));
        // The single-thread client is still in the stopped state.
        EXPECT_EQ(std::vector<char>(1, 't'), ThreadStates(pid));
        monitor.TerminateTarget();
    }
    EXPECT_EQ("a regular file", test::TempFolder::Read(file));
}

TEST_F(DumpTest, NoDumpWithoutAReport)
{
    ProcessMonitor monitor;
    // Without an attach there is no stored report, so no dump thread starts and no error, module
    // list or file results.
    EXPECT_EQ(os::kNullHandle, monitor.StartDumpThread(ToWide(m_folder / "none.dmp"), m_map));
    EXPECT_EQ(0u, monitor.GetDumpError());
    EXPECT_TRUE(monitor.GetDumpModules().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "none.dmp"));
}

}  // namespace
}  // namespace ZEL
