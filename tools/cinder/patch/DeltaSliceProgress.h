#pragma once

#include "cinder/util/CopyBytesCallback.h"

namespace ZEL {

class DeltaProgressUpdater;

// Progress of one range of a delta application, reported against the whole file.
class DeltaSliceProgress : public CopyBytesCallback {
public:
    DeltaSliceProgress(DeltaProgressUpdater* updater, uint64_t fileTotal, uint64_t doneBefore)
        : m_updater(updater), m_fileTotal(fileTotal), m_done(doneBefore)
    {
    }

    void BytesDone(uint64_t count, bool& cancel) override;
    void Message(const char* text) override;

private:
    DeltaProgressUpdater* m_updater;
    uint64_t m_fileTotal;
    uint64_t m_done;
};

}  // namespace ZEL
