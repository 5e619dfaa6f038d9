/*
 * Opens a manifest in four steps: opening the file, checking its size, mapping it read-only and
 * handing the view to AssetManifestTables::Build. Each failing step logs its own code and calls
 * Close, so a failed Open leaves nothing open. Only kOk keeps the mapping. Tables that do not hold
 * together also get the file deleted.
 */
#include "cinder/cinderui/streaming/AssetManifest.h"

#include "log/Logger.h"
#include "os/File.h"
#include "os/FileMapping.h"

#include <cerrno>
#include <cstdint>

namespace ZEL {

namespace {

// The magic word that was found, most significant byte first, as it shows in the log; bytes
// that are not printable show as '.', so the line stays one line.
std::string MagicText(uint32_t word)
{
    std::string text;
    // Reads from the top byte down, so 0x41424344 shows as "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((word >> shift) & 0xFF);
        // char may be signed, so bytes of 0x80 and above can turn negative, fail the first test
        // and show as '.' as well.
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}

}  // namespace

AssetManifest::~AssetManifest()
{
    Close();
}

bool AssetManifest::Open(const std::string& fileName)
{
    // Closing first means reopening releases the earlier mapping and tables.
    Close();
    m_fileName = fileName;
    Logger* log = GetLogger();
    int error = 0;
    m_file.reset(os::OpenFileForReading(m_fileName.c_str(), false, &error));
    if (!m_file) {
        log->Log(LogLevelError, 3011, error, "Couldn't open asset manifest file {0}. CreateFile returned {1}.",
                 m_fileName, error);
        return false;
    }
    uint64_t size = 0;
    // An empty file and one whose size does not fit size_t are refused before mapping.
    if (!os::GetFileSize(m_file.get(), size, &error) || size == 0 || size > SIZE_MAX) {
        // When GetFileSize itself succeeded the error is still 0, so one is supplied: EINVAL for
        // an empty file, EFBIG for one too large.
        if (error == 0)
            error = size == 0 ? EINVAL : EFBIG;
        log->Log(LogLevelError, 3012, error, "Couldn't open asset manifest file {0}. CreateFileMapping returned {1}.",
                 m_fileName, error);
        Close();
        return false;
    }
    m_view = os::MapFileReadOnly(m_file.get(), static_cast<size_t>(size), &error);
    if (m_view == nullptr) {
        log->Log(LogLevelError, 3013, error, "Couldn't open asset manifest file {0}. MapViewOfFile returned {1}.",
                 m_fileName, error);
        Close();
        return false;
    }
    // The size is kept only once mapping succeeded, so Close never unmaps a view that was not
    // made.
    m_viewSize = static_cast<size_t>(size);

    const AssetManifestTables::Result result = m_tables.Build(static_cast<const uint8_t*>(m_view), m_viewSize);
    switch (result.status) {
    case AssetManifestTables::Status::kOk: return true;
    case AssetManifestTables::Status::kBadMagic:
        // The magic word itself is the log's error value; its text form goes in the message.
        log->Log(LogLevelError, 3014, static_cast<int32_t>(result.magic),
                 "Error processing asset manifest {0}. Unknown magic signature '{1}'.", m_fileName,
                 MagicText(result.magic));
        break;
    case AssetManifestTables::Status::kBadVersion:
        log->Log(LogLevelError, 3015, result.majorVersion,
                 "Error processing asset manifest '{0}'. The manifest version is {1}.{2}, but only manifests "
                 "versions 2.0 - {3}.x are supported.",
                 m_fileName, result.majorVersion, result.minorVersion, AssetManifestTables::kMajorVersion);
        break;
    case AssetManifestTables::Status::kBadTables:
        // The reason is logged as a warning first, because the error line that follows shows only
        // the fixed kTableFault.
        log->Log(LogLevelWarning, 0, 0, "Asset manifest '{0}': {1}.", m_fileName, result.reason);
        log->Log(LogLevelError, 3016, static_cast<int32_t>(kTableFault),
                 "Error processing asset manifest '{0}'. Unhandled exception {1:X8} while processing manifest. "
                 "The manifest will be deleted",
                 m_fileName, kTableFault);
        // Closed before deleting, so the file is no longer mapped or held open when DeleteFile
        // runs.
        Close();
        // A damaged manifest is not used again: the next run fetches a whole one.
        os::DeleteFile(m_fileName.c_str());
        return false;
    }
    // A bad magic or version closes the manifest but keeps the file on disk.
    Close();
    return false;
}

void AssetManifest::Close()
{
    // The tables are cleared before unmapping because their rows point into the view.
    m_tables.Clear();
    os::UnmapFile(m_view, m_viewSize);
    m_view = nullptr;
    m_viewSize = 0;
    m_file.reset();
}

uint64_t AssetManifest::GetExpansionAssetSize(int32_t expansion) const
{
    const uint64_t total = m_tables.GetExpansionAssetSize(expansion);
    // The total is logged on every call.
    GetLogger()->Log(LogLevelInfo, 0, 0, "Total Asset size for Expansion {0} is {1}", expansion, total);
    return total;
}

}  // namespace ZEL
