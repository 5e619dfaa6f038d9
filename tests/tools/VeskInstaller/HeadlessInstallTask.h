#pragma once
// An install task whose archive steps are stand-ins (nothing to read, a test function
// "extracts"), so that the steps the installer builds on top of extraction (install folder,
// menu and desktop entries, uninstall record, the launcher's settings, redistributables,
// rollback) run for real; with `realArchives` the bundles and archives are read and extracted
// for real too. A step can be made to fail, or the window to cancel, right after it ran; the
// processor count and the extracted files' writes can be replaced (a full disk). Used in this
// process and by the headless copy program.
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/OutFileStream.h"
#include "config/log/LoggerNames.h"
#include "os/FileSystem.h"
#include "text/StringUtils.h"

namespace ZEL::test {

// The location a step that is made to fail records.
constexpr int32_t kInjectedFailure = 5199;

// 5 March 2014, 23:30 UTC.
inline std::chrono::system_clock::time_point MarchFifth2014()
{
    using namespace std::chrono;
    return sys_days{year{2014} / March / 5} + hours{23} + minutes{30};
}

class HeadlessInstallTask : public VeskInstallTask {
public:
    using VeskInstallTask::VeskInstallTask;

    // What ExtractArchivesInParallel does; nothing when empty.
    std::function<bool(HeadlessInstallTask&)> extract;
    // The step (by its name) that fails right after it ran.
    std::string failAfter;
    // The step after which `requestCancel` is called (the window sends a cancel), followed by a
    // log line whose send takes the cancel in.
    std::string cancelAfter;
    std::function<void()> requestCancel;
    std::chrono::system_clock::time_point now = MarchFifth2014();
    std::u16string installerFolder;
    uint64_t totalBytes = 4096 * 1024;
    // Read bundles, open and extract the source's archives for real.
    bool realArchives = false;
    // Check the free space for real (of `totalBytes` with the stand-in archives).
    bool checkDiskSpace = false;
    // The processors the extraction may use; 0: this machine's.
    uint32_t processors = 0;
    // Extracted files whose name ends with `fullDiskFile` fail as on a full disk after this many
    // bytes.
    std::string fullDiskFile;
    uint64_t fullDiskAfter = 0;
    // Called with each extracted file's path as it is created (before the file exists).
    std::function<void(const std::u16string&)> onOutputFile;

    // Writes a file below the install folder as the extraction does: its folders into the
    // rollback log, an existing file moved aside in a new installation, the file recorded.
    bool ExtractFile(const std::string& relative, const std::string& content)
    {
        const std::u16string path = GetFullPath(GetInstallDirectory()) + u"/" + ToWide(relative);
        RollbackLog& log = *GetRollbackLog();
        {
            ScopedLock lock(&log.GetLock());
            if (!CreateDirectoryTree(path.substr(0, path.rfind(u'/')), &log.CreatedPaths())) {
                return false;
            }
        }
        if (GetInstallMode() == kNewInstallation && FileExists(path) && log.MoveAside(path) != 0) {
            return false;
        }
        int error = 0;
        os::Handle file = os::CreateFileForWriting(ToUtf8(path).c_str(), &error);
        if (file == os::kNullHandle) {
            return false;
        }
        log.AddCreatedFile(path);
        const bool written = os::WriteToFile(file, content.data(), content.size());
        os::CloseHandle(file);
        AddExtractedBytes(ToWide(relative), content.size());
        return written;
    }

    // The steps one at a time, for tests of a single step.
    bool RunReadBundles() { return ReadBundles(); }
    bool RunOpenArchives() { return OpenArchives(); }
    bool RunCheckDiskSpace() { return CheckDiskSpace(); }
    bool RunExtraction() { return ExtractArchivesInParallel(); }
    bool RunWaitForDisc(int disc) { return WaitForDisc(disc); }
    bool RunIsSourceOnRemovableDrive() { return IsSourceOnRemovableDrive(); }

protected:
    bool ReadBundles() override { return realArchives ? VeskInstallTask::ReadBundles() : true; }
    bool OpenArchives() override
    {
        if (realArchives) {
            return VeskInstallTask::OpenArchives();
        }
        m_totalBytes += totalBytes;
        return true;
    }
    size_t GetOpenArchiveCount() const override { return realArchives ? VeskInstallTask::GetOpenArchiveCount() : 1; }
    bool CheckDiskSpace() override { return realArchives || checkDiskSpace ? VeskInstallTask::CheckDiskSpace() : true; }
    bool ExtractArchivesInParallel() override
    {
        if (realArchives) {
            return After("ExtractArchivesInParallel", VeskInstallTask::ExtractArchivesInParallel());
        }
        return After("ExtractArchivesInParallel", !extract || extract(*this));
    }
    uint32_t GetProcessorCount() const override
    {
        return processors != 0 ? processors : VeskInstallTask::GetProcessorCount();
    }
    std::unique_ptr<archive::OutStream> CreateOutputFile(const std::u16string& path, int& error) override
    {
        if (onOutputFile) {
            onOutputFile(path);
        }
        std::unique_ptr<archive::OutStream> file = VeskInstallTask::CreateOutputFile(path, error);
        const std::string name = ToUtf8(path);
        if (file != nullptr && !fullDiskFile.empty() && name.size() >= fullDiskFile.size() &&
            name.compare(name.size() - fullDiskFile.size(), fullDiskFile.size(), fullDiskFile) == 0) {
            return std::make_unique<FullDisk>(std::move(file), fullDiskAfter);
        }
        return file;
    }
    bool CreateInstallDirectory() override
    {
        return After("CreateInstallDirectory", VeskInstallTask::CreateInstallDirectory());
    }
    bool CreateConfigurationFiles() override
    {
        return After("CreateConfigurationFiles", VeskInstallTask::CreateConfigurationFiles());
    }
    bool CreateStartMenuEntries() override
    {
        return After("CreateStartMenuEntries", VeskInstallTask::CreateStartMenuEntries());
    }
    bool CreateDesktopEntries() override
    {
        return After("CreateDesktopEntries", VeskInstallTask::CreateDesktopEntries());
    }
    bool CreateUninstallEntry() override
    {
        return After("CreateUninstallEntry", VeskInstallTask::CreateUninstallEntry());
    }
    bool InstallRedistributables() override
    {
        return After("InstallRedistributables", VeskInstallTask::InstallRedistributables());
    }
    std::chrono::system_clock::time_point Now() const override { return now; }
    std::u16string GetInstallerFolder() const override
    {
        return installerFolder.empty() ? VeskInstallTask::GetInstallerFolder() : installerFolder;
    }

private:
    // Writes through to the file until `room` bytes were written, then fails with ENOSPC.
    class FullDisk : public archive::OutStream {
    public:
        FullDisk(std::unique_ptr<archive::OutStream> file, uint64_t room) : m_file(std::move(file)), m_room(room) {}
        archive::Result Write(const void* data, uint32_t size, uint32_t* processed) override
        {
            if (size > m_room) {
                return archive::ResultFromError(ENOSPC);
            }
            m_room -= size;
            return m_file->Write(data, size, processed);
        }

    private:
        std::unique_ptr<archive::OutStream> m_file;
        uint64_t m_room;
    };

    bool After(const std::string& step, bool result)
    {
        if (result && step == failAfter) {
            if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
                logger->SetError(kInjectedFailure, 0);
            }
            LogFormat(LogLevelError, "{0} made to fail", step.c_str());
            return false;
        }
        if (step == cancelAfter && requestCancel) {
            requestCancel();
            LogFormat(LogLevelInfo, "{0} done", step.c_str());
        }
        return result;
    }
};

}  // namespace ZEL::test
