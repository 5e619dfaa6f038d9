// veskpatch as real processes, each started from a temporary installation folder with its own
// settings and runtime folders: one launcher per installation, the worker's early exit codes,
// and where the depot configuration comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>

#include "ShellTestApplication.h"
#include "ipc/InstanceRegistry.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "support/ChildProcess.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

using test::TempFolder;

constexpr double kProgramSeconds = 60.0;

class LauncherProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_folder / "run");
        std::filesystem::permissions(m_folder / "run", std::filesystem::perms::owner_all);
        m_environment.Set("XDG_RUNTIME_DIR", m_folder / "run");
        m_environment.Set("XDG_CONFIG_HOME", m_folder / "config");
        m_environment.Set("ZEL_MESSAGE_BOX_LOG", BoxLog());
        m_environment.Set("QT_QPA_PLATFORM", "offscreen");
        // A returning player: the region is known, so no launcher asks for one.
        m_folder.Write("config/VESK/veskpatch.cfg", "[Patcher]\nRegion=us\n");
    }
    void TearDown() override
    {
        for (uint32_t pid : m_started)
            test::WaitForExit(pid, 0);  // ends it
    }

    // A copy of veskpatch in the installation folder `name`, with a configuration beside it. The
    // copies of one test share a file name that no other test's launcher (or worker) has, nor
    // the same test's in a run beside this one, as launchers look for running programs of their
    // own name.
    std::string Install(const std::string& name,
                        const std::string& config = "<Config><Depots><Live Name=\"Live\"/></Depots></Config>")
    {
        const std::string program =
            m_folder / (name + "/veskpatch_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / name);
        std::filesystem::copy_file(ZEL_VESKPATCH, program);
        m_folder.Write(name + "/veskpatch.xml", config);
        return program;
    }
    uint32_t Start(const std::string& program, std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), program);
        uint32_t pid = 0;
        EXPECT_TRUE(os::StartProcess(program, arguments, pid));
        m_started.push_back(pid);
        return pid;
    }
    // Waits until a launcher has registered its window; its process id, or 0.
    static uint32_t WaitForWindow(uint32_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            InstanceInfo info;
            if (InstanceRegistry::Instance().FindRunning(u"veskpatch", info) && info.mainWindow != 0 &&
                info.processId == pid)
                return info.processId;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    bool WaitForBoxes(size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Boxes().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Kills a started launcher and reaps it.
    void Kill(uint32_t pid)
    {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        test::WaitForExit(pid, kProgramSeconds);
        m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
    }
    // Waits until `done` holds (or a minute has passed).
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::string BoxLog() const { return m_folder / "boxes.log"; }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> lines;
        std::string text = TempFolder::Read(BoxLog());
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    TempFolder m_folder;
    test::ScopedEnvironment m_environment;
    std::vector<uint32_t> m_started;
};

TEST_F(LauncherProcessTest, ASecondStartBringsTheFirstForward)
{
    const std::string program = Install("app");
    const uint32_t first = Start(program);
    ASSERT_EQ(first, WaitForWindow(first));
    const test::ProgramRun second = test::RunProgram({program, "-simple"}, kProgramSeconds);
    EXPECT_EQ(0, second.exitCode) << second.err;
    // Its one line is a whole one: whatever the terminal shows next starts a line of its own.
    EXPECT_NE(std::string::npos, second.err.find("brought forward\n")) << second.err;
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(0u, test::WaitForExit(first, 0) == 0 ? 1u : 0u);  // the first still ran
}

// Started from another folder, the launcher works in its installation folder: the configuration
// beside it is found (its depot is shown, no "Failed to find area") and its log lies there too.
TEST_F(LauncherProcessTest, TheLauncherWorksInItsInstallationFolder)
{
    const std::string program = Install("app");
    const std::string elsewhere = m_folder / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcessInFolder(program, {program}, elsewhere, pid));
    m_started.push_back(pid);
    ASSERT_EQ(pid, WaitForWindow(pid));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "app/veskpatch.0.log"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(LauncherProcessTest, ALauncherWithoutARecordForThisUserIsReported)
{
    const std::string program = Install("app");
    const uint32_t first = Start(program);
    ASSERT_EQ(first, WaitForWindow(first));
    test::ScopedEnvironment otherSession;
    std::filesystem::create_directory(m_folder / "other-run");
    std::filesystem::permissions(m_folder / "other-run", std::filesystem::perms::owner_all);
    otherSession.Set("XDG_RUNTIME_DIR", m_folder / "other-run");
    const test::ProgramRun second = test::RunProgram({program}, kProgramSeconds);
    EXPECT_EQ(0, second.exitCode) << second.err;
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(0u, Boxes()[0].rfind("Critical|Vesk Patcher Running|Another user is currently running", 0));
}

// A launcher killed as it runs leaves its crash-annotation section and its window's socket; the
// next launcher's start removes both.
TEST_F(LauncherProcessTest, AKilledLaunchersSectionAndSocketGoAtTheNextStart)
{
    const std::string program = Install("app");
    const uint32_t first = Start(program);
    ASSERT_EQ(first, WaitForWindow(first));
    InstanceInfo info;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"veskpatch", info));
    const std::string section = "/dev/shm/Vesk.CrashHandler.DebugSection-" + std::to_string(first);
    const std::filesystem::path socket = m_folder / ("run/vesk/windows/" + std::to_string(info.mainWindow));
    Kill(first);
    // The section's name is machine-wide: a program that another test starts meanwhile may already
    // have removed it as the section of an ended process. One is stood in for it then, so that the
    // next start still has to remove it.
    if (!std::filesystem::exists(section))
        std::ofstream(section) << "left by a killed launcher";
    EXPECT_TRUE(std::filesystem::exists(section));
    EXPECT_TRUE(std::filesystem::exists(socket));

    const uint32_t second = Start(program);
    ASSERT_EQ(second, WaitForWindow(second));
    EXPECT_FALSE(std::filesystem::exists(section));
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(std::filesystem::exists("/dev/shm/Vesk.CrashHandler.DebugSection-" + std::to_string(second)));
}

// A launcher killed while the graphics runtime setup runs leaves the setup's folder, from which
// the setup still runs; once the setup has ended, the next launcher's start removes it.
TEST_F(LauncherProcessTest, ASetupFolderOfAKilledLauncherGoesAtTheNextStart)
{
    TempFolder served;  // made before $TMPDIR names the test's temporary folder
    const std::filesystem::path temporary = m_folder / "tmp";
    std::filesystem::create_directory(temporary);
    m_environment.Set("TMPDIR", temporary);
    const std::string record = m_folder / "setup.record";
    const std::string go = m_folder / "setup.go";
    ASSERT_EQ(0, ::mkfifo(go.c_str(), 0600));
    const std::string setup =
        "#!/bin/sh\necho $$ > " + record + ".pid\necho ran > " + record + "\nread go < " + go + "\n";
    served.Write("patcher/dxwebsetup.exe", setup);
    test::TestServer server(served.Path().string());
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(setup), QCryptographicHash::Sha256).toHex().toStdString();
    const test::ProgramRun killed = test::RunProgram(
        {ZEL_LAUNCHER_PART, "setup", server.HttpsUrl("/patcher/dxwebsetup.exe"), digest, test::TestServer::CaFile()},
        kProgramSeconds, {"no_proxy=*"}, [&](pid_t pid) {
            EXPECT_TRUE(WaitUntil([&] { return TempFolder::Read(record) == "ran\n"; }));
            ::kill(pid, SIGKILL);
        });
    EXPECT_EQ(128 + SIGKILL, killed.exitCode) << killed.err;
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(temporary))
        left.push_back(entry.path());
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0u, left[0].filename().string().rfind("vesk-setup-", 0)) << left[0];
    EXPECT_TRUE(std::filesystem::exists(left[0] / "dxwebsetup.exe"));

    // The setup ends.
    os::Handle process = os::OpenProcess(static_cast<uint32_t>(std::stoul(TempFolder::Read(record + ".pid"))));
    ASSERT_NE(os::kNullHandle, process);
    int release = -1;
    EXPECT_TRUE(WaitUntil([&] { return (release = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
    EXPECT_EQ(3, ::write(release, "go\n", 3));
    ::close(release);
    EXPECT_EQ(0, os::WaitForAny(&process, 1, kProgramSeconds));
    os::CloseHandle(process);

    const uint32_t next = Start(Install("app"));
    ASSERT_EQ(next, WaitForWindow(next));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(LauncherProcessTest, TwoInstallationsRunSideBySideWithAWarning)
{
    const uint32_t first = Start(Install("one"));
    ASSERT_EQ(first, WaitForWindow(first));
    const uint32_t second = Start(Install("two"));
    ASSERT_EQ(second, WaitForWindow(second));
    ASSERT_TRUE(WaitForBoxes(1));
    EXPECT_EQ(std::vector<std::string>{"Warning|Vesk Patcher Still Running|An instance of the Vesk Patcher still "
                                       "appears to be running. You may experience difficulties patching.|Ok"},
              Boxes());
}

// The configuration built into the program wins over the file beside it; without one, the file
// counts. A depot missing from the one that counts stops the start with "Failed to find area".
TEST_F(LauncherProcessTest, TheEmbeddedConfigurationWinsOverTheFile)
{
    const std::string withDepot = "<Config><Depots><Live Name=\"Live\"/></Depots></Config>";
    const std::string embedded = Install("embedded", "<Config><Depots/></Config>");
    const std::string document = m_folder.Write("embedded.xml", withDepot);
    const std::string command = std::string(ZEL_OBJCOPY) + " --add-section .vesk.rsrc.103=" + document + " " + embedded;
    ASSERT_EQ(0, std::system(command.c_str()));
    const uint32_t started = Start(embedded, {"-depot", "Live"});
    EXPECT_EQ(started, WaitForWindow(started));
    EXPECT_TRUE(Boxes().empty());
    test::WaitForExit(started, 0);

    const std::string plain = Install("plain", "<Config><Depots/></Config>");
    const test::ProgramRun run = test::RunProgram({plain, "-depot", "Live"}, kProgramSeconds);
    EXPECT_EQ(1, run.exitCode) << run.err;
    EXPECT_EQ(std::vector<std::string>{"Critical|Error!|Failed to find area|Ok"}, Boxes());
}

// A launcher that finds no depot to start with says what it looked for in its log and ends with
// an exit code that tells a script so; the player still sees "Failed to find area".
TEST_F(LauncherProcessTest, NoDepotToStartWithIsLoggedAndEndsWithAnError)
{
    struct Row {
        const char* folder;
        const char* config;  // null: no veskpatch.xml at all
        std::vector<std::string> arguments;
        std::string logLine;
    };
    const std::vector<Row> rows = {
        {"unknown",
         "<Config><Depots><Live Name=\"Live\"/><Beta Name=\"Beta\"/></Depots></Config>",
         {"-depot", "Lvie"},
         "The depot \"Lvie\" asked for with -depot is not in the configuration; its depots: Live, Beta"},
        {"empty", "<Config><Depots/></Config>", {}, "The configuration names no depot"},
        {"none", nullptr, {}, "The configuration names no depot"},
    };
    for (const Row& row : rows) {
        const std::string program = Install(row.folder, row.config != nullptr ? row.config : "");
        if (row.config == nullptr)
            std::filesystem::remove(m_folder / (std::string(row.folder) + "/veskpatch.xml"));
        std::filesystem::remove(BoxLog());
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const test::ProgramRun run = test::RunProgram(arguments, kProgramSeconds);
        EXPECT_EQ(1, run.exitCode) << row.folder << run.err;
        EXPECT_EQ(std::vector<std::string>{"Critical|Error!|Failed to find area|Ok"}, Boxes()) << row.folder;
        const std::string log = TempFolder::Read(m_folder / (std::string(row.folder) + "/veskpatch.0.log"));
        EXPECT_NE(std::string::npos, log.find(row.logLine)) << row.folder << ":\n" << log;
    }
}

// The programs that show a window, started from a terminal where no display can be reached: one
// line that says so, and an exit code that is not a crash's. The terminal is read until no
// process holds it any more, so that the lines of the crash reporter the launcher and the
// installer start would show too.
TEST_F(LauncherProcessTest, WindowProgramsWithoutADisplaySaySoInOneLine)
{
    struct Row {
        const char* program;
        std::string name;
        std::vector<std::string> environment;
    };
    const std::vector<std::string> unset = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    // A display that cannot exist: a socket of this test's own that nothing listens on, whatever
    // X servers run on the machine.
    const std::string socket = m_folder / "no-display";
    const int bound = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    ASSERT_EQ(0, ::bind(bound, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    ::close(bound);
    std::vector<std::string> unreachable = unset;
    unreachable[0] = "DISPLAY=" + socket;
    unreachable.push_back("XAUTHORITY=" + (m_folder / "no-authority"));
    const std::vector<Row> rows = {
        {ZEL_VESKPATCH, "veskpatch", unset},
        {ZEL_VESKINSTALL, "veskinstall", unset},
        {ZEL_UPDRAFT, "updraft", unset},
        {ZEL_VESKPATCH, "veskpatch", unreachable},
        {ZEL_VESKINSTALL, "veskinstall", unreachable},
        {ZEL_VESKPATCH, "veskpatch", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"}},
    };
    for (const Row& row : rows) {
        const test::ProgramRun run = test::RunProgramOnTerminal({row.program}, kProgramSeconds, row.environment);
        EXPECT_EQ(1, run.exitCode) << row.name << ": " << run.out;
        EXPECT_EQ(0, run.out.rfind(row.name + ": a display is needed to show its window", 0)) << run.out;
        EXPECT_EQ(1, std::count(run.out.begin(), run.out.end(), '\n')) << run.out;
    }
}

TEST_F(LauncherProcessTest, TheWorkerEndsEarlyWithoutItsLauncher)
{
    const std::string self = std::to_string(os::GetCurrentProcessId());
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
    } rows[] = {
        {{"-patch", "-pid"}, 1},
        {{"-patch", "-pid", self}, 1},
        {{"-patch", "-pid", self, "-channel", "0"}, 1},
        {{"-patch", "-pid", "x", "-channel", "4"}, 1},
        {{"-patch", "-channel", "999", "-pid", self}, 2},
    };
    for (const auto& row : rows) {
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.begin(), ZEL_VESKPATCH);
        const test::ProgramRun run = test::RunProgram(arguments, kProgramSeconds);
        EXPECT_EQ(row.exitCode, run.exitCode) << arguments.size() << run.err;
    }
}

}  // namespace
}  // namespace ZEL
