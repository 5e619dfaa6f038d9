#pragma once
// A small machine in a temporary folder for install tasks that run their steps for real: a home
// folder with its configuration, data and desktop folders (the XDG variables point at them), a
// games folder that exists before the installation and the installer's own folder. A snapshot
// lists everything below the root (kind, mode bits, folder access rules, file contents), so a
// test can tell whether an installation left the machine as it found it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "os/AccessControl.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"
#include "tools/VeskInstaller/HeadlessInstallTask.h"
#include "tools/VeskInstaller/InstallTaskFixture.h"

namespace ZEL::test {

// Sets environment variables for the test's life and puts the old values back.
class ScopedVariables {
public:
    ScopedVariables() = default;
    ScopedVariables(const ScopedVariables&) = delete;
    ScopedVariables& operator=(const ScopedVariables&) = delete;
    ~ScopedVariables()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.first) {
                ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }
    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name)
    {
        Save(name);
        ::unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, std::make_pair(old != nullptr, old != nullptr ? std::string(old) : std::string()));
    }
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

using Snapshot = std::map<std::string, std::string>;

// Every file, folder and link below `root` (the root's own entry too): kind, mode bits, the
// access rules of folders, the contents of files, the targets of links.
inline Snapshot TakeSnapshot(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    Snapshot snapshot;
    const auto describe = [&](const fs::path& path) {
        const fs::file_status status = fs::symlink_status(path);
        const auto mode = static_cast<unsigned>(status.permissions()) & 07777u;
        std::string text = std::to_string(mode) + " ";
        if (fs::is_symlink(status)) {
            text += "link " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            os::FolderAcl acl;
            os::ReadFolderAcl(path.string(), acl);
            text += "folder acl " + os::FormatAclEntries(acl.access) + " default " + os::FormatAclEntries(acl.defaults);
        } else {
            text += "file " + TempFolder::Read(path.string());
        }
        snapshot[path.lexically_relative(root).string()] = text;
    };
    describe(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        describe(entry.path());
    }
    return snapshot;
}

// The entries that differ, as "path: before | after", for a readable failure.
inline std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> lines;
    for (const auto& [path, text] : before) {
        const auto found = after.find(path);
        if (found == after.end()) {
            lines.push_back(path + ": gone");
        } else if (found->second != text) {
            lines.push_back(path + ": changed");
        }
    }
    for (const auto& [path, text] : after) {
        if (before.count(path) == 0) {
            lines.push_back(path + ": new");
        }
    }
    return lines;
}

class InstallMachineFixture : public InstallTaskFixture {
protected:
    InstallMachineFixture()
    {
        m_variables.Set("HOME", Home());
        m_variables.Set("XDG_CONFIG_HOME", Home() + "/.config");
        m_variables.Set("XDG_DATA_HOME", Home() + "/.local/share");
        m_variables.Set("XDG_DESKTOP_DIR", Home() + "/Desktop");
        m_variables.Unset("PKEXEC_UID");
        m_variables.Set("TZ", "UTC");
        std::filesystem::create_directories(Home() + "/.config");
        std::filesystem::create_directories(Home() + "/.local/share");
        std::filesystem::create_directories(m_root / "games/a/b");
        std::filesystem::create_directories(m_root / "installer");
        m_config.SetValue(u"Installer", u"GameName", "VESK");
        m_config.SetValue(u"Installer", u"GameExecutable", u"veskpatch");
        m_config.SetValue(u"Installer", u"UninstallKey", u"VESK");
        m_config.SetValue(u"Installer", u"SettingsDirectory", u"VESK");
        m_config.SetValue(u"Version", u"GameVersion", u"1.0.203");
        m_config.SetValue(u"CommandLine", u"SourcePath", ToWide(m_root / "source"));
    }

    std::string Home() const { return m_root / "home"; }
    std::u16string InstallFolder() const { return ToWide(m_root / "games/a/b/Title"); }

    // A task on this machine; the window's cancel is at hand for `cancelAfter`.
    std::unique_ptr<HeadlessInstallTask> MakeTask()
    {
        auto task = std::make_unique<HeadlessInstallTask>(m_config, InstallerLanguage::English);
        task->installerFolder = ToWide(m_root / "installer");
        task->requestCancel = [this] { m_window.Send(StandInWindow::CancelRecord()); };
        return task;
    }

    // Runs the task as the copy: options for the install folder and mode, then every record.
    std::vector<std::string> Install(HeadlessInstallTask& task, uint32_t mode, int32_t* result = nullptr)
    {
        UseTask(task);
        int32_t runResult = -1;
        const std::vector<Record> records =
            RunCopy([&] { runResult = task.Run(); }, StandInWindow::OptionsRecord(InstallFolder(), mode));
        if (result != nullptr) {
            *result = runResult;
        }
        return Describe(records);
    }

    // Runs another task of the same test on a window of its own; every record.
    std::vector<std::string> InstallAgain(HeadlessInstallTask& task, uint32_t mode)
    {
        StandInWindow window;
        m_config.SetUInt64(u"CommandLine", u"ChannelMapping", window.MappingHandle());
        UseTask(task);
        std::thread copy([&] { task.Run(); });
        std::vector<std::string> lines;
        if (window.WaitForCopy(30.0)) {
            EXPECT_TRUE(window.Send(StandInWindow::OptionsRecord(InstallFolder(), mode)));
            lines = Describe(window.CollectUntilFinished(60.0));
        } else {
            ADD_FAILURE() << "the copy did not open the channel";
        }
        window.Channel().MarkClosed();
        copy.join();
        return lines;
    }

    // Puts veskinstall into "<root>/copy" with a configuration that installs everything of the
    // archives in "<root>/source", for RunInstaller.
    void PlaceInstaller()
    {
        std::filesystem::create_directories(m_root / "copy");
        std::filesystem::copy_file(ZEL_VESKINSTALL, m_root / "copy/veskinstall");
        m_root.Write("copy/veskinstall.cfg",
                     "[Installer]\r\nGameName = VESK\r\nGameExecutable = veskpatch\r\nUninstallKey = VESK\r\n"
                     "SettingsDirectory = VESK\r\n[GameFiles]\r\nFiles = " +
                         m_root.Write("lists/game.txt", "**\n") + "\r\n");
    }

    // Starts the placed veskinstall as the background copy on a window of its own and sends the
    // options (and a cancel that waits for the copy's first look at the channel). With a stop
    // point the copy is killed there and nothing is returned; otherwise every record it sent.
    // The copy's exit code goes to `exitCode`; without it, it must be 0.
    std::vector<std::string> RunInstaller(uint32_t mode, const char* stopAt, bool cancel, int* exitCode = nullptr)
    {
        if (stopAt != nullptr) {
            m_variables.Set("ZEL_STOP_AT", stopAt);
        } else {
            m_variables.Unset("ZEL_STOP_AT");
        }
        const std::string program = m_root / "copy/veskinstall";
        StandInWindow window;
        // No crash reporter: a killed copy would leave its section behind.
        std::vector<std::string> arguments = {program, "-source", m_root / "source", "-debug"};
        for (const std::string& word : window.CopyArguments()) {
            arguments.push_back(word);
        }
        uint32_t pid = 0;
        if (!os::StartProcess(program, arguments, pid)) {
            ADD_FAILURE() << "veskinstall did not start";
            return {};
        }
        EXPECT_TRUE(window.WaitForCopy(60.0));
        if (cancel) {
            EXPECT_EQ(0, ::kill(static_cast<pid_t>(pid), SIGSTOP));
            EXPECT_TRUE(WaitUntilStopped(pid, 60.0));
        }
        EXPECT_TRUE(window.Send(StandInWindow::OptionsRecord(InstallFolder(), mode)));
        if (cancel) {
            EXPECT_TRUE(window.Send(StandInWindow::CancelRecord()));
            EXPECT_EQ(0, ::kill(static_cast<pid_t>(pid), SIGCONT));
        }
        if (stopAt != nullptr) {
            EXPECT_TRUE(WaitUntilStopped(pid, 120.0)) << stopAt;
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            EXPECT_EQ(128 + SIGKILL, WaitForExit(pid, 120.0)) << stopAt;
            return {};
        }
        std::vector<std::string> lines = Describe(window.CollectUntilFinished(120.0));
        const int exited = WaitForExit(pid, 120.0);
        if (exitCode != nullptr) {
            *exitCode = exited;
        } else {
            EXPECT_EQ(0, exited);
        }
        return lines;
    }

    TempFolder m_root;
    ScopedVariables m_variables;
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace ZEL::test
