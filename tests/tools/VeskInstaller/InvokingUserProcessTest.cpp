// The elevated copy as it runs for a player: a real process running as root with PKEXEC_UID of
// an unprivileged user, driven by the stand-in window. The user is made by the test (useradd,
// with a temporary home) and removed afterwards; without root the test is skipped. The copy
// writes the user's entries, record and settings into that home, gives them to the user and
// opens the install folder for them; a failure after them leaves the machine as before.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "tools/VeskInstaller/InstallMachineFixture.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;

// Runs a system tool to its end; its exit code.
int RunTool(const std::vector<std::string>& arguments)
{
    uint32_t pid = 0;
    if (!os::StartProcess(arguments[0], arguments, pid)) {
        return -1;
    }
    return WaitForExit(pid, 120.0);
}

class InvokingUser : public testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the copy runs for another user only as root";
        }
        m_name = "vesktest" + std::to_string(::getpid());
        fs::create_directories(Home());
        ASSERT_EQ(0, RunTool({"/usr/sbin/useradd", "--no-create-home", "--home-dir", Home(), "--shell",
                              "/usr/sbin/nologin", "--user-group", m_name}));
        m_userMade = true;
        const struct passwd* entry = ::getpwnam(m_name.c_str());
        ASSERT_NE(nullptr, entry);
        m_uid = entry->pw_uid;
        m_gid = entry->pw_gid;
        ASSERT_EQ(0, ::chown(Home().c_str(), m_uid, m_gid));
        fs::create_directories(m_root / "games");
        fs::create_directories(m_root / "copy");
        const std::string copy = m_root / "copy/veskinstall";
        std::error_code error;
        fs::create_hard_link(ZEL_HEADLESS_COPY, copy, error);
        if (error) {
            fs::copy_file(ZEL_HEADLESS_COPY, copy);
        }
        m_variables.Set("PKEXEC_UID", std::to_string(m_uid));
        m_variables.Set("LC_ALL", "C");
    }
    void TearDown() override
    {
        if (m_userMade) {
            EXPECT_EQ(0, RunTool({"/usr/sbin/userdel", m_name}));
        }
    }

    std::string Home() const { return m_root / "home"; }

    // Runs the copy on a new installation into games/Title; every record of the run.
    std::vector<std::string> RunCopy(const std::string& failAfter)
    {
        m_root.Write("copy/veskinstall.cfg",
                     "[Installer]\nGameName = VESK\nGameExecutable = veskpatch\n"
                     "UninstallKey = VESK\n[TestCopy]\nFiles = data/level.pak;veskpatch\n"
                     "FailAfter = " +
                         failAfter + "\n");
        StandInWindow window;
        std::vector<std::string> arguments = {m_root / "copy/veskinstall"};
        for (const std::string& word : window.CopyArguments()) {
            arguments.push_back(word);
        }
        uint32_t pid = 0;
        EXPECT_TRUE(os::StartProcess(arguments[0], arguments, pid));
        EXPECT_TRUE(window.WaitForCopy(60.0));
        EXPECT_TRUE(window.Send(StandInWindow::OptionsRecord(ToWide(m_root / "games/Title"), 1)));
        const std::vector<std::string> lines = Describe(window.CollectUntilFinished(120.0));
        m_exitCode = WaitForExit(pid, 120.0);
        return lines;
    }

    // The owner of a path, "uid:gid".
    static std::string Owner(const std::string& path)
    {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            return "missing";
        }
        return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
    }

    TempFolder m_root;
    ScopedVariables m_variables;
    std::string m_name;
    bool m_userMade = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    int m_exitCode = -1;
};

TEST_F(InvokingUser, PerUserItemsGoToTheUserWhoStartedTheCopy)
{
    const std::vector<std::string> lines = RunCopy("");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("finish 1", lines.back()) << testing::PrintToString(lines);
    EXPECT_EQ(0, m_exitCode);
    const std::string user = std::to_string(m_uid) + ":" + std::to_string(m_gid);
    for (const char* path :
         {"/.config", "/.config/VESK", "/.config/VESK/veskpatch.cfg", "/.local", "/.local/share/applications/VESK",
          "/.local/share/applications/VESK/VESK.desktop", "/.local/share/applications/VESK/VESK Website.desktop",
          "/Desktop", "/Desktop/VESK.desktop", "/.config/vesk/registry",
          "/.config/vesk/registry/HKEY_CURRENT_USER/Software/Microsoft/Windows/CurrentVersion/Uninstall/VESK.key"}) {
        EXPECT_EQ(user, Owner(Home() + path)) << path;
    }
    // The game's files belong to the machine (root); the folder's rule lets the user change them.
    EXPECT_EQ("0:0", Owner(m_root / "games/Title/data/level.pak"));
    acl_t acl = ::acl_get_file((m_root / "games/Title").c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(nullptr, acl);
    char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string rules = text;
    ::acl_free(text);
    ::acl_free(acl);
    if (rules.find("m::") != std::string::npos) {
        EXPECT_NE(std::string::npos, rules.find("u:" + std::to_string(m_uid) + ":rwx")) << rules;
    }
    EXPECT_NE(std::string::npos, TempFolder::Read(Home() + "/.local/share/applications/VESK/VESK.desktop")
                                     .find("Exec=\"" + (m_root / "games/Title/veskpatch") + "\"\n"));
}

TEST_F(InvokingUser, FailureAfterEverythingWasWrittenLeavesTheMachineAsBefore)
{
    // The copy's own folder is not the machine.
    const auto machine = [&] {
        Snapshot snapshot = TakeSnapshot(m_root.Path());
        std::erase_if(snapshot, [](const auto& entry) { return entry.first.rfind("copy", 0) == 0; });
        return snapshot;
    };
    const Snapshot before = machine();
    const std::vector<std::string> lines = RunCopy("CreateUninstallEntry");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("finish 2", lines.back()) << testing::PrintToString(lines);
    EXPECT_TRUE(Contains(lines,
                         "INF Created registry key HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                         "CurrentVersion\\Uninstall\\VESK:GameVersion"));
    int32_t location = 0;
    int32_t code = 0;
    LocationFromExitCode(m_exitCode, location, code);
    EXPECT_EQ(kInjectedFailure, location);
    EXPECT_EQ(std::vector<std::string>(), Differences(before, machine()));
}

}  // namespace
}  // namespace ZEL::test
