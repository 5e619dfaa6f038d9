#pragma once

#include "cinder/util/CopyBytesCallback.h"

namespace ZEL {

class VerifyProgressCallback;

// Turns the per-block reports of digest computations into running progress over a grand total.
class VerifyCallbackBridge : public CopyBytesCallback {
public:
    VerifyCallbackBridge(VerifyProgressCallback* callback, uint64_t grandTotal)
        : m_callback(callback), m_grandTotal(grandTotal)
    {
    }

    void BytesDone(uint64_t count, bool& cancel) override;
    void Message(const char* text) override;
    uint64_t RunningTotal() const { return m_runningTotal; }

private:
    VerifyProgressCallback* m_callback;
    uint64_t m_runningTotal = 0;
    uint64_t m_grandTotal;
};

}  // namespace ZEL
