/*
 * Counts the bytes of one range on top of those done before it, and reports the file-wide count to
 * an optional updater.
 */
#include "cinder/patch/DeltaSliceProgress.h"

#include "cinder/patch/DeltaProgressUpdater.h"

namespace ZEL {

void DeltaSliceProgress::BytesDone(uint64_t count, bool& cancel)
{
    m_done += count;
    if (m_updater)
        m_updater->Progress(m_done, m_fileTotal, cancel);
}

void DeltaSliceProgress::Message(const char* text)
{
    if (m_updater)
        m_updater->Message(text);
}

}  // namespace ZEL
