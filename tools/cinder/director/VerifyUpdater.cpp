/*
 * Relays verification events to a director's callbacks. Progress goes through a transfer-rate
 * meter into a progress record, and that record's cancel flag is handed back to the verifier. Each
 * file outcome becomes a tab-indented log line or error line. The meter restarts whenever the
 * reported total changes, so one updater can serve several verification passes in turn.
 */
#include "cinder/director/VerifyUpdater.h"

#include "cinder/director/DirectorLines.h"
#include "cinder/director/MeterProgress.h"
#include "cinder/director/PatchingDirectorCallbacks.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL {

void VerifyUpdater::Progress(uint64_t done, uint64_t total, bool& cancel)
{
    // A different total marks a new pass, so the meter starts over: a total going from 500 to 800
    // bytes resets it at 800 rather than mixing the two passes' rates.
    if (total != m_total) {
        m_total = total;
        m_meter.Reset(total);
    }
    m_meter.Update(done);
    // Cleared before the receiver check, so without a receiver the verification is never stopped.
    cancel = false;
    if (!m_receiver)
        return;
    ProgressInfo info = MeterProgress(done, m_total, m_meter);
    m_receiver->OnProgress(info);
    // The receiver's decision reaches the caller through the reference.
    cancel = info.cancel;
}

void VerifyUpdater::LogLine(const char* text)
{
    SendLogLine(m_receiver, "%s", text);
}

void VerifyUpdater::ErrorLine(const char* text)
{
    SendErrorLine(m_receiver, "%s", text);
}

void VerifyUpdater::FileVerified(const char* path)
{
    SendLogLine(m_receiver, "\tVerified '%s'", path);
}

void VerifyUpdater::BadData(const char* path, uint64_t expectedSize, uint64_t actualSize)
{
    SendErrorLine(m_receiver, "\tBad Data in file '%s' expectedSize = %llu, actualSize = %llu", path,
                  static_cast<unsigned long long>(expectedSize), static_cast<unsigned long long>(actualSize));
    // Equal sizes alone would read like no fault at all.
    if (expectedSize == actualSize)
        SendErrorLine(m_receiver, "\t\tThe size is right but the content differs (its digest does not match)");
}

void VerifyUpdater::FileMissing(const char* path)
{
    SendErrorLine(m_receiver, "\tMissing file '%s'", path);
}

void VerifyUpdater::ExtraFile(const char* path)
{
    SendLogLine(m_receiver, "\tExtra file '%s'", path);
}

void VerifyUpdater::ListingFailure(const char* text)
{
    SendLogLine(m_receiver, "%s", text);
}

}  // namespace ZEL
