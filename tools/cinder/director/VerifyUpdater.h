/*
 * Declares the adapter that lets manifest verification report through a director's callbacks. It
 * keeps the receiver pointer without owning it, plus the meter state that Progress carries between
 * calls.
 */
#pragma once
#include <cstdint>

#include "cinder/manifest/VerifyCallback.h"
#include "timing/TransferRateMeter.h"

namespace ZEL {

class PatchingDirectorCallbacks;

// Turns verification events into progress records and log or error lines.
class VerifyUpdater : public VerifyCallback {
public:
    explicit VerifyUpdater(PatchingDirectorCallbacks* receiver) : m_receiver(receiver) {}

    void Progress(uint64_t done, uint64_t total, bool& cancel) override;
    void LogLine(const char* text) override;
    void ErrorLine(const char* text) override;
    void FileVerified(const char* path) override;
    void BadData(const char* path, uint64_t expectedSize, uint64_t actualSize) override;
    void FileMissing(const char* path) override;
    void ExtraFile(const char* path) override;
    void ListingFailure(const char* text) override;

private:
    TransferRateMeter m_meter;
    // Total of the current pass; a different reported total resets the meter.
    uint64_t m_total = 0;
    // Not owned and may be null; Progress then only updates the meter.
    PatchingDirectorCallbacks* m_receiver;
};

}  // namespace ZEL
