#pragma once
// The data of one archive entry: what the system keeps about it and its bytes, read once from
// the start. A file (FileZipSource) or memory (MemoryZipSource, for tests and fuzzers).
#include <cstddef>
#include <cstdint>

namespace ZEL {

struct ZipSourceInfo {
    uint64_t size = 0;       // only its low 32 bits are recorded
    int64_t accessTime = 0;  // seconds since 1970, UTC
    int64_t modifyTime = 0;
    int64_t creationTime = 0;
    uint32_t mode = 0644;  // permission bits; no owner write bit = read-only
    bool isFolder = false;
};

class ZipSource {
public:
    virtual ~ZipSource() = default;
    // False when the status cannot be read (the entry is refused).
    virtual bool GetInfo(ZipSourceInfo& info) = 0;
    // The next bytes, from the start on the first call; `done` 0 at the end. False on a read
    // error.
    virtual bool Read(void* buffer, size_t size, size_t& done) = 0;
};

}  // namespace ZEL
