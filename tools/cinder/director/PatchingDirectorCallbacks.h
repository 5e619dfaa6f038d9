#pragma once
// Everything a patching director reports: the downloader's log, progress and transfer events,
// and the director's own phases, low disk space, version lists and final result.
#include <cstdint>

#include "cinder/net/Downloader.h"

struct PatchResultInfo;

namespace ZEL {

class PatchingDirectorCallbacks : public Downloader::Callback {
public:
    // Phases the director announces through OnPhase.
    enum Phase : int32_t {
        kCheckingLocalFiles = 1,
        kDownloading = 2,
        kVerifying = 3,
        kDecompressing = 4,
        kApplying = 5
    };

    virtual ~PatchingDirectorCallbacks() = default;
    virtual void OnLowDiskSpace(uint64_t required, uint64_t available) = 0;
    virtual void OnPhase(int32_t phase) = 0;
    virtual void OnPatchFinished(PatchResultInfo& result) = 0;
    virtual void OnVersionsBegin() = 0;
    virtual void OnVersion(const char* first, const char* second, const char* third, const char* fourth) = 0;
    virtual void OnVersionsEnd(int32_t result) = 0;
};

}  // namespace ZEL
