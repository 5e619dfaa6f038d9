// Extraction: the free-space check and the workers that extract the current disc's archives
// side by side.
#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "VeskInstaller/engine/ArchiveExtractCallback.h"
#include "VeskInstaller/engine/ArchiveInfo.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/OutFileStream.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageWriter.h"
#include "os/CompletionPort.h"
#include "os/Drives.h"
#include "os/SystemInfo.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Error codes passed to RecordError or ReportErrorOfKind by the extraction steps below, one per
// failure site.
constexpr int32_t kThreadStartFailed = 5146;
constexpr int32_t kArchivePostFailed = 5147;
constexpr int32_t kListingFailed = 5153;
constexpr int32_t kExtractFailed = 5154;
constexpr int32_t kInsufficientSpace = 5180;

// Decimal megabytes for the log message: 2,500,000,000 bytes shows as 2500.0MB.
constexpr double kMegabyte = 1000000.0;

}  // namespace

std::string VeskInstallTask::ArchiveName(const ArchiveInfo& archive)
{
    return ToUtf8(archive.name);
}

uint32_t VeskInstallTask::GetProcessorCount() const
{
    return os::GetProcessorCount();
}

// Returns the opened stream, or null with error set to Open's nonzero result; the caller owns the
// stream.
std::unique_ptr<archive::OutStream> VeskInstallTask::CreateOutputFile(const std::u16string& path, int& error)
{
    auto file = std::make_unique<archive::OutFileStream>();
    error = file->Open(ToUtf8(path));
    if (error != 0) {
        return nullptr;
    }
    return file;
}

// Returns true when the drive holding the install folder has room for the bytes not yet extracted;
// on false the error has already been logged and reported.
bool VeskInstallTask::CheckDiskSpace()
{
    // What is left to extract; never below nothing, whatever was counted.
    const uint64_t needed = m_totalBytes > m_extractedBytes ? m_totalBytes - m_extractedBytes : 0;
    const uint64_t available = m_drives->GetFreeSpace(ToUtf8(InstallFolder()));
    // UINT64_MAX from GetFreeSpace makes the check pass. Example: 10,000,000 total with 4,000,000
    // extracted needs 6,000,000, so 6,000,000 free passes and 5,999,999 fails.
    if (available == UINT64_MAX || available >= needed) {
        return true;
    }
    LogFormat(LogLevelError,
              "Insufficient disk space trying to install to {0}. {1:F1}MB are required but only {2:F1}MB are "
              "available on the drive.",
              m_installDirectory, static_cast<double>(m_totalBytes) / kMegabyte,
              static_cast<double>(available) / kMegabyte);
    // Sixteen bytes for the two 64-bit counts appended below, total first, then available.
    MessageWriter payload(16);
    payload.AppendU64(m_totalBytes);
    payload.AppendU64(available);
    // The detail number is the available space in whole decimal megabytes, truncated: 2,999,999
    // bytes gives 2.
    ReportErrorOfKind(kInsufficientSpace, static_cast<int32_t>(available / 1000000), kInsufficientDiskSpace, payload);
    return false;
}

// Starts workers on a completion port, posts one packet per archive, then one null end packet per
// started thread, joins them and reads each archive's success flag. Returns false if a thread
// could not start, a post failed or an archive failed, but not for archives stopped by a cancel.
bool VeskInstallTask::ExtractArchivesInParallel()
{
    Log(LogLevelInfo, "Starting archive extraction...");
    uint32_t workers = 1;
    // A source on an optical drive gets a single worker; otherwise one per processor, capped by
    // the number of archives and raised to one when there are no archives.
    if (!IsSourceOnOpticalDrive()) {
        workers = static_cast<uint32_t>(std::min<size_t>(GetProcessorCount(), m_archives.size()));
        workers = std::max<uint32_t>(workers, 1);
    }
    // Created before the threads, because each worker calls Get on it as soon as it starts.
    m_completionPort = std::make_unique<os::CompletionPort>(workers);
    bool failed = false;
    std::vector<std::thread> threads;
    for (uint32_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([this] { RunExtractionWorker(); });
        } catch (const std::system_error& error) {
            RecordError(kThreadStartFailed, error.code().value());
            LogFormat(LogLevelError, "Error extracting archives. CreateThread returned {0}.", error.code().value());
            failed = true;
            break;
        }
    }
    // Counts only the workers that actually started.
    m_lastWorkerCount = static_cast<uint32_t>(threads.size());
    // The loop stops at the first failed post, so no later archive is posted.
    for (size_t i = 0; !failed && i < m_archives.size(); ++i) {
        if (!m_completionPort->Post({0, 0, m_archives[i].get()})) {
            RecordError(kArchivePostFailed, 0);
            LogFormat(LogLevelError, "Error extracting archives. PostQueuedCompletionStatus returned {0}.", 0);
            failed = true;
        }
    }
    // One end packet per started worker, whatever happened.
    for (size_t i = 0; i < threads.size(); ++i) {
        // Without an end packet for each started thread, a worker would stay blocked in Get and
        // the join below would never return.
        m_completionPort->Post({0, 0, nullptr});
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Released only after every worker is joined, since each reads the port until it takes its end
    // packet.
    m_completionPort.reset();

    bool result = !failed;
    // Stops at the first archive whose flag is false; when a cancel ends the loop first, result
    // keeps the value it had.
    for (size_t i = 0; result && i < m_archives.size(); ++i) {
        // A cancel is the flow's to handle: the archives it stopped are no failure.
        if (IsCancelRequested()) {
            break;
        }
        result = m_archives[i]->success.load();
    }
    LogFormat(LogLevelInfo, "Finished archive extraction {0}.", result ? "successfully" : "with error");
    return result;
}

// Several workers share one port, so each archive is taken by exactly one of them; a worker
// extracts one archive at a time until it takes a null packet.
void VeskInstallTask::RunExtractionWorker()
{
    for (;;) {
        const os::CompletionPacket packet = m_completionPort->Get();
        if (packet.overlapped == nullptr) {
            return;
        }
        ExtractArchive(*static_cast<ArchiveInfo*>(packet.overlapped));
    }
}

// True once a cancel is requested or any archive's flag is currently false, so one archive's
// failure shows as an abort to the extractions still running.
bool VeskInstallTask::IsExtractionAborted() const
{
    if (IsCancelRequested()) {
        return true;
    }
    return std::any_of(m_archives.begin(), m_archives.end(),
                       [](const std::unique_ptr<ArchiveInfo>& archive) { return !archive->success.load(); });
}

// Lists the archive's items, keeps the indices ShouldExtractFile accepts, extracts them in one
// Extract call, then stores the outcome in archive.success and returns it.
bool VeskInstallTask::ExtractArchive(ArchiveInfo& archive)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string name = ArchiveName(archive);
    bool failed = false;
    bool listed = false;
    uint32_t count = 0;
    std::vector<uint32_t> selection;
    // A cancel before this point leaves listed false, so the archive ends unextracted.
    if (!IsCancelRequested()) {
        count = archive.archive->GetNumberOfItems();
        uint32_t index = 0;
        // A cancel during listing ends the loop early; index then stays below count and listed is
        // false.
        for (; index < count && !IsCancelRequested(); ++index) {
            archive::Property path;
            const archive::Result result = archive.archive->GetProperty(index, archive::PropertyId::kPath, path);
            // A path that is not text also counts as a listing failure; the recorded result may
            // then be kOk.
            if (result != archive::kOk || !std::holds_alternative<std::u16string>(path)) {
                RecordError(kListingFailed, result);
                LogFormat(LogLevelError,
                          "Error peforming extraction from archive {0}. IInArchive::GetProperty returned {1:X8}.",
                          name.c_str(), static_cast<uint32_t>(result));
                failed = true;
                break;
            }
            if (ShouldExtractFile(std::get<std::u16string>(path))) {
                selection.push_back(index);
            }
        }
        // Listing succeeded only when no item failed and the loop reached every item.
        listed = !failed && index == count;
    }
    // The archive counts as extracted only when the call and every item succeeded.
    bool extracted = listed;
    // When listing finished but selected nothing, extracted stays true and Extract is not called.
    if (listed && !selection.empty() && !IsCancelRequested()) {
        LogFormat(LogLevelInfo, "Extracting {0} files from {1}-file archive {2}...",
                  static_cast<uint32_t>(selection.size()), count, name.c_str());
        ArchiveExtractCallback callback(*this, archive);
        const archive::Result result =
            archive.archive->Extract(selection.data(), static_cast<uint32_t>(selection.size()), false, callback);
        // The error is recorded only as this archive's own: not when a cancel or another archive's
        // failure aborted it, and not when the callback reports a problem of its own.
        if (archive::Failed(result) && !IsExtractionAborted() && callback.IsOk()) {
            RecordError(kExtractFailed, result);
            LogFormat(LogLevelError,
                      "Error peforming extraction from archive {0}. IInArchive::Extract returned {1:X8}.", name.c_str(),
                      static_cast<uint32_t>(result));
        }
        extracted = !archive::Failed(result) && callback.IsOk();
    } else if (listed && !selection.empty()) {
        extracted = false;  // cancelled before it began
    }
    if (extracted) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        LogFormat(LogLevelInfo, "Archive {0} extracted in {1:F1}s.", name.c_str(), seconds);
    } else if (IsCancelRequested()) {
        LogFormat(LogLevelInfo, "Archive {0} extraction was cancelled.", name.c_str());
    }
    // Read by IsExtractionAborted in other workers while this one may still run, and by the final
    // check in ExtractArchivesInParallel.
    archive.success.store(extracted);
    return extracted;
}

}  // namespace ZEL
