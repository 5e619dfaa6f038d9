#pragma once
// One seekable input stream over the numbered volumes of a split archive ("data.7z.001",
// "data.7z.002", ...): volumes are found from the first one's name until a number is missing.
// A read goes on into the next volume until it has the bytes asked for or the last volume
// ends; a volume that reads short before its end is an error, never the stream's end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VeskInstaller/engine/VeskInstallTask.h"
#include "archive/InStream.h"
#include "os/FileByteSource.h"

namespace ZEL {

class VeskInstallTask::MultiInStream : public archive::InStream {
public:
    // Opens every volume of the set whose first volume is `path` (its last extension is
    // replaced by 001, 002, ...). A missing first volume gives an empty stream; any other
    // failure records 5172 and gives false.
    bool Open(const std::u16string& path);

    archive::Result Read(void* data, uint32_t size, uint32_t* processed) override;
    // kSeekSet, kSeekCurrent, kSeekEnd; the position never passes the total size (a position
    // before the start also becomes the total size). Any other origin: kInvalidFunction.
    archive::Result Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override;

    size_t GetVolumeCount() const { return m_volumes.size(); }
    uint64_t GetTotalSize() const;

private:
    struct VolumeInfo {
        std::unique_ptr<os::FileByteSource> file;
        uint64_t size = 0;
    };

    std::u16string m_baseName;
    std::vector<VolumeInfo> m_volumes;
    uint64_t m_position = 0;
};

}  // namespace ZEL
