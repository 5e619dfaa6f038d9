#pragma once

#include "cinder/patch/DeltaProgressUpdater.h"

namespace ZEL {

class PatchProgressCallback;

// Passes one file's delta progress to the patch progress callback and remembers a cancel.
class FileProgressUpdaterProxy : public DeltaProgressUpdater {
public:
    explicit FileProgressUpdaterProxy(PatchProgressCallback* callback) : m_callback(callback) {}

    void Progress(uint64_t done, uint64_t total, bool& cancel) override;
    void Message(const char* text) override;
    bool Cancelled() const { return m_cancel; }

private:
    PatchProgressCallback* m_callback;
    bool m_cancel = false;
};

}  // namespace ZEL
