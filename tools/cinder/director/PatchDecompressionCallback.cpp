/*
 * Forwards decompression events to an optional PatchProgressCallback. Begin announces the file
 * with its input size, and Progress reuses that size as the total for every byte update. Without a
 * progress receiver every event is dropped.
 */
#include "cinder/director/PatchDecompressionCallback.h"

#include "cinder/patch/PatchProgressCallback.h"

namespace ZEL {

void PatchDecompressionCallback::Begin(uint64_t totalInputBytes)
{
    m_total = totalInputBytes;
    if (!m_progress)
        return;
    // Begin has no way to cancel, so any cancel request made by File is ignored.
    bool ignored = false;
    m_progress->File(m_path.c_str(), m_total, ignored);
}

void PatchDecompressionCallback::Progress(uint64_t inputBytesDone, bool& cancel)
{
    if (m_progress)
        m_progress->Bytes(inputBytesDone, m_total, cancel);
}

void PatchDecompressionCallback::ErrorLine(const char* text)
{
    if (m_progress)
        m_progress->ErrorLine(text);
}

void PatchDecompressionCallback::LogLine(const char* text)
{
    if (m_progress)
        m_progress->LogLine(text);
}

}  // namespace ZEL
