/*
 * Builds one crash report archive in stages that share the builder's fields. RunDxDiag records the
 * dump, reports folder, property map and target file name, makes the two temporary XML files and
 * may start the diagnostics program. Finish waits for that program, then WriteSystemInfoXml fills
 * the system-info file and PackageReport zips the dump and both XML files into a temporary file
 * and copies it into the reports folder. WriteSystemInfoXml and PackageReport need the map that
 * RunDxDiag stores; without it they fail with EINVAL. Every failure goes through Fail, which keeps
 * the latest system error and counts the internal error.
 */
#include "VeskErrorHandler/report/CrashReportBuilder.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/ReportName.h"
#include "archive/zip/ZipApi.h"
#include "os/FileAccess.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Keeps the text after the last '/', or the whole path when it has none: "a/b/game" gives "game".
// Only '/' counts as a separator.
std::u16string FileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The program is looked for in the reporter's own directory: for "/opt/x/reporter" it is
// "/opt/x/veskdiag".
std::string DefaultDiagnosticsProgram()
{
    const std::filesystem::path own(os::GetOwnExecutablePath());
    return (own.parent_path() / "veskdiag").string();
}

// Errors are ignored. An empty path is skipped because member paths are left empty when no file
// was made.
void RemoveFile(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty()) {
        std::filesystem::remove(path, ignored);
    }
}

}  // namespace

// The folder is made on first use and a failure is ignored. A failed attempt leaves Path() empty,
// so each later call tries again, and until one succeeds files go straight into $TMPDIR.
std::string ReportTemporaryFolder(os::PrivateTempFolder& folder)
{
    if (folder.Path().empty()) {
        (void)folder.Create(os::TempFolder().c_str(), kReportFolderPrefix);
    }
    return folder.Path().empty() ? os::TempFolder() : folder.Path();
}

void RemoveAbandonedReportFolders()
{
    (void)os::RemoveAbandonedTempFolders(os::TempFolder().c_str(), kReportFolderPrefix);
}

CrashReportBuilder::CrashReportBuilder() : m_diagnosticsProgram(DefaultDiagnosticsProgram())
{
}

// The program is ended before its output file is removed, so it is no longer running when that
// file goes.
CrashReportBuilder::~CrashReportBuilder()
{
    CancelDxDiag();
    RemoveTemporaryFiles();
}

void CrashReportBuilder::SetSystemFacts(const SystemFacts& facts)
{
    m_facts = facts;
    m_hasFacts = true;
}

// Only the latest system error is kept; each call overwrites the one before.
void CrashReportBuilder::Fail(int code, uint32_t systemError)
{
    m_lastSystemError = systemError;
    ReportInternalError(code, systemError);
}

// Clearing the paths makes a second call do nothing and lets RunDxDiag see which file could not be
// made.
void CrashReportBuilder::RemoveTemporaryFiles()
{
    RemoveFile(m_diagnosticsPath);
    RemoveFile(m_systemInfoPath);
    m_diagnosticsPath.clear();
    m_systemInfoPath.clear();
}

os::Handle CrashReportBuilder::RunDxDiag(const std::u16string& dumpPath, const std::u16string& reportsFolder,
                                         const std::u16string& targetPath, PropertyMap& map, bool startTool)
{
    // Returns before touching any field, so the files and map of the running report stay as they
    // are.
    if (m_diagnosticsProcess) {
        return os::kNullHandle;
    }
    m_dumpPath = dumpPath;
    m_reportsFolder = reportsFolder;
    m_map = &map;
    m_targetName = FileNameOf(targetPath);

    // Files of an earlier report are removed before new ones are made, so one builder can prepare
    // several reports; the private folder itself is kept.
    RemoveTemporaryFiles();
    const std::string folder = ReportTemporaryFolder(m_temporary);
    std::string path;
    // A failed CreateTempFile leaves its path empty. The system-info failure shows later in
    // WriteSystemInfoXml as ENOENT; the diagnostics one shows just below, or only in packaging
    // when no tool is started.
    if (os::CreateTempFile(folder.c_str(), "sys", path)) {
        m_systemInfoPath = path;
    }
    if (os::CreateTempFile(folder.c_str(), "dxd", path)) {
        m_diagnosticsPath = path;
    }
    // Without the tool the dxdiag file stays as it was created and is still packed into the
    // archive.
    if (!startTool) {
        return os::kNullHandle;
    }
    uint32_t pid = 0;
    if (m_diagnosticsPath.empty()) {
        Fail(kErrorStartDiagnostics, ENOENT);
        return os::kNullHandle;
    }
    // The program's first argument is "veskdiag" whatever path was set, followed by "/x" and the
    // output file.
    if (!os::StartProcess(m_diagnosticsProgram, {"veskdiag", "/x", m_diagnosticsPath}, pid)) {
        Fail(kErrorStartDiagnostics, static_cast<uint32_t>(errno));
        return os::kNullHandle;
    }
    // When the process cannot be opened, it runs untracked: the null handle is returned and Finish
    // does not wait.
    m_diagnosticsProcess.reset(os::OpenProcess(pid));
    if (!m_diagnosticsProcess) {
        Fail(kErrorStartDiagnostics, static_cast<uint32_t>(errno));
    }
    return m_diagnosticsProcess.get();
}

bool CrashReportBuilder::Finish()
{
    if (m_diagnosticsProcess) {
        int code = 0;
        const os::Handle process = m_diagnosticsProcess.get();
        // Waits without a time limit. A failed wait and an unreadable exit code are both counted
        // as a wait failure with errno.
        if (os::WaitForAny(&process, 1, INFINITY) != 0 || !os::GetProcessExitCode(process, code)) {
            Fail(kErrorWaitDiagnostics, static_cast<uint32_t>(errno));
        } else if (code != 0) {
            Fail(kErrorDiagnosticsExitCode, static_cast<uint32_t>(code));
        } else {
            std::error_code error;
            // Only an existing, empty output is counted; a file that cannot be sized is not. None
            // of these diagnostics failures stops the report from being written and packed.
            const auto size = std::filesystem::file_size(m_diagnosticsPath, error);
            if (!error && size == 0) {
                Fail(kErrorDiagnosticsEmpty, 0);
            }
        }
        m_diagnosticsProcess.reset();
    }
    // Packaging is skipped when the system-info file could not be written.
    return WriteSystemInfoXml() && PackageReport();
}

bool CrashReportBuilder::Build(const std::u16string& dumpPath, const std::u16string& reportsFolder,
                               const std::u16string& targetPath, PropertyMap& map, bool startTool)
{
    // The handle is not needed here, because Finish waits for any program that was started.
    RunDxDiag(dumpPath, reportsFolder, targetPath, map, startTool);
    return Finish();
}

void CrashReportBuilder::CancelDxDiag()
{
    if (!m_diagnosticsProcess) {
        return;
    }
    const os::Handle process = m_diagnosticsProcess.get();
    // The wait after terminating reaps the process. Its exit code is discarded and nothing goes
    // through Fail.
    os::TerminateProcess(process);
    int code = 0;
    if (os::WaitForAny(&process, 1, INFINITY) == 0) {
        os::GetProcessExitCode(process, code);  // reaps it
    }
    m_diagnosticsProcess.reset();
}

bool CrashReportBuilder::WriteSystemInfoXml()
{
    if (!m_map) {
        Fail(kErrorCreateSystemInfo, EINVAL);
        return false;
    }
    // Facts set through SetSystemFacts win; otherwise they are gathered again on every call.
    const SystemFacts facts = m_hasFacts ? m_facts : SystemInfoXml::Gather();
    const std::string bytes = SystemInfoXml::Encode(SystemInfoXml::Compose(*m_map, m_targetName, facts));
    // ENOENT is what gets reported when no system-info file was made, because CreateFileForWriting
    // is then not called.
    int error = ENOENT;
    const os::OwnedHandle file(m_systemInfoPath.empty() ? os::kNullHandle
                                                        : os::CreateFileForWriting(m_systemInfoPath.c_str(), &error));
    if (!file) {
        Fail(kErrorCreateSystemInfo, static_cast<uint32_t>(error));
        return false;
    }
    const bool written = os::WriteToFile(file.get(), bytes.data(), bytes.size());
    // errno is saved right after the write, before another call can change it.
    const int writeError = errno;
    if (!written) {
        Fail(kErrorWriteSystemInfo, static_cast<uint32_t>(writeError));
        return false;
    }
    return true;
}

bool CrashReportBuilder::PackageReport()
{
    // Reset first, so a failed packaging leaves no archive path or size from an earlier report.
    m_archivePath.clear();
    m_archiveSize = 0;
    if (!m_map) {
        Fail(kErrorCreateArchive, EINVAL);
        return false;
    }
    std::string temporaryPath;
    int error = 0;
    os::OwnedHandle file(
        os::CreateOpenTempFile(ReportTemporaryFolder(m_temporary).c_str(), "cab", temporaryPath, &error));
    if (!file) {
        Fail(kErrorCreateArchive, static_cast<uint32_t>(error));
        return false;
    }

    bool packed = false;
    HZIP zip = CreateZip(file.get(), nullptr);
    if (!zip) {
        Fail(kErrorCreateZip, GetLastZipResult());
    } else {
        // The array order is the entry order in the archive. The first entry that fails stops the
        // loop and records its own error code.
        const struct {
            const char16_t* name;
            std::u16string source;
            int code;
        } members[] = {
            {u"ZEL_crash.dmp", m_dumpPath, kErrorAddDump},
            {u"dxdiag.xml", ToWide(m_diagnosticsPath), kErrorAddDiagnostics},
            {u"system_info.xml", ToWide(m_systemInfoPath), kErrorAddSystemInfo},
        };
        packed = true;
        for (const auto& member : members) {
            const uint32_t result = ZipAdd(zip, member.name, member.source.c_str());
            if (result != kZipOk) {
                Fail(member.code, result);
                packed = false;
                break;
            }
        }
        // A directory that could not be written leaves an archive no reader opens.
        const uint32_t closed = CloseZip(zip);
        if (packed && closed != kZipOk) {
            Fail(kErrorCreateZip, closed);
            packed = false;
        }
    }
    if (packed) {
        os::FileStatus status;
        // The size is read after CloseZip and a sync, so it is the finished archive's length. It
        // is stored as 32 bits.
        if (!os::SyncFile(file.get()) || !os::GetFileStatus(file.get(), status, &error)) {
            Fail(kErrorCopyArchive, static_cast<uint32_t>(errno));
            packed = false;
        } else {
            m_archiveSize = static_cast<uint32_t>(status.size);
        }
    }
    // The handle is closed before copying, so the copy reads the complete file.
    file.reset();

    if (packed) {
        const std::u16string baseName = MakeReportBaseName(*m_map);
        // The tag takes the archive size, so the final name can only be made after packing.
        const std::u16string tag = MakeReportTag(baseName, m_archiveSize, ReadReportTagAffixes(m_map->GetGameConfig()));
        std::error_code failure;
        // A relative reports folder is made absolute and stored back, so GetReportsFolder then
        // gives the absolute path.
        const std::filesystem::path folder = std::filesystem::absolute(ToUtf8(m_reportsFolder), failure);
        const std::filesystem::path archive = folder / (ToUtf8(baseName) + "_" + ToUtf8(tag) + ".zip");
        if (!failure) {
            m_reportsFolder = ToWide(folder.string());
            std::filesystem::create_directories(folder, failure);
        }
        if (!failure) {
            // An archive already there under the same name is replaced.
            std::filesystem::copy_file(temporaryPath, archive, std::filesystem::copy_options::overwrite_existing,
                                       failure);
        }
        if (failure) {
            Fail(kErrorCopyArchive, static_cast<uint32_t>(failure.value()));
            // Removes anything a failed copy left behind.
            RemoveFile(archive.string());
            packed = false;
            m_archiveSize = 0;
        } else {
            m_archivePath = ToWide(archive.string());
        }
    } else {
        m_archiveSize = 0;
    }
    // The temporary archive is removed whether packing succeeded or not.
    RemoveFile(temporaryPath);
    return packed;
}

}  // namespace ZEL
