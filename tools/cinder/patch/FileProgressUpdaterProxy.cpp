/*
 * Forwards delta progress and messages to an optional patch callback.
 */
#include "cinder/patch/FileProgressUpdaterProxy.h"

#include "cinder/patch/PatchProgressCallback.h"

namespace ZEL {

void FileProgressUpdaterProxy::Progress(uint64_t done, uint64_t total, bool& cancel)
{
    if (m_callback)
        m_callback->Bytes(done, total, m_cancel);
    // m_cancel is handed to the callback and kept, so once it is set it is reported on every later
    // call.
    cancel = m_cancel;
}

void FileProgressUpdaterProxy::Message(const char* text)
{
    if (m_callback)
        m_callback->ErrorLine(text);
}

}  // namespace ZEL
