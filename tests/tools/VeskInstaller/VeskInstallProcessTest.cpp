// A real veskinstall process, in a folder of its own with its configuration file and a stand-in
// crash reporter beside it: the elevated copy driven by a stand-in window through connect,
// options, cancel and finish; its crash annotations; and the window process's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "ipc/DebugSectionFormat.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"
#include "tools/VeskInstaller/StandInWindow.h"

namespace ZEL::test {
namespace {

// Hard-links (or copies) a built program into the test's folder: the installer reads its
// configuration and starts its reporter from its own folder.
void PlaceProgram(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::create_hard_link(from, to, error);
    if (error) {
        std::filesystem::copy_file(from, to);
    }
}

class VeskInstallProcess : public testing::Test {
protected:
    VeskInstallProcess()
    {
        PlaceProgram(ZEL_VESKINSTALL, m_program);
        PlaceProgram(ZEL_STUB_REPORTER, m_folder / "veskinstallerrorhandler.exe");
        m_folder.Write("veskinstall.cfg", "[Installer]\r\nSettingsDirectory = VESK Test\r\n");
        SetVariable("XDG_CONFIG_HOME", m_folder / "config");
        SetVariable("XDG_STATE_HOME", m_folder / "state");
        SetVariable("ZEL_TEST_REPORT", m_folder / "reporter.txt");
        SetVariable("LC_ALL", "C");
    }
    ~VeskInstallProcess() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
    }

    void SetVariable(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old != nullptr ? old : "");
        ::setenv(name, value.c_str(), 1);
    }

    // Starts veskinstall with the words after its name.
    uint32_t Start(const std::vector<std::string>& words)
    {
        std::vector<std::string> arguments = {m_program};
        arguments.insert(arguments.end(), words.begin(), words.end());
        uint32_t pid = 0;
        EXPECT_TRUE(os::StartProcess(m_program, arguments, pid));
        return pid;
    }

    // Starts the elevated copy on the window's channel with the words added.
    uint32_t StartCopy(const std::vector<std::string>& words = {})
    {
        std::vector<std::string> arguments = m_window.CopyArguments();
        arguments.insert(arguments.end(), words.begin(), words.end());
        return Start(arguments);
    }

    // The exit code read as the window reads it: the error location.
    static int32_t ExitLocation(int exitCode)
    {
        int32_t location = 0;
        int32_t code = 0;
        LocationFromExitCode(exitCode, location, code);
        return location;
    }

    // "key=value" of every record of the process's crash-annotation section; nothing when it
    // has none.
    static std::vector<std::string> ReadSection(uint32_t pid)
    {
        char name[DebugSectionFormat::kNameCapacity];
        DebugSectionFormat::SectionName(pid, name);
        size_t size = 0;
        os::Handle handle = os::OpenNamedSharedMemory(name, true, size);
        std::vector<std::string> lines;
        if (handle == os::kNullHandle) {
            return lines;
        }
        const void* view = os::MapNamedSharedMemory(handle, size, true);
        os::CloseHandle(handle);
        if (view == nullptr) {
            ADD_FAILURE() << "the section cannot be mapped";
            return lines;
        }
        zel::vector<DebugSectionEntry> entries;
        DebugSectionFormat::ReadEntries(view, size, entries);
        for (const DebugSectionEntry& entry : entries) {
            lines.push_back(ToUtf8(entry.key.c_str()) + "=" + ToUtf8(entry.value.c_str()));
        }
        os::UnmapSharedMemory(const_cast<void*>(view), size);
        return lines;
    }

    TempFolder m_folder;
    std::string m_program = m_folder / "veskinstall";
    StandInWindow m_window;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// A copy that cannot open the window's channel ends with 5111 and the window hears nothing.
TEST_F(VeskInstallProcess, WrongChannelEndsWith5111AndSendsNothing)
{
    const std::string pid = std::to_string(os::GetCurrentProcessId());
    for (uint32_t handle : {m_window.MappingHandle() + 1, 4000u}) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016X", handle);
        const uint32_t copy = Start({"-channel", hex, "-pid", pid});
        EXPECT_EQ(5111, ExitLocation(WaitForExit(copy, 120.0))) << handle;
        EXPECT_FALSE(m_window.Channel().Accept(0.0f));
    }
}

// The options record is the copy's first word: a copy whose options are cut ends with 5113, a
// window that goes away before sending them gives 5112.
TEST_F(VeskInstallProcess, OptionsThatCannotBeReadEndTheCopy)
{
    struct Row {
        const char* name;
        Record options;
        int32_t location;
    };
    Record cutMode = StandInWindow::OptionsRecord(u"/games/vesk", 1);
    cutMode.resize(cutMode.size() - 2);
    const Record cutDirectory = U32Bytes({20, 0x00410041});
    for (const Row& row : {Row{"cut mode", cutMode, 5113}, Row{"cut directory", cutDirectory, 5113},
                           Row{"no options", Record(), 5112}}) {
        StandInWindow window;
        const uint32_t copy = Start(window.CopyArguments());
        ASSERT_TRUE(window.WaitForCopy(60.0)) << row.name;
        if (row.options.empty()) {
            window.Channel().Close();
        } else {
            ASSERT_TRUE(window.Send(row.options));
        }
        EXPECT_EQ(row.location, ExitLocation(WaitForExit(copy, 120.0))) << row.name;
        if (!row.options.empty()) {
            EXPECT_TRUE(window.CollectUntilFinished(30.0).empty()) << row.name;
        }
    }
}

// The stand-in window drives the copy: options, then (or not) a cancel that is waiting before
// the copy's first record. The test's installer has no uninstall key: an installation that goes
// on fails before it writes anything and rolls back.
TEST_F(VeskInstallProcess, CopyRunsOptionsCancelAndFinish)
{
    struct Row {
        const char* name;
        uint32_t mode;
        bool cancel;
        std::vector<std::string> lines;
        int exitCode = 0;  // the last error location, as the process carries it
    };
    const std::vector<std::string> rollback = {"INF Rolling back installation...", "progress 100",
                                               "status Rolling back..."};
    const std::vector<Row> rows = {
        {"cancel new installation",
         1,
         true,
         {"INF Preparing installation...", "INF Processing cancellation request.", "status Starting...", rollback[0],
          rollback[1], rollback[2], "finish 3"}},
        {"cancel upgrade",
         4,
         true,
         {"INF Preparing installation...", "INF Processing cancellation request.", "status Starting...", "finish 3"}},
        {"new installation",
         1,
         false,
         {"INF Preparing installation...", "status Starting...", "INF Reading bundle information...", "error 0 5162 0",
          "ERR Error creating uninstall registry entry. Installer.UninstallKey is not configured.", rollback[0],
          rollback[1], rollback[2], "finish 2"},
         162},
    };
    for (const Row& row : rows) {
        StandInWindow window;
        const uint32_t copy = Start(window.CopyArguments());
        ASSERT_TRUE(window.WaitForCopy(60.0)) << row.name;
        // Holds the copy while both records go out, so the cancel waits for its first poll.
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(copy), SIGSTOP));
        int status = 0;
        ASSERT_EQ(static_cast<pid_t>(copy), ::waitpid(static_cast<pid_t>(copy), &status, WUNTRACED));
        ASSERT_TRUE(window.Send(StandInWindow::OptionsRecord(u"/games/vesk", row.mode)));
        if (row.cancel) {
            ASSERT_TRUE(window.Send(StandInWindow::CancelRecord()));
        }
        ASSERT_EQ(0, ::kill(static_cast<pid_t>(copy), SIGCONT));
        EXPECT_EQ(row.lines, Describe(window.CollectUntilFinished(120.0))) << row.name;
        EXPECT_EQ(row.exitCode, WaitForExit(copy, 120.0)) << row.name;
    }
}

// While the copy waits for its options its section holds the eight values of the start-up,
// the display name translated; the reporter beside it was started on that section.
TEST_F(VeskInstallProcess, CrashSectionHoldsTheStartUpValues)
{
    const uint32_t copy = StartCopy({"-language", "german"});
    ASSERT_TRUE(m_window.WaitForCopy(60.0));
    const std::vector<std::string> values = ReadSection(copy);
    std::string commandLine = m_program;
    for (const std::string& word : m_window.CopyArguments()) {
        commandLine += " " + word;
    }
    commandLine += " -language german";
    const std::vector<std::string> expected = {
        "CommandLine=" + commandLine,
        "BuildType=Release",
        "Channel=Channel_1",
        "ApplicationName=VeskInstall",
        "ApplicationDisplayName=VESK-Installationsprogramm",
        "ConfigFile=veskinstall.cfg",
        "BuildVersion=STABLE-203-3C-821189",
        "SettingsPath=" + (m_folder / "config") + "/VESK Test",
    };
    EXPECT_EQ(expected, values);

    // The stand-in reporter writes its command line once "SettingsPath" is there.
    const std::string report = m_folder / "reporter.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream file(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line) && line != "--";) {
        lines.push_back(line);
    }
    char name[DebugSectionFormat::kNameCapacity];
    DebugSectionFormat::SectionName(copy, name);
    EXPECT_EQ((std::vector<std::string>{m_folder / "veskinstallerrorhandler.exe", "-attach", "-pid",
                                        std::to_string(copy), "-section", name}),
              lines);

    m_window.Channel().Close();
    EXPECT_EQ(5112, ExitLocation(WaitForExit(copy, 120.0)));
}

// The language: "-language" (any case), else the user's locale; one without a translation runs
// in English. The crash section's display name shows which catalogue was loaded.
TEST_F(VeskInstallProcess, LanguageChoiceShowsInTheDisplayName)
{
    struct Row {
        std::vector<std::string> words;
        const char* locale;
        const char* displayName;
    };
    const std::vector<Row> rows = {
        {{"-language", "GERMAN"}, "fr_FR.UTF-8", "VESK-Installationsprogramm"},
        {{"-language", "korean"}, "de_DE.UTF-8", "VESK - Installer"},
        {{"-language", "klingon"}, "de_DE.UTF-8", "VESK - Installer"},
        {{}, "fr_FR.UTF-8", "VESK - Logiciel d'installation"},
        {{}, "ko_KR.UTF-8", "VESK - Installer"},
    };
    SetVariable("LC_MESSAGES", "");
    SetVariable("LANG", "");
    for (const Row& row : rows) {
        ::setenv("LC_ALL", row.locale, 1);
        StandInWindow window;
        std::vector<std::string> arguments = window.CopyArguments();
        arguments.insert(arguments.end(), row.words.begin(), row.words.end());
        const uint32_t copy = Start(arguments);
        ASSERT_TRUE(window.WaitForCopy(60.0));
        const std::vector<std::string> values = ReadSection(copy);
        EXPECT_NE(values.end(),
                  std::find(values.begin(), values.end(), std::string("ApplicationDisplayName=") + row.displayName))
            << row.locale << " " << testing::PrintToString(values);
        window.Channel().Close();
        EXPECT_EQ(5112, ExitLocation(WaitForExit(copy, 120.0)));
    }
}

// "-debug" anywhere in the command line, also inside a longer word, leaves the process without
// section and reporter; the test is case-sensitive.
TEST_F(VeskInstallProcess, DebugTextTurnsTheCrashClientOff)
{
    struct Row {
        std::vector<std::string> words;
        bool annotated;
    };
    for (const Row& row :
         {Row{{"-debug"}, false}, Row{{"-source", "/media/x-debugging"}, false}, Row{{"-DEBUG"}, true}}) {
        StandInWindow window;
        std::vector<std::string> arguments = window.CopyArguments();
        arguments.insert(arguments.end(), row.words.begin(), row.words.end());
        const uint32_t copy = Start(arguments);
        ASSERT_TRUE(window.WaitForCopy(60.0));
        EXPECT_EQ(row.annotated ? 8u : 0u, ReadSection(copy).size()) << row.words.back();
        window.Channel().Close();
        EXPECT_EQ(5112, ExitLocation(WaitForExit(copy, 120.0)));
    }
}

// The window process opens its log (the configured file, else the state folder's
// veskinstall.log), writes its first line and shows its window until the player closes it (here
// the test ends it).
TEST_F(VeskInstallProcess, WindowProcessLogsAndShowsItsWindow)
{
    const auto logged = [](const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string log = TempFolder::Read(path);
            if (log.find("initializing...\r\n") != std::string::npos) {
                return log;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return TempFolder::Read(path);
    };
    const uint32_t first = Start({"-language", "french"});
    const std::string log = logged(m_folder / "state/veskinstall.log");
    EXPECT_NE(std::string::npos, log.find(" VESK installer STABLE-203-3C-821189 initializing...\r\n")) << log;
    ::kill(static_cast<pid_t>(first), SIGTERM);
    EXPECT_EQ(128 + SIGTERM, WaitForExit(first, 120.0));

    m_folder.Write("veskinstall.cfg", "[Installer]\r\nLogFile = " + (m_folder / "own.log") + "\r\n");
    const uint32_t second = Start({"-pid", "0"});
    EXPECT_NE(std::string::npos, logged(m_folder / "own.log").find("initializing..."));
    ::kill(static_cast<pid_t>(second), SIGTERM);
    EXPECT_EQ(128 + SIGTERM, WaitForExit(second, 120.0));
}

}  // namespace
}  // namespace ZEL::test
