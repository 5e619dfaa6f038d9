#pragma once
// Collects the files the patch engine has to fetch.
#include <cstdint>

namespace ZEL {

class DownloadListCallback {
public:
    virtual ~DownloadListCallback() = default;
    // digest: the 20-byte SHA-1 of the file, or null when there is none.
    virtual void AddFile(const char* relativePath, uint64_t expectedSize, const char* subfolder,
                         const uint8_t* digest) = 0;
};

}  // namespace ZEL
