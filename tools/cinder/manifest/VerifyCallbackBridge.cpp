/*
 * Forwards copy reports to a progress callback, adding each block's byte count to a running total
 * reported against the grand total.
 */
#include "cinder/manifest/VerifyCallbackBridge.h"

#include "cinder/manifest/VerifyProgressCallback.h"

namespace ZEL {

void VerifyCallbackBridge::BytesDone(uint64_t count, bool& cancel)
{
    // Without a callback nothing is counted, so RunningTotal() stays zero.
    if (!m_callback)
        return;
    m_runningTotal += count;
    m_callback->Progress(m_runningTotal, m_grandTotal, cancel);
}

void VerifyCallbackBridge::Message(const char* text)
{
    if (m_callback)
        m_callback->ErrorLine(text);
}

}  // namespace ZEL
