// The real reporter, started by the stand-in client, writes the minidump of each report into
// the temporary folder and logs its stack-trace hash: what the dump holds for each kind of
// report, which crashes hash alike, the reporter's own frame table, and a debugger opening the
// dump.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "Objcopy.h"
#include "ProgramSymbols.h"
#include "ReporterTest.h"
#include "StandInClient.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "VeskErrorHandler/stackwalk/FrameRecord.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "os/ProcessPipeline.h"
#include "support/FrameTableWriter.h"
#include "support/ZipReading.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// What the reporter logged of its dump.
struct DumpLog {
    std::string path;
    std::string hash;
    std::u16string own;
    std::u16string full;
};

class DumpReportTest : public test::ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        std::filesystem::create_directories(m_folder / "tmp");
        ::setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        ReporterTest::TearDown();
    }

    int m_dumps = 0;

    // Runs the client until it and its reporter ended (`whileRunning`, when given, has the
    // client once it started); the reporter's log of the dump. The report is saved without
    // asking (the final page is closed through its window socket), so that the dump can be read
    // from the report's archive.
    DumpLog Run(const std::string& mode, const std::vector<std::string>& extra = {}, const std::string& program = "",
                const std::function<void(test::StandInClient&)>& whileRunning = nullptr)
    {
        test::StandInClient client(m_folder);
        if (!program.empty()) {
            client.SetProgram(program);
        }
        std::filesystem::remove(m_folder / "output");
        std::filesystem::remove_all(client.SettingsFolder());
        std::vector<std::string> arguments = {
            "--config", m_folder.Write("save.cfg",
                                       "[CrashDump]\nReportCrashDumpToServer = False\n"
                                       "SaveCrashDumpLocally = True\nSaveAutomatically = True\n")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_TRUE(client.Start(mode, arguments));
        if (whileRunning) {
            whileRunning(client);
        }
        EXPECT_TRUE(client.WaitForClient().ended);
        if (mode != "forced") {
            EXPECT_TRUE(client.PressOnPage("final", 1));
        }
        const test::ProcessEnd reporter = client.WaitForReporter();
        const std::string output = client.GetOutput();
        EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0) << output;
        EXPECT_EQ(1, client.CountLines(" INF dump ")) << output;
        DumpLog log;
        const std::string dump = client.LineAfter(" INF dump ");
        const size_t comma = dump.find(", stack trace hash ");
        if (comma != std::string::npos) {
            log.path = dump.substr(0, comma);
            log.hash = dump.substr(comma + 19);
        }
        log.own = ToWide(client.LogLineAfter(" DBG stack trace own: "));
        log.full = ToWide(client.LogLineAfter(" DBG stack trace full: "));
        // In the dialog's private folder of the temporary folder.
        EXPECT_EQ(0u, log.path.rfind(m_folder / "tmp/vesk-report-", 0)) << output;
        EXPECT_EQ(0u, std::filesystem::path(log.path).filename().string().rfind("zel", 0)) << output;
        EXPECT_FALSE(std::filesystem::exists(log.path)) << "the dump outlived its report";
        EXPECT_EQ(8u, log.hash.size()) << output;
        // The dump as the report's archive holds it.
        for (const auto& entry : std::filesystem::directory_iterator(client.SettingsFolder())) {
            std::vector<test::ZipEntryRead> entries;
            if (entry.path().extension() == ".zip" && test::ReadZipFile(entry.path(), entries)) {
                for (const test::ZipEntryRead& member : entries) {
                    if (member.name == "ZEL_crash.dmp") {
                        log.path = m_folder.Write("dump-" + std::to_string(++m_dumps) + ".dmp", member.data);
                    }
                }
            }
        }
        return log;
    }

    // lldb's backtrace of the dump's stopped thread; empty when lldb is not installed.
    static std::string LldbBacktrace(const std::string& path)
    {
        const char* lldb = "/usr/bin/lldb";
        if (!std::filesystem::exists(lldb)) {
            return std::string();
        }
        os::ProcessPipeline pipeline;
        EXPECT_TRUE(pipeline.Start({{lldb, "--no-lldbinit", "--batch", "--core", path, "-o", "thread backtrace"}}));
        std::string output;
        char buffer[4096];
        for (size_t n;
             pipeline.Output() != nullptr && (n = std::fread(buffer, 1, sizeof(buffer), pipeline.Output())) > 0;) {
            output.append(buffer, n);
        }
        pipeline.Wait();
        return output;
    }

    static ProcessSnapshot ReadDump(const std::string& path)
    {
        const std::string bytes = test::TempFolder::Read(path);
        ProcessSnapshot snapshot;
        std::string error;
        EXPECT_TRUE(MinidumpReader::Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), snapshot, error))
            << path << ": " << error;
        return snapshot;
    }
};

TEST_F(DumpReportTest, EachKindOfReportLeavesADumpOfWhereTheClientStopped)
{
    m_folder.Write("settings/vesk.cfg", "[Client]\nHangDetectionTime = 1\n");
    const struct {
        const char* mode;
        uint32_t code;
        bool mainThread;
    } rows[] = {
        {"crash", SIGSEGV, true},
        {"hang", SIGTRAP, true},
        {"forced", 0xC0DED1A5, true},
        {"crash-in-library", SIGABRT, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        const DumpLog log = Run(row.mode);
        const ProcessSnapshot dump = ReadDump(log.path);
        ASSERT_TRUE(dump.exception.has_value());
        EXPECT_EQ(row.code, dump.exception->code);
        EXPECT_EQ(row.mainThread, dump.exception->threadId == dump.processId.value_or(0));
        EXPECT_NE(nullptr, dump.FindThread(dump.exception->threadId));
        EXPECT_EQ(HashStackTraceText(log.own.empty() ? log.full : log.own), std::stoul(log.hash, nullptr, 16));
    }
    EXPECT_TRUE(Counters().empty());
}

TEST_F(DumpReportTest, OneCrashPlaceGivesOneHashAndAnotherPlaceAnother)
{
    const DumpLog first = Run("crash");
    const DumpLog second = Run("crash");
    const DumpLog elsewhere = Run("crash-elsewhere");
    EXPECT_FALSE(first.own.empty());
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.own, second.own);
    EXPECT_NE(first.hash, elsewhere.hash);
    // The place differs, the way to it from the executable's start does not.
    EXPECT_NE(first.own.substr(0, 9), elsewhere.own.substr(0, 9));
}

TEST_F(DumpReportTest, FramesOnlyInLibrariesAreHashedOverTheFullText)
{
    const DumpLog log = Run("crash-in-library");
    EXPECT_TRUE(log.own.empty());
    EXPECT_NE(std::u16string::npos, log.full.find(u"libc.so.6+")) << ToUtf8(log.full);
    EXPECT_EQ(std::u16string::npos, log.full.find(u"stand_in_game_client+")) << ToUtf8(log.full);
    EXPECT_EQ(HashStackTraceText(log.full), std::stoul(log.hash, nullptr, 16));
}

// A copy of the client and of its reporter, whose resource 102 holds a frame table with one
// record over the crash place whose program always fails: the walk then ends at its first
// frame, where without the table it went on through the frame pointers.
TEST_F(DumpReportTest, TheReportersFrameTableDecidesFramesOfTheExecutable)
{
    const DumpLog plain = Run("crash");
    const size_t blank = plain.own.find(u' ');
    ASSERT_NE(std::u16string::npos, blank);
    ASSERT_GT(plain.own.size(), blank + 1);  // more than one frame of the executable
    const uint32_t offset = static_cast<uint32_t>(std::stoul(ToUtf8(plain.own.substr(0, blank)), nullptr, 16));

    FrameRecord record;
    record.start = offset - 0x10;
    record.length = 0x20;
    record.kind = FrameRecord::kProgramStart;
    uint8_t bytes[FrameRecord::kBytes];
    record.Encode(bytes);
    std::string contents(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    contents += std::string("\0\0\0\0", 4);      // program 0 at the pool's start
    contents += std::string("\x0e\x07\x00", 3);  // ip = (nothing): fails
    const std::string table = m_folder.Write("table.zedi", test::MakeFrameTable(contents, 1, 1));

    const std::string folder = m_folder / "with-table";
    std::filesystem::create_directories(folder);
    const std::string client = folder + "/stand_in_game_client";
    const std::string reporter = folder + "/veskerrorhandler";
    std::filesystem::copy_file(ZEL_STAND_IN_CLIENT, client);
    std::filesystem::copy_file(ZEL_ERROR_HANDLER, reporter);
    ASSERT_TRUE(test::Objcopy({"--add-section", ".vesk.rsrc.102=" + table, reporter}));

    const DumpLog withTable = Run("crash", {}, client);
    EXPECT_EQ(plain.own.substr(0, blank + 1), withTable.own);
    EXPECT_EQ(HashStackTraceText(plain.own.substr(0, blank + 1)), std::stoul(withTable.hash, nullptr, 16));
}

// A thread that overflows its stack, the main one or another, leaves its stack in the dump, from
// just above its stack pointer (which lies in the guard below the stack, or below a stack that
// may grow no further) to the stack's top, and the walk goes back through the recursion to
// where it started, frame by frame under the functions' own names (in every build: no inlined
// frame, no optimiser's clone of another name); the two places hash apart.
TEST_F(DumpReportTest, AStackOverflowKeepsTheStackAndItsWayBack)
{
    const test::ProgramSymbols symbols(ZEL_STAND_IN_CLIENT);
    ASSERT_FALSE(symbols.IsEmpty());
    const struct {
        const char* mode;
        bool mainThread;
        std::vector<std::string> start;  // the frames below the recursion, innermost first
        const char* starter;             // the first of them as a debugger names it with or without line tables
    } rows[] = {
        {"overflow", true, {"(anonymous namespace)::OverflowOnMainThread()", "main"}, "::OverflowOnMainThread("},
        {"overflow-thread", false, {"(anonymous namespace)::OverflowThreadMain(void*)"}, "::OverflowThreadMain("},
    };
    std::vector<std::string> hashes;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        const DumpLog log = Run(row.mode);
        hashes.push_back(log.hash);
        const ProcessSnapshot dump = ReadDump(log.path);
        ASSERT_TRUE(dump.exception.has_value());
        EXPECT_EQ(static_cast<uint32_t>(SIGSEGV), dump.exception->code);
        EXPECT_EQ(row.mainThread, dump.exception->threadId == dump.processId.value_or(0));
        const MinidumpThread* thread = dump.FindThread(dump.exception->threadId);
        ASSERT_NE(nullptr, thread);
        const uint64_t stackPointer = thread->context.rsp;
        ASSERT_GT(thread->stackSize, 0u);
        EXPECT_GT(thread->stackStart + thread->stackSize, stackPointer);
        // The copy starts at the stack pointer's page or at most one frame of the recursion and
        // the guard above it.
        EXPECT_LE(thread->stackStart, (stackPointer & ~uint64_t{4095}) + 64 * 1024 + 8192);
        std::vector<uint8_t> stack(thread->stackSize);
        EXPECT_TRUE(dump.ReadMemory(thread->stackStart, stack.data(), stack.size()));

        // The walk: the recursion from the fault on, then the frames that started it.
        const std::vector<std::string> frames = symbols.Frames(log.own);
        SCOPED_TRACE(ToUtf8(log.own));
        ASSERT_GT(frames.size(), row.start.size() + 2);
        size_t recursion = 0;
        while (recursion < frames.size() && frames[recursion] == "(anonymous namespace)::OverflowTheStack(int)") {
            ++recursion;
        }
        EXPECT_GT(recursion, 2u);
        ASSERT_GE(frames.size(), recursion + row.start.size());
        for (size_t i = 0; i < row.start.size(); ++i) {
            EXPECT_EQ(row.start[i], frames[recursion + i]);
        }

        // A debugger walks the dump the same way back, when one is installed.
        const std::string backtrace = LldbBacktrace(log.path);
        if (!backtrace.empty()) {
            const size_t first = backtrace.find("frame #0: ");
            ASSERT_NE(std::string::npos, first) << backtrace;
            EXPECT_NE(std::string::npos, backtrace.find("OverflowTheStack", first)) << backtrace;
            EXPECT_NE(std::string::npos, backtrace.find(row.starter, first)) << backtrace;
        }
    }
    EXPECT_NE(hashes[0], hashes[1]);
}

// A thread stopped inside a C library function that keeps no frame pointer (poll, and the
// syscall function), where the frame-pointer register still holds the frame of the function
// that called it: the stack text starts at that function, then its callers down to main, and
// the two places hash apart.
TEST_F(DumpReportTest, AThreadStoppedInTheCLibraryStartsAtItsOwnCaller)
{
    const test::ProgramSymbols symbols(ZEL_STAND_IN_CLIENT);
    ASSERT_FALSE(symbols.IsEmpty());
    const struct {
        const char* mode;
        long systemCall;
        const char* waiting;
    } rows[] = {
        {"wait-in-poll", SYS_poll, "(anonymous namespace)::WaitInPoll()"},
        {"wait-in-syscall", SYS_ppoll, "(anonymous namespace)::WaitInSyscall()"},
    };
    std::vector<std::string> hashes;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        const DumpLog log = Run(row.mode, {}, "", [&row](test::StandInClient& client) {
            ASSERT_NE(0u, client.WaitUntilTraced());
            ASSERT_TRUE(client.WaitUntilInSystemCall(row.systemCall)) << client.GetOutput();
            EXPECT_EQ(0, ::syscall(SYS_tgkill, client.GetPid(), client.GetPid(), SIGABRT));
        });
        hashes.push_back(log.hash);
        const std::vector<std::string> frames = symbols.Frames(log.own);
        SCOPED_TRACE(ToUtf8(log.full));
        const std::vector<std::string> expected = {row.waiting, "(anonymous namespace)::WaitForTheTest(bool)", "main"};
        ASSERT_GE(frames.size(), expected.size() + 1);
        EXPECT_EQ(expected, std::vector<std::string>(frames.begin(), frames.begin() + 3));
        EXPECT_EQ("_start", frames.back());
    }
    EXPECT_NE(hashes[0], hashes[1]);
}

// A crash in a signal handler (one that raises its signal again): the text goes from the
// handler through the signal's trampoline to the function the signal interrupted, at the
// faulting instruction itself, then on to main.
TEST_F(DumpReportTest, TheTextGoesFromASignalHandlerToTheFunctionItInterrupted)
{
    const test::ProgramSymbols symbols(ZEL_STAND_IN_CLIENT);
    ASSERT_FALSE(symbols.IsEmpty());
    const DumpLog log = Run("reraise");
    SCOPED_TRACE(ToUtf8(log.full));
    const std::vector<std::string> expected = {"(anonymous namespace)::OnFaultReraise(int)",
                                               "(anonymous namespace)::WriteToUnmappedAddress()", "main", "_start"};
    EXPECT_EQ(expected, symbols.Frames(log.own));
}

// A debugger of the system opens the dump and shows the faulting frame, when one is installed.
TEST_F(DumpReportTest, LldbShowsTheFaultingFrame)
{
    if (!std::filesystem::exists("/usr/bin/lldb")) {
        GTEST_SKIP() << "lldb is not installed";
    }
    const DumpLog log = Run("crash");
    const std::string output = LldbBacktrace(log.path);
    EXPECT_NE(std::string::npos, output.find("stop reason = signal SIGSEGV")) << output;
    // The innermost frame names the client's faulting function and its source line; how the
    // function's namespace is spelt depends on how much debug information the build keeps.
    const size_t frame = output.find("frame #0: ");
    ASSERT_NE(std::string::npos, frame) << output;
    const std::string line = output.substr(frame, output.find('\n', frame) - frame);
    EXPECT_NE(std::string::npos, line.find("stand_in_game_client`")) << output;
    EXPECT_NE(std::string::npos, line.find("::WriteToUnmappedAddress()")) << output;
    EXPECT_NE(std::string::npos, line.find("StandInGameClient.cpp:")) << output;
}

}  // namespace
}  // namespace ZEL
