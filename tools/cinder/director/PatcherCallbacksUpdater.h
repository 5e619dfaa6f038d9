#pragma once
#include <cstdint>

#include "cinder/patch/PatchProgressCallback.h"
#include "timing/TransferRateMeter.h"
#include "zelstl/string.h"

namespace ZEL {

class PatchingDirectorCallbacks;

// Turns the progress of decompression and patch application into progress records and lines.
// Remembers a cancel request that came back in any record.
class PatcherCallbacksUpdater : public PatchProgressCallback {
public:
    explicit PatcherCallbacksUpdater(PatchingDirectorCallbacks* receiver) : m_receiver(receiver) {}

    void Begin(uint64_t total) override;
    void File(const char* path, uint64_t doneBefore, bool& cancel) override;
    void Bytes(uint64_t doneInFile, uint64_t unused, bool& cancel) override;
    void ErrorLine(const char* text) override;
    void LogLine(const char* text) override;

    bool IsCancelled() const { return m_cancelled; }

private:
    void Report(uint64_t done, bool* cancel);

    zel::string m_path;
    uint64_t m_doneBefore = 0;
    uint64_t m_total = 0;
    TransferRateMeter m_meter;
    PatchingDirectorCallbacks* m_receiver;
    bool m_cancelled = false;
};

}  // namespace ZEL
