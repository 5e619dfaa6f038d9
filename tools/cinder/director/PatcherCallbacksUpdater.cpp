/*
 * Passes the progress of decompression and patch application on to the director's receiver. Begin
 * stores the total and resets the meter. File records the offset at which a file starts and logs
 * it, and Bytes reports that offset plus the bytes done in the file. Report updates the meter,
 * sends a record and remembers any cancel request. Without a receiver, nothing is sent and cancel
 * is reported as false.
 */
#include "cinder/director/PatcherCallbacksUpdater.h"

#include "cinder/director/DirectorLines.h"
#include "cinder/director/MeterProgress.h"
#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL {

void PatcherCallbacksUpdater::Begin(uint64_t total)
{
    m_total = total;
    m_meter.Reset(total);
    if (!m_receiver)
        return;
    ProgressInfo info;
    info.Clear();
    info.bytesTotal = total;
    m_receiver->OnProgress(info);
    if (info.cancel)
        m_cancelled = true;
}

void PatcherCallbacksUpdater::File(const char* path, uint64_t doneBefore, bool& cancel)
{
    m_path = path;
    m_doneBefore = doneBefore;
    SendLogLine(m_receiver, "\tFile '%s'", path);
    Report(doneBefore, &cancel);
}

void PatcherCallbacksUpdater::Bytes(uint64_t doneInFile, uint64_t, bool& cancel)
{
    // Turns progress within a file into progress over the whole run: a file that starts at 300
    // bytes and has 50 bytes done reports 350.
    Report(m_doneBefore + doneInFile, &cancel);
}

void PatcherCallbacksUpdater::ErrorLine(const char* text)
{
    SendErrorLine(m_receiver, "%s", text);
}

void PatcherCallbacksUpdater::LogLine(const char* text)
{
    SendLogLine(m_receiver, "%s", text);
}

void PatcherCallbacksUpdater::Report(uint64_t done, bool* cancel)
{
    m_meter.Update(done);
    bool requested = false;
    if (m_receiver) {
        ProgressInfo info = MeterProgress(done, m_total, m_meter);
        m_receiver->OnProgress(info);
        requested = info.cancel;
    }
    if (requested)
        m_cancelled = true;
    if (cancel)
        *cancel = requested;
}

}  // namespace ZEL
