// Messages between running programs, with real processes: "veskpatch -autolaunch R C" hands the
// realm and character to a running game (a stand-in) or, without one, to this process's
// launcher window; what is not forwarded; and the RAT program's private ticket.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ShellTestApplication.h"
#include "WindowTestSupport.h"
#include "cinder/cinderui/window/RatTicket.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatcherTask.h"
#include "ipc/InstanceRegistry.h"
#include "os/Process.h"
#include "os/WindowMessage.h"
#include "support/ChildProcess.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

constexpr double kSeconds = 60.0;

class InstanceMessagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(m_folder.Path() / "run");
        std::filesystem::permissions(m_folder.Path() / "run", std::filesystem::perms::owner_all);
        m_variables.Set("XDG_RUNTIME_DIR", m_folder / "run");
        m_environment.Folder().Write("config/VESK/veskpatch.cfg", "[Patcher]\nRegion=us\n");
    }

    // Runs a program to its end while this process's window keeps taking messages: its exit code.
    static int RunWhileServing(const std::vector<std::string>& arguments)
    {
        uint32_t pid = 0;
        if (!os::StartProcess(arguments[0], arguments, pid))
            return -1;
        os::Handle process = os::OpenProcess(pid);
        int code = -1;
        const bool ended = QTest::qWaitFor([&] { return os::GetProcessExitCode(process, code); }, kSeconds * 1000);
        os::CloseHandle(process);
        if (!ended)
            test::WaitForExit(pid, 0);
        return code;
    }
    // The stand-in game, registered once it has written its "ready" file.
    uint32_t StartGame(bool withWindow)
    {
        std::vector<std::string> arguments = {ZEL_STAND_IN_GAME_WINDOW, m_folder.Path().string()};
        if (!withWindow)
            arguments.push_back("--no-window");
        uint32_t pid = 0;
        EXPECT_TRUE(os::StartProcess(arguments[0], arguments, pid));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return std::filesystem::exists(m_folder.Path() / "ready"); }, kSeconds * 1000));
        return pid;
    }
    std::string GameMessages() const
    {
        const auto path = m_folder.Path() / "messages";
        return std::filesystem::exists(path) ? test::TempFolder::Read(path.string()) : std::string();
    }
    std::unique_ptr<VeskPatchUI> StartLauncher(const char* document = test::kDepotsDocument)
    {
        EXPECT_TRUE(InstanceRegistry::Instance().Register(u"veskpatch"));
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(document);
        EXPECT_TRUE(window->Start());
        window->show();  // takes messages from here on, and records its window
        return window;
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_folder;
    test::ScopedEnvironment m_variables;
};

TEST_F(InstanceMessagesTest, AnAutoLaunchReachesTheRunningLauncher)
{
    auto window = StartLauncher();
    ASSERT_EQ(0, RunWhileServing({ZEL_VESKPATCH, "-autolaunch", "5", std::to_string((uint64_t{1} << 32) + 7)}));
    QCoreApplication::processEvents();  // the queued continuation
    EXPECT_EQ(5, window->AutoLaunchRealm());
    EXPECT_EQ((uint64_t{1} << 32) + 7, window->AutoLaunchCharacter());
    EXPECT_TRUE(window->AutoLaunch());
}

// A run that waits until the test lets it end, so that the running task can be looked at.
class HeldRun : public PatcherTask {
public:
    std::atomic<bool> release{false};

protected:
    void run() override
    {
        while (!release)
            QThread::msleep(5);
    }
};

// With no sign-in needed, the request goes on to the version list for the play.
TEST_F(InstanceMessagesTest, WithoutASignInTheVersionListForThePlayStarts)
{
    HeldRun* run = nullptr;
    VeskPatchUI::SetPatchRunnerFactory([&run](PatchingDirector*) { return run = new HeldRun(); });
    auto window = StartLauncher(
        "<Config><Depots><Live Name=\"Live\"><SettingsDirectory>VESK</SettingsDirectory>"
        "</Live></Depots></Config>");
    ASSERT_EQ(0, RunWhileServing({ZEL_VESKPATCH, "-autolaunch", "5", "7"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return run != nullptr; }, kSeconds * 1000));
    EXPECT_EQ(VeskPatchUI::TaskVersionsForPlay, window->TaskTypeRunning());
    EXPECT_TRUE(window->AutoLaunch());
    if (run)
        run->release = true;
    VeskPatchUI::SetPatchRunnerFactory(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->TaskTypeRunning() == 0; }, kSeconds * 1000));
}

TEST_F(InstanceMessagesTest, ARunningGameIsAskedFirst)
{
    auto window = StartLauncher();
    const uint32_t game = StartGame(true);
    ASSERT_EQ(0, RunWhileServing({ZEL_VESKPATCH, "-autolaunch", "12", "18446744073709551615"}));
    EXPECT_EQ(0, test::WaitForExit(game, kSeconds));
    EXPECT_EQ("1030 12 0\n1031 4294967295 4294967295\n", GameMessages());
    EXPECT_EQ(0, window->AutoLaunchRealm());
    EXPECT_FALSE(window->AutoLaunch());
}

// A realm or character 0 forwards nothing; a game registered without a window takes nothing,
// and the launcher is then not asked either.
TEST_F(InstanceMessagesTest, NothingIsForwardedWithoutBothIdsOrWithoutAWindow)
{
    auto window = StartLauncher();
    const uint32_t game = StartGame(false);
    EXPECT_FALSE(VeskPatchUI::ForwardAutoLaunch(5, 0));
    EXPECT_FALSE(VeskPatchUI::ForwardAutoLaunch(0, 7));
    EXPECT_FALSE(VeskPatchUI::ForwardAutoLaunch(5, 7));
    QCoreApplication::processEvents();
    EXPECT_EQ(0, window->AutoLaunchRealm());
    EXPECT_EQ(0u, window->AutoLaunchCharacter());
    test::WaitForExit(game, 0);  // still waiting for a message: ended here
    EXPECT_EQ("", GameMessages());
}

// The realm message alone changes nothing visible; the character message sets the launch going:
// with a sign-in still missing, the play button offers it.
TEST_F(InstanceMessagesTest, TheRealmAloneOnlyStoresIt)
{
    auto window = StartLauncher();
    InstanceInfo self;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"veskpatch", self));
    ASSERT_NE(0u, self.mainWindow);
    // A sender of this user on another thread, as the crash reporter or a later launcher would.
    int64_t answer = 0;
    std::thread sender([&] { (void)os::SendWindowMessage(self.mainWindow, 0x0400 + 6, 9, 0, kSeconds, answer); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->AutoLaunchRealm() == 9; }, kSeconds * 1000));
    sender.join();
    EXPECT_EQ(1, answer);
    EXPECT_FALSE(window->AutoLaunch());
    window->Form()->loginButton->setText("LOGIN");
    std::thread character([&] { (void)os::SendWindowMessage(self.mainWindow, 0x0400 + 7, 0, 33, kSeconds, answer); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->AutoLaunch(); }, kSeconds * 1000));
    character.join();
    EXPECT_EQ(33u, window->AutoLaunchCharacter());
    EXPECT_EQ("PLAY", window->Form()->loginButton->text().toStdString());
}

// The ticket is private (0600), read by the program through the path it was given, in the
// program's own folder, and never a file of any folder: the temporary folder stays empty.
TEST_F(InstanceMessagesTest, TheRatTicketIsPrivateAndNamedInNoFolder)
{
    test::ShellApplication();
    const std::filesystem::path temporary = m_folder.Path() / "tmp";
    std::filesystem::create_directory(temporary);
    m_variables.Set("TMPDIR", temporary.string());
    const std::string program = m_folder.Write(
        "rat/vesk_rat",
        "#!/bin/sh\n[ \"$1\" = --ticket ] || exit 1\n{ cat \"$2\"; echo; stat -L -c %a \"$2\"; pwd; } > \"$0.seen\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    auto ticket = std::make_unique<RatTicket>();
    QSignalSpy finished(ticket.get(), &RatTicket::finished);
    ASSERT_TRUE(ticket->Start(program, "TOKEN-123"));
    EXPECT_EQ(0u, ticket->TicketPath().rfind("/proc/self/fd/", 0)) << ticket->TicketPath();
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
    EXPECT_TRUE(finished.wait(kSeconds * 1000));
    EXPECT_EQ("TOKEN-123\n600\n" + (m_folder.Path() / "rat").string() + "\n",
              test::TempFolder::Read(program + ".seen"));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// A launcher killed while the RAT program runs leaves no ticket on disk: the program alone holds
// it, still reads it through its path, and takes it along when it ends.
TEST_F(InstanceMessagesTest, AKilledLauncherLeavesTheTicketToTheProgramAlone)
{
    test::ShellApplication();
    const std::filesystem::path temporary = m_folder.Path() / "tmp";
    std::filesystem::create_directory(temporary);
    const std::string program = m_folder.Write(
        "rat/vesk_rat", "#!/bin/sh\ncat \"$2\" > \"$0.seen\"\nread go < \"$0.go\"\ncat \"$2\" > \"$0.after\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string go = program + ".go";
    ASSERT_EQ(0, ::mkfifo(go.c_str(), 0600));
    const test::ProgramRun launcher = test::RunProgram(
        {ZEL_LAUNCHER_PART, "rat", program, "TOKEN-9"}, kSeconds,
        {"TMPDIR=" + temporary.string(), "QT_QPA_PLATFORM=offscreen"}, [&](pid_t pid) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return test::TempFolder::Read(program + ".seen") == "TOKEN-9"; },
                                        kSeconds * 1000));
            ::kill(pid, SIGKILL);
        });
    EXPECT_EQ(128 + SIGKILL, launcher.exitCode) << launcher.out << launcher.err;
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
    // The program goes on after the launcher's end and reads its ticket once more.
    int release = -1;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (release = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                kSeconds * 1000));
    EXPECT_EQ(3, ::write(release, "go\n", 3));
    ::close(release);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::TempFolder::Read(program + ".after") == "TOKEN-9"; }, kSeconds * 1000));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

// A game killed with its window open leaves its record and its window's socket (no reader takes
// them for a running game); the next program that registers and opens a window, here the
// launcher, removes both.
TEST_F(InstanceMessagesTest, AKilledGamesRecordAndSocketGoWhenTheLauncherRegisters)
{
    const uint32_t game = StartGame(true);
    InstanceInfo info;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"vesk", info));
    const std::filesystem::path runtime = m_folder.Path() / "run/vesk";
    const std::filesystem::path record = runtime / "registry/SOFTWARE/Morva/Instances/vesk.key";
    const std::filesystem::path socket = runtime / "windows" / std::to_string(info.mainWindow);
    ::kill(static_cast<pid_t>(game), SIGKILL);
    test::WaitForExit(game, kSeconds);
    EXPECT_TRUE(std::filesystem::exists(record));
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_FALSE(InstanceRegistry::Instance().FindRunning(u"vesk", info));

    auto window = StartLauncher();
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_FALSE(std::filesystem::exists(socket));
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"veskpatch", info));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(runtime / "windows"),
                               std::filesystem::directory_iterator()));
}

// The window's RAT button starts the depot's program relative to the installation.
TEST_F(InstanceMessagesTest, TheRatButtonStartsTheDepotsProgram)
{
    const std::string program = m_folder.Write("rat/vesk_rat", "#!/bin/sh\necho \"$1\" > \"$0.seen\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    auto window = StartLauncher(
        ("<Config><Depots><Live Name=\"Live\"><RATExecutable>" + program + "</RATExecutable></Live></Depots></Config>")
            .c_str());
    window->Form()->launchRATButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(program + ".seen"); }, kSeconds * 1000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::TempFolder::Read(program + ".seen") == "--ticket\n"; }, kSeconds * 1000));
}

}  // namespace
}  // namespace ZEL
