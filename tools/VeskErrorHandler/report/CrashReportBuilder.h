#pragma once
// Turns one crash into one report archive: runs the diagnostics program (veskdiag, beside the
// reporter) into "dxdiag.xml", writes "system_info.xml", packs the minidump and both files
// into a ZIP in a temporary file and copies it into the reports folder under its tagged name
// "<base name>_<tag>.zip". Every failing step counts its internal error (1200-1211) and
// keeps the system error that went with it.
//
// Temporary files come from mkstemp in a private folder of the builder's own in $TMPDIR
// ("vesk-report-XXXXXX"): the two XML files live until the builder is destroyed, the temporary
// archive is removed on every path, the folder goes with the builder.
#include <cstdint>
#include <string>

#include "VeskErrorHandler/report/SystemInfoXml.h"
#include "os/OwnedHandle.h"
#include "os/PrivateTempFolder.h"

namespace ZEL {

class PropertyMap;

// The reporter's temporary files (the dump, the two XML files, the packed archive) lie in
// private folders "$TMPDIR/vesk-report-XXXXXX", held while their reporter runs: a reporter that
// was killed leaves its folder to the next reporter's start, which removes it
// (RemoveAbandonedReportFolders).
constexpr char kReportFolderPrefix[] = "vesk-report-";
// Makes `folder` when it is not made yet. The folder for temporary files: its path, or $TMPDIR
// itself when it could not be made (a file made there then fails as it would have before).
std::string ReportTemporaryFolder(os::PrivateTempFolder& folder);
// Removes the folders of reporters that were killed; those of running reporters stay.
void RemoveAbandonedReportFolders();

class CrashReportBuilder {
public:
    CrashReportBuilder();
    // Ends a diagnostics program still running and removes the two XML files (never the dump
    // or the archive).
    ~CrashReportBuilder();
    CrashReportBuilder(const CrashReportBuilder&) = delete;
    CrashReportBuilder& operator=(const CrashReportBuilder&) = delete;

    // Prepares the report of `dumpPath` and, when `startTool`, starts "veskdiag /x <file>".
    // Returns the program's process handle (signalled when it ends), or kNullHandle when none
    // was started. While a program of an earlier call still runs nothing changes and
    // kNullHandle is returned.
    os::Handle RunDxDiag(const std::u16string& dumpPath, const std::u16string& reportsFolder,
                         const std::u16string& targetPath, PropertyMap& map, bool startTool);
    // Waits for the program, then WriteSystemInfoXml and PackageReport; true when the
    // archive exists.
    bool Finish();
    // RunDxDiag and Finish in one go.
    bool Build(const std::u16string& dumpPath, const std::u16string& reportsFolder, const std::u16string& targetPath,
               PropertyMap& map, bool startTool);
    // Ends a running program (it counts as failed) and forgets it.
    void CancelDxDiag();

    bool WriteSystemInfoXml();
    bool PackageReport();

    const std::u16string& GetArchivePath() const { return m_archivePath; }
    uint32_t GetArchiveSize() const { return m_archiveSize; }
    const std::u16string& GetReportsFolder() const { return m_reportsFolder; }
    uint32_t GetLastSystemError() const { return m_lastSystemError; }
    const std::string& GetDiagnosticsPath() const { return m_diagnosticsPath; }
    const std::string& GetSystemInfoPath() const { return m_systemInfoPath; }

    // The program started for the diagnostics; "veskdiag" beside the reporter by default.
    void SetDiagnosticsProgram(const std::string& path) { m_diagnosticsProgram = path; }
    // Facts to write instead of asking the system (tests).
    void SetSystemFacts(const SystemFacts& facts);

private:
    void Fail(int code, uint32_t systemError);
    void RemoveTemporaryFiles();

    std::u16string m_dumpPath;
    std::string m_diagnosticsPath;
    std::string m_systemInfoPath;
    std::u16string m_reportsFolder;
    std::u16string m_archivePath;
    std::u16string m_targetName;
    uint32_t m_archiveSize = 0;
    PropertyMap* m_map = nullptr;
    os::OwnedHandle m_diagnosticsProcess;
    uint32_t m_lastSystemError = 0;

    std::string m_diagnosticsProgram;
    bool m_hasFacts = false;
    SystemFacts m_facts;
    os::PrivateTempFolder m_temporary;
};

}  // namespace ZEL
