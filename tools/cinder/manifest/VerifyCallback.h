#pragma once

#include "cinder/manifest/VerifyProgressCallback.h"

namespace ZEL {

// What a folder check finds, file by file.
class VerifyCallback : public VerifyProgressCallback {
public:
    virtual void FileVerified(const char* path) = 0;
    virtual void BadData(const char* path, uint64_t expectedSize, uint64_t actualSize) = 0;
    virtual void FileMissing(const char* path) = 0;
    virtual void ExtraFile(const char* path) = 0;
    virtual void ListingFailure(const char* text) = 0;
};

}  // namespace ZEL
