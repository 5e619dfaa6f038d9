/*
 * Handles the per-item callbacks of one archive's extraction. GetStream checks an item's
 * attributes and path, creates its folders and output file below the install folder, and records
 * both in the task's rollback log. SetCompleted forwards progress as byte deltas, and
 * SetOperationResult records a failed item. m_currentItem links the three: GetStream sets it,
 * SetCompleted charges bytes to it and SetOperationResult clears it. A failure clears m_ok even
 * where kOk is returned, so the caller learns the outcome through IsOk.
 */
#include "VeskInstaller/engine/ArchiveExtractCallback.h"

#include <cerrno>

#include "VeskInstaller/engine/ArchiveInfo.h"
#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "config/log/LoggerNames.h"
#include "os/FileSystem.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Error locations handed to RecordError, one for each step below that can fail.
constexpr int32_t kAttributesFailed = 5148;
constexpr int32_t kItemPathFailed = 5149;
constexpr int32_t kFolderFailed = 5150;
constexpr int32_t kFileFailed = 5151;
constexpr int32_t kOperationFailed = 5152;
constexpr int32_t kReadOnlyFailed = 5155;

// ERROR_SHARING_VIOLATION: a file another program holds; here a program being run.
constexpr int32_t kSharingViolationError = 32;

// Turns an item's operation result into the text logged by SetOperationResult; any value outside
// the three listed ones logs as "unknown".
const char* OperationText(int32_t result)
{
    switch (result) {
    case archive::kUnsupportedMethod: return "unsupported method";
    case archive::kDataError: return "data error";
    case archive::kCrcError: return "crc error";
    default: return "unknown";
    }
}

}  // namespace

std::u16string VeskInstallTask::ArchiveExtractCallback::TargetPath(const std::u16string& installFolder,
                                                                   const std::u16string& item)
{
    // Rejects anything rooted or drive-prefixed before splitting: "/etc/x", "\\x" and "C:x" all
    // give an empty result.
    if (item.empty() || item[0] == u'/' || item[0] == u'\\' || (item.size() >= 2 && item[1] == u':')) {
        return std::u16string();
    }
    std::u16string relative;
    size_t start = 0;
    // The `<=` also visits the part after the last separator, even an empty one; once end reaches
    // size, start becomes size + 1 and the loop ends.
    while (start <= item.size()) {
        size_t end = item.find_first_of(u"/\\", start);
        if (end == std::u16string::npos) {
            end = item.size();
        }
        const std::u16string part = item.substr(start, end - start);
        // A ".." part anywhere rejects the whole path, so "data/../../x" never reaches the join.
        if (part == u".." || part.find(u'\0') != std::u16string::npos) {
            return std::u16string();
        }
        // Empty and "." parts are dropped and separators are unified, so ".\\data//x.pak" becomes
        // "data/x.pak".
        if (!part.empty() && part != u".") {
            relative += (relative.empty() ? u"" : u"/") + part;
        }
        start = end + 1;
    }
    // A path made only of separators or "." parts names no file.
    if (relative.empty()) {
        return std::u16string();
    }
    const std::u16string target = installFolder + u"/" + relative;
    // What was checked part by part must also hold for the joined path.
    const std::u16string full = GetFullPath(target);
    // The target must begin with the install folder plus "/", so a result equal to the install
    // folder itself is refused as well.
    if (full.compare(0, installFolder.size() + 1, installFolder + u"/") != 0) {
        return std::u16string();
    }
    return full;
}

// Every failing step returns through here, so m_ok is false whenever GetStream returns kFail.
archive::Result VeskInstallTask::ArchiveExtractCallback::Fail()
{
    m_ok = false;
    return archive::kFail;
}

archive::Result VeskInstallTask::ArchiveExtractCallback::SetTotal(uint64_t total)
{
    m_total = total;
    return archive::kOk;
}

archive::Result VeskInstallTask::ArchiveExtractCallback::SetCompleted(const uint64_t* completed)
{
    if (completed != nullptr) {
        // Progress is cumulative: going from 100 to 300 adds 200 bytes. A value that goes
        // backwards adds 0 but still becomes the new baseline.
        const uint64_t delta = *completed > m_lastCompleted ? *completed - m_lastCompleted : 0;
        m_task.AddExtractedBytes(m_currentItem, delta);
        m_lastCompleted = *completed;
    }
    // Each progress report returns kFail once the task reports the extraction aborted, whether by
    // the player or by another archive's failure.
    return m_task.IsExtractionAborted() ? archive::kFail : archive::kOk;
}

archive::Result VeskInstallTask::ArchiveExtractCallback::GetStream(uint32_t index,
                                                                   std::unique_ptr<archive::OutStream>& stream,
                                                                   int32_t askMode)
{
    // Cleared first, so every early return below leaves no stream, and the item's bytes have
    // nowhere to go.
    stream.reset();
    // Test and skip modes need no output file.
    if (askMode != archive::kExtract) {
        return archive::kOk;
    }
    const std::string archiveName = ArchiveName(m_archive);
    archive::Property attributes;
    archive::Result result = m_archive.archive->GetProperty(index, archive::PropertyId::kAttributes, attributes);
    if (result != archive::kOk || !std::holds_alternative<uint32_t>(attributes)) {
        RecordError(kAttributesFailed, result);
        LogFormat(LogLevelError,
                  "Error performing extraction of file #{0} from archive {1}. IInArchive::GetProperty returned {2:X8}.",
                  index, archiveName.c_str(), static_cast<uint32_t>(result));
        return Fail();
    }
    // Attributes are read before the path, so folders are skipped without a path lookup.
    const uint32_t bits = std::get<uint32_t>(attributes);
    // Folders exist only as the parents of files: an empty archive folder is not made.
    if ((bits & archive::kAttributeDirectory) != 0) {
        return archive::kOk;
    }
    archive::Property path;
    result = m_archive.archive->GetProperty(index, archive::PropertyId::kPath, path);
    if (result != archive::kOk || !std::holds_alternative<std::u16string>(path)) {
        RecordError(kItemPathFailed, result);
        LogFormat(LogLevelError,
                  "Error performing extraction of file #{0} from archive {1}. IInArchive::GetProperty returned {2:X8}.",
                  index, archiveName.c_str(), static_cast<uint32_t>(result));
        return Fail();
    }
    const std::u16string& item = std::get<std::u16string>(path);
    // Discovery refuses archives with links before anything is written; one that reaches here
    // all the same fails rather than install its files somewhere else than archived. Following
    // a link while writing could reach anywhere (the copy may run as root).
    if ((bits & archive::kAttributeReparsePoint) != 0) {
        RecordError(kItemPathFailed, 0);
        LogFormat(LogLevelError,
                  "Error performing extraction of file #{0} from archive {1}. {2} is a link; links are not installed.",
                  index, archiveName.c_str(), item);
        return Fail();
    }
    // Devices are not the game's files.
    if ((bits & archive::kAttributeDevice) != 0) {
        LogFormat(LogLevelWarning, "Skipping {0} in archive {1}: device entries are not installed.", item,
                  archiveName.c_str());
        return archive::kOk;
    }
    const std::u16string target = TargetPath(m_task.InstallFolder(), item);
    if (target.empty()) {
        RecordError(kItemPathFailed, 0);
        LogFormat(LogLevelError,
                  "Error performing extraction of file #{0} from archive {1}. The path {2} leads outside the install "
                  "directory.",
                  index, archiveName.c_str(), item);
        return Fail();
    }

    // The lock guards the log's list of created paths while folders are created and appended to
    // it.
    RollbackLog& log = *m_task.GetRollbackLog();
    // Every target holds at least one "/" after the install folder, so rfind always finds one and
    // folder is the item's parent.
    const std::u16string folder = target.substr(0, target.rfind(u'/'));
    {
        ScopedLock lock(&log.GetLock());
        if (!CreateDirectoryTree(folder, &log.CreatedPaths())) {
            const int error = errno;
            RecordError(kFolderFailed, error);
            LogFormat(
                LogLevelError,
                "Error creating directory {0} during extraction from archive {1}. CreateDirectory returned {2:X8}.",
                folder, archiveName.c_str(), static_cast<uint32_t>(error));
            return Fail();
        }
    }

    const std::string targetPath = ToUtf8(target);
    os::PathStatus status;
    const bool exists = os::GetPathStatus(targetPath.c_str(), status) == 0;
    // In a new installation an existing file is moved aside rather than overwritten. In other
    // modes it is overwritten in place.
    if (exists && m_task.GetInstallMode() == kNewInstallation) {
        // The player's file waits beside it until the commit; a failed installation puts it back.
        const int error = log.MoveAside(target);
        if (error != 0) {
            RecordError(kFileFailed, error);
            LogFormat(LogLevelError,
                      "Error creating file {0} during extraction from archive {1}. COutFileStream::Open returned {2}.",
                      target, archiveName.c_str(), error);
            return Fail();
        }
    } else if (exists && status.isFile && (status.mode & 0200) == 0) {
        // Adds the owner-write bit (0200) to a read-only file so CreateOutputFile can open it. For
        // example, 0444 becomes 0644.
        const int error = os::SetPathMode(targetPath.c_str(), status.mode | 0200);
        if (error != 0) {
            RecordError(kReadOnlyFailed, error);
            LogFormat(LogLevelError,
                      "Error removing read only flag from {0} during extraction from archive {1}. SetFileAttributes "
                      "returned {2:X8}.",
                      target, archiveName.c_str(), static_cast<uint32_t>(error));
            return Fail();
        }
    }

    int error = 0;
    std::unique_ptr<archive::OutStream> output = m_task.CreateOutputFile(target, error);
    if (output == nullptr) {
        // ETXTBSY means the file is a program that is running; it is reported as the
        // sharing-violation kind instead of a plain file failure.
        if (error == ETXTBSY) {
            LogFormat(LogLevelError, "Error creating file {0} during extraction from archive {1}. Sharing violation.",
                      target, archiveName.c_str());
            ReportErrorOfKind(kFileFailed, kSharingViolationError, VeskInstallTask::kSharingViolation);
        } else {
            RecordError(kFileFailed, error);
            LogFormat(LogLevelError,
                      "Error creating file {0} during extraction from archive {1}. COutFileStream::Open returned {2}.",
                      target, archiveName.c_str(), error);
        }
        return Fail();
    }
    // Recorded only after the file was opened, so the rollback removes only files this extraction
    // created.
    log.AddCreatedFile(target);
    // A program of the game keeps its executable bits (where it can be read), whatever the
    // file's mode was made with; other bits stay as the file was created.
    const uint32_t packedMode = (bits & archive::kAttributeUnixExtension) != 0 ? bits >> 16 : 0;
    os::PathStatus created;
    if ((packedMode & 0111) != 0 && os::GetPathStatus(targetPath.c_str(), created) == 0) {
        // Each read bit yields the matching execute bit: a created mode of 0644 gives 0644 | 0111
        // = 0755, and 0640 gives 0750.
        const int modeError = os::SetPathMode(targetPath.c_str(), created.mode | ((created.mode & 0444) >> 2));
        if (modeError != 0) {
            LogFormat(LogLevelWarning, "Couldn't make {0} executable. chmod returned {1}.", target, modeError);
        }
    }
    // Set only on success, so SetCompleted charges bytes to this item and SetOperationResult knows
    // which file to clear.
    m_currentItem = item;
    LogFormat(LogLevelInfo, "Extracting: {0}", item);
    stream = std::move(output);
    return archive::kOk;
}

archive::Result VeskInstallTask::ArchiveExtractCallback::PrepareOperation(int32_t)
{
    return archive::kOk;
}

archive::Result VeskInstallTask::ArchiveExtractCallback::SetOperationResult(int32_t result)
{
    // A failed item always clears m_ok, but no error is recorded after an abort, so a cancel is
    // not reported as a data error.
    if (result != archive::kOperationOk) {
        if (!m_task.IsExtractionAborted()) {
            RecordError(kOperationFailed, result);
            LogFormat(LogLevelError, "Error during extraction operation from archive {0}. Extraction result: {1}",
                      ArchiveName(m_archive).c_str(), OperationText(result));
        }
        m_ok = false;
    }
    if (!m_currentItem.empty()) {
        m_task.ClearCurrentFile(m_currentItem);
        m_currentItem.clear();
    }
    // Returns kOk even for a bad item; the failure reaches the caller only through IsOk.
    return archive::kOk;
}

}  // namespace ZEL
