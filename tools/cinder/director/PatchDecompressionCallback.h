/*
 * Declares the adapter that lets a decompressor report one file's progress, log and error lines to
 * a patch progress receiver. It holds the file path and the total announced by Begin.
 */
#pragma once

#include "cinder/codec/CompressionCallback.h"

#include <string>

namespace ZEL {

class PatchProgressCallback;

// Reports the decompression of one downloaded file as patch progress.
class PatchDecompressionCallback : public CompressionCallback {
public:
    PatchDecompressionCallback(std::string path, PatchProgressCallback* progress)
        : m_path(std::move(path)), m_progress(progress)
    {
    }

    void Begin(uint64_t totalInputBytes) override;
    void Progress(uint64_t inputBytesDone, bool& cancel) override;
    void ErrorLine(const char* text) override;
    void LogLine(const char* text) override;

private:
    std::string m_path;
    PatchProgressCallback* m_progress;
    // Zero until Begin runs, so Progress called before Begin reports against a total of 0.
    uint64_t m_total = 0;
};

}  // namespace ZEL
