/*
 * Presents a split archive's numbered volumes as one seekable stream. Open derives the base name,
 * opens volumes 001, 002 and so on until one is missing, and keeps each size. Read and Seek then
 * work on a single position over the sum of those sizes, and each read maps it to a volume and an
 * offset. Failures record an error location with the installer logger and are written to the log.
 */
#include "VeskInstaller/engine/MultiInStream.h"

#include <cerrno>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "config/log/LoggerNames.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr int32_t kVolumeOpenFailed = 5172;
constexpr int32_t kVolumeReadFailed = 5174;

// Does nothing when the global logger is not an installer logger.
void Record(int32_t location, int32_t code)
{
    if (VeskInstallErrorLogger* logger = VeskInstallErrorLogger::Instance()) {
        logger->SetError(location, code);
    }
}

// The number is zero-padded to three digits: 7 gives "<base>.007", while 1234 stays "<base>.1234".
std::u16string VolumePath(const std::u16string& baseName, size_t number)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), '0');
    }
    return baseName + u"." + ToWide(digits);
}

}  // namespace

bool VeskInstallTask::MultiInStream::Open(const std::u16string& path)
{
    const size_t dot = path.rfind(u'.');
    // The last extension is dropped: "data.7z.001" gives base "data.7z".
    m_baseName = dot == std::u16string::npos ? path : path.substr(0, dot);
    m_volumes.clear();
    m_position = 0;
    for (size_t number = 1;; ++number) {
        const std::u16string volume = VolumePath(m_baseName, number);
        auto file = std::make_unique<os::FileByteSource>();
        const int error = file->Open(ToUtf8(volume));
        // The first missing number ends the set; a missing volume 001 leaves an empty stream and
        // still succeeds.
        if (error == ENOENT) {
            return true;
        }
        if (error != 0) {
            Record(kVolumeOpenFailed, error);
            LogFormat(LogLevelError, "Error finding volume {0} for archive {1}. CreateFile returned {2}.", volume,
                      m_baseName, error);
            return false;
        }
        // Sizes are taken once here; Read and Seek rely on them afterwards.
        const uint64_t size = file->Size();
        m_volumes.push_back({std::move(file), size});
    }
}

uint64_t VeskInstallTask::MultiInStream::GetTotalSize() const
{
    uint64_t total = 0;
    for (const VolumeInfo& volume : m_volumes) {
        total += volume.size;
    }
    return total;
}

archive::Result VeskInstallTask::MultiInStream::Read(void* data, uint32_t size, uint32_t* processed)
{
    size_t index = 0;
    uint64_t offset = m_position;
    // Finds the volume holding the position: with sizes 100 and 100, position 150 gives volume
    // index 1 at offset 50.
    while (index < m_volumes.size() && offset >= m_volumes[index].size) {
        offset -= m_volumes[index].size;
        ++index;
    }
    uint32_t done = 0;
    bool failed = false;
    while (done < size && index < m_volumes.size()) {
        const VolumeInfo& volume = m_volumes[index];
        const uint64_t left = volume.size - offset;
        // Reads the smaller of what the volume has left and what the request still needs.
        const uint32_t count = static_cast<uint32_t>(left < size - done ? left : size - done);
        errno = 0;
        // Each volume is read for all it holds of the request: a volume cut short since it
        // was opened fails here instead of handing the next volume's bytes in its place.
        if (!volume.file->ReadAt(offset, static_cast<uint8_t*>(data) + done, count)) {
            // A failure that left errno at 0 is recorded as EIO.
            const int error = errno != 0 ? errno : EIO;
            Record(kVolumeReadFailed, error);
            LogFormat(LogLevelError, "Error reading from archive {0}.{1:D3} at offset {2}. ReadFile returned {3}.",
                      m_baseName, static_cast<uint32_t>(index + 1), offset, error);
            failed = true;
            break;
        }
        done += count;
        // The position moves only by volumes read in full, so after a failure it stays at the
        // start of the failed part.
        m_position += count;
        ++index;
        offset = 0;
    }
    // On failure `processed` still reports the bytes read before it.
    if (processed != nullptr) {
        *processed = done;
    }
    return failed ? archive::kFail : archive::kOk;
}

archive::Result VeskInstallTask::MultiInStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition)
{
    archive::Result result = archive::kOk;
    const uint64_t total = GetTotalSize();
    switch (origin) {
    case archive::kSeekSet: m_position = static_cast<uint64_t>(offset); break;
    // A negative offset wraps and so subtracts: position 100 with offset -30 gives 70.
    case archive::kSeekCurrent: m_position += static_cast<uint64_t>(offset); break;
    case archive::kSeekEnd: m_position = total + static_cast<uint64_t>(offset); break;
    // An unknown origin leaves the position unchanged, but it is still limited and reported.
    default: result = archive::kInvalidFunction; break;
    }
    // Unsigned: a position before the start wraps round and is limited to the end as well.
    if (m_position > total) {
        m_position = total;
    }
    if (newPosition != nullptr) {
        *newPosition = m_position;
    }
    return result;
}

}  // namespace ZEL
