// The PAK pipeline of StreamingManager: whole PAK files are queued with the downloader, hashed
// (on the fly while their bytes arrive in order, else by a job afterwards), verified against
// the manifest (fetched again up to three times), extracted and re-encoded into the forms the
// store keeps, and inserted into the store. The jobs run on the PAK processor threads; every
// state change outside a job, every map and list change and every message stay on the run's
// thread.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "ipc/MessageWriter.h"
#include "os/Event.h"
#include "os/File.h"
#include "os/FileAccess.h"
#include "text/StringUtils.h"

namespace ZEL {

namespace {

// A PAK counts as a diff PAK when "patch_" appears anywhere in its name, not only at its start. It
// decides only which statistics its bytes and its completed download also go to.
bool IsDiffPak(const PakState& pak)
{
    return pak.name.find("patch_") != std::string::npos;
}

// Reads four bytes as a little-endian value whatever the host's byte order: bytes 01 02 00 00 give
// 0x201, which is 513. The caller must make sure four bytes are readable at the pointer.
uint32_t Load32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Only -1 prints as "unlimited" in the throttle log line; every other value, 0 included, prints as
// its number.
std::string RateText(int32_t kibPerSecond)
{
    return kibPerSecond == -1 ? std::string("unlimited") : std::to_string(kibPerSecond);
}

}  // namespace

// ---- URLs and queueing ------------------------------------------------------------------

std::string StreamingManager::PakUrl(const PakState& pak) const
{
    // The compression byte of the PAK's manifest entry picks the file's suffix: 1 adds ".zlib", 2
    // adds ".lzma2", and any other value leaves the bare name.
    const uint8_t compression = pak.entry->GetCompression();
    std::string url = pak.name;
    if (compression == 1)
        url += ".zlib";
    else if (compression == 2)
        url += ".lzma2";
    // The digest query goes only to downloaders other than the local one, and not for grid-load
    // streaming patches. It carries the downloaded file's digest (GetFileSha1), which is the same
    // digest VerifyPak compares against.
    if (m_statistics.downloader != kDownloaderLocal && m_depot.PatchType != kPatchTypeGridLoadStreaming)
        url += "?sha1=" + DigestToHex(pak.entry->GetFileSha1());
    return url;
}

// Unlike PakUrl, this name has no compression suffix, and its query carries the entry's GetSha1
// rather than GetFileSha1. GetRangeUrl hands it out for direct range reads.
std::string StreamingManager::PakRangeUrl(const PakState& pak) const
{
    std::string url = pak.name;
    if (m_statistics.downloader != kDownloaderLocal && m_depot.PatchType != kPatchTypeGridLoadStreaming)
        url += "?sha1=" + DigestToHex(pak.entry->GetSha1());
    return url;
}

void StreamingManager::IssuePakDownload(PakState& pak, uint8_t priority)
{
    // The URL is kept on the PAK so VerifyPak can record it as the error URL once the retries run
    // out.
    pak.url = PakUrl(pak);
    pak.priority = priority;
    // The last argument tells the downloader whether this is a re-download. It is true only after
    // VerifyPak has found a digest mismatch and raised retryCount.
    pak.requestId = m_downloader->DownloadPak(pak.url.c_str(), pak.GetFileSize(), priority, pak.retryCount > 0);
    pak.SetJobState(kPakQueued);
    // The request id is the key that OnData, OnRequestComplete and OnRequestFailed use to find the
    // PAK. The entry leaves this map when the download completes or fails.
    m_pakDownloads[pak.requestId] = &pak;
}

void StreamingManager::StartDownloads()
{
    // The started message goes out before anything is queued.
    SendStreamingStarted();
    // With no core PAKs, OnPakFinished has no core count to reach, so the non-core PAKs are queued
    // now. Otherwise they wait until the last core PAK finishes.
    if (m_assetMap.GetCorePaks().empty())
        m_assetMap.QueueNonCorePaks();
}

// ---- Downloader callbacks ---------------------------------------------------------------

void StreamingManager::OnBytesReceived(uint64_t bytes, uint64_t)
{
    // The downloader's running total is clamped to the meter's total, so progress cannot pass
    // 100%. The second argument is ignored.
    m_pakBytesDone = std::min(bytes, m_pakMeter.GetTotal());
    m_pakMeter.Update(m_pakBytesDone);
    SendProgressAndStatus(false);
}

bool StreamingManager::OnData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size)
{
    // Every downloader callback marks the pipeline busy, so the run's loop takes another pass
    // instead of waiting.
    m_pipelineBusy = true;
    // PAK requests are looked up first, then the direct route's. A request that neither owns is
    // ignored and still reported as accepted.
    auto pak = m_pakDownloads.find(requestId);
    if (pak != m_pakDownloads.end())
        return OnPakData(*pak->second, offset, data, size);
    if (m_directRoute.Owns(requestId))
        return OnAssetData(requestId, offset, data, size);
    return true;
}

void StreamingManager::OnRequestComplete(uint32_t requestId)
{
    m_pipelineBusy = true;
    auto pak = m_pakDownloads.find(requestId);
    if (pak != m_pakDownloads.end()) {
        OnPakDownloaded(requestId, *pak->second);
        return;
    }
    if (m_directRoute.Owns(requestId))
        OnAssetDownloaded(requestId);
}

void StreamingManager::OnRequestFailed(uint32_t requestId, int32_t code)
{
    Logger* log = GetLogger();
    // The end of the run stops the downloader, and with it the transfers still under way (a
    // game client's stream goes on after the last PAK, for one): they did not fail, and the run
    // has its result already.
    const bool cancelled = m_finalized && code == kTransferCancelled;
    // A transfer cut off by the run's end is logged only as information. Its PAK entry is still
    // dropped below, but the run is not failed.
    if (cancelled) {
        const zel::heap_string url = m_downloader ? m_downloader->GetRequestUrl(requestId) : zel::heap_string();
        log->Log(LogLevelInfo, 0, 0, "Streaming download cancelled as the run ends: {0}", url);
    } else if (log->GetLastErrorCode() == 0) {
        log->Log(LogLevelError, 3145, code != 0 ? code : log->GetLastSystemError(),
                 "Streaming download failed with code {0}.", code);
    }
    // The request is removed with false, where ResetPak passes true. The PAK's requestId is zeroed
    // so ResetPak does not remove the same request again.
    if (m_downloader)
        m_downloader->RemoveRequest(requestId, false);
    auto pak = m_pakDownloads.find(requestId);
    if (pak != m_pakDownloads.end()) {
        pak->second->requestId = 0;
        m_pakDownloads.erase(pak);
    }
    // Any failure that is not a cancellation at the run's end fails the run, including a direct
    // asset request that no PAK owns.
    if (!cancelled)
        Terminate(false, kResultWorkerFailed);
}

bool StreamingManager::OnPakData(PakState& pak, uint64_t offset, const void* data, uint32_t size)
{
    // Queued becomes Downloading on the first call. OnPakDownloaded relies on this: a PAK still
    // Queued there never came through OnData.
    if (pak.GetJobState() == kPakQueued)
        pak.SetJobState(kPakDownloading);
    // dataSeen tells the first call for this download apart from the later ones. ResetPak clears
    // it before a re-download.
    const bool first = !pak.dataSeen;
    pak.dataSeen = 1;
    // A download that starts at offset 0 with real bytes tries an on-the-fly digest. A count-only
    // call (null data) never starts one.
    if (first && offset == 0) {
        pak.hashingOnTheFly = data != nullptr && pak.sha1.Start() ? 1 : 0;
        pak.nextHashOffset = 0;
        pak.resumeOffset = 0;
    } else if (first) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Resuming PAK file {0} at offset {1}.", pak.name, offset);
        m_pakBytesDone += offset;
        m_pakMeter.CreditBytes(offset);
        m_statistics.downloadedPakSize += offset;
        ++m_statistics.resumedPakDownloadCount;
        pak.resumeOffset = offset;
        pak.highWater = offset;
    }
    // Count-only calls (null data) count their whole size as new bytes, since there is no offset
    // range to compare against.
    uint64_t fresh = size;
    if (data != nullptr) {
        // A digest on the fly needs every byte once, in file order. Bytes sent again (a
        // transfer that started over) or out of order leave the digest to the hash job, which
        // reads the finished file.
        if (pak.hashingOnTheFly) {
            // Only a piece that starts exactly where the digest stopped extends it. A single gap
            // or repeat clears the digest for good for this download.
            if (offset == pak.nextHashOffset) {
                pak.sha1.Update(data, size);
                pak.nextHashOffset += size;
            } else {
                pak.hashingOnTheFly = 0;
                pak.sha1.Clear();
            }
        }
        // Progress counts each byte of the file once.
        const uint64_t end = offset + size;
        // Only bytes past highWater are new. With highWater 100, a piece at offset 80 of size 50
        // ends at 130 and adds 130 - max(80, 100) = 30. A piece at 20 of size 50 ends at 70 and
        // adds 0.
        fresh = end > pak.highWater ? end - std::max(offset, pak.highWater) : 0;
        pak.highWater = std::max(pak.highWater, end);
    } else if (pak.hashingOnTheFly) {
        // Only a count: the bytes are in the file, where the hash jobs read them.
        pak.hashingOnTheFly = 0;
        pak.sha1.Clear();
    }
    // Count-only calls mean the downloader writes the bytes into the file itself. HashAhead may
    // then start a background hash of what has been written so far.
    if (data == nullptr)
        HashAhead(pak);
    m_pakBytesDone += fresh;
    m_pakMeter.AddBytes(fresh);
    // Unlike progress, downloadedPakSize counts every byte received, repeats included.
    m_statistics.downloadedPakSize += size;
    if (IsDiffPak(pak))
        m_statistics.downloadedDiffPakSize += size;
    SendProgressAndStatus(false);
    return true;
}

void StreamingManager::OnPakDownloaded(uint32_t requestId, PakState& pak)
{
    // A PAK still Queued here got no OnPakData call, so its whole file size is credited to
    // progress at once.
    if (pak.GetJobState() == kPakQueued) {
        m_pakBytesDone += pak.GetFileSize();
        m_pakMeter.AddBytes(pak.GetFileSize());
    }
    // requestId is deliberately left set. ResetPak later removes the request, and InsertPakJob
    // uses it to tell downloaded PAKs from installed ones when deciding whether to delete the
    // file.
    pak.localPath = ToUtf8(m_downloader->GetRequestPath(requestId).c_str());
    pak.SetJobState(kPakDownloaded);
    // The PAK moves from the download map to the processing list; from now on ProcessPaks drives
    // it.
    m_pakDownloads.erase(requestId);
    m_pakProcessing.push_back(&pak);
    ++m_statistics.downloadedPakCount;
    if (IsDiffPak(pak))
        ++m_statistics.downloadedDiffPakCount;
    // When the last PAK download completes, the pipeline records how many PAKs it handed to
    // processing at that moment. After this point, ProcessPaks sends job progress each time a PAK
    // leaves the list.
    if (m_pakDownloads.empty()) {
        SendPakDownloadsComplete();
        m_paksHandedToProcessing = static_cast<uint32_t>(m_pakProcessing.size());
        SendJobProgress();
    }
}

// ---- The pipeline step ------------------------------------------------------------------

bool StreamingManager::RunPipelineStep()
{
    // A failed downloader poll ends the run with the downloader's own result code, before any
    // processing step.
    if (m_downloader && !m_downloader->Poll()) {
        Terminate(false, m_downloader->GetResultCode());
        return false;
    }
    // Both steps run on every pass, even when the first fails; their results are combined
    // afterwards.
    const bool direct = ProcessAssetDownloads();
    const bool paks = ProcessPaks();
    if (!direct || !paks)
        return false;
    // m_terminate keeps completion from firing twice. AllPaksDone requires no outstanding PAK
    // downloads, an empty processing list and no plain direct downloads.
    if (!m_terminate && AllPaksDone()) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Completed download of all required PAK files.");
        Terminate(true, PatchingDirector::kResultPatched);
        SendProgressAndStatus(true);
    }
    return true;
}

bool StreamingManager::AllPaksDone() const
{
    return m_pakDownloads.empty() && m_pakProcessing.empty() && !HasPlainDirectDownloads();
}

bool StreamingManager::ProcessPaks()
{
    // A stopping run walks the whole list: PAKs between jobs leave it, jobs end as Aborted.
    const size_t limit = IsTerminating() ? m_pakProcessing.size() : m_activePakJobLimit.load();
    bool ok = true;
    size_t looked = 0;
    // i advances only when nothing was erased, because the erase shifts the next PAK into slot i;
    // looked advances every time.
    for (size_t i = 0; i < m_pakProcessing.size() && looked < limit; ++looked) {
        bool remove = false;
        PakState& pak = *m_pakProcessing[i];
        const PakJobState before = pak.GetJobState();
        if (!AdvancePak(pak, remove))
            ok = false;
        // A removal or any state change counts as work done, so the loop runs again promptly.
        if (remove || pak.GetJobState() != before)
            m_pipelineBusy = true;
        if (remove) {
            m_pakProcessing.erase(m_pakProcessing.begin() + static_cast<std::ptrdiff_t>(i));
            // Job progress is sent only once all PAK downloads are over, matching the message sent
            // in OnPakDownloaded.
            if (m_pakDownloads.empty())
                SendJobProgress();
        } else {
            ++i;
        }
    }
    // When the meter reports a stall, a zero-byte update and a status message go out, so the UI
    // still hears from the meter while no bytes arrive.
    if (m_pakMeter.HasStalled(1)) {
        m_pakMeter.AddBytes(0);
        SendProgressAndStatus(false);
    }
    return ok;
}

bool StreamingManager::AdvancePak(PakState& pak, bool& remove)
{
    remove = false;
    const PakJobState state = pak.GetJobState();
    bool ok = true;
    // While a job or a hash-ahead owns the PAK, the run's thread leaves its state alone; the job
    // sets the next state itself.
    if (state == kPakHashing || state == kPakExtracting || state == kPakInserting || pak.IsHashingAhead())
        return true;  // a job owns it
    // A stopping run marks every PAK between jobs Failed, so it is reset and removed below. A PAK
    // already Finished still gets counted through ResetPak.
    if (IsTerminating() && state != kPakFinished) {
        pak.SetJobState(kPakFailed);
    } else {
        switch (state) {
        // Downloaded starts the hash and may verify at once. Hashed is verified, Extracted is set
        // up for insertion, and Inserted is finished. Aborted means a job failed. Queued and
        // Downloading PAKs fall to the default case and wait.
        case kPakDownloaded: ok = StartPakHash(pak, remove); break;
        case kPakHashed: ok = VerifyPak(pak, remove); break;
        case kPakExtracted: ok = StartPakInsertion(pak); break;
        case kPakInserted: ok = FinishPakInsertion(pak); break;
        case kPakAborted: ok = false; break;
        default: break;
        }
        // A false step marks the PAK Failed, which removes it below. The false also reaches
        // ProcessPaks and RunPipelineStep, which returns false to its caller.
        if (!ok)
            pak.SetJobState(kPakFailed);
    }
    const PakJobState now = pak.GetJobState();
    // Finished and Failed PAKs are reset and leave the list. A retry in VerifyPak sets remove
    // itself, after resetting and re-queueing the PAK.
    if (now == kPakFinished || now == kPakFailed) {
        ResetPak(pak);
        remove = true;
    }
    return ok;
}

void StreamingManager::ResetPak(PakState& pak)
{
    // A PAK still holding a request has it removed here with true, and requestId is zeroed so this
    // happens only once.
    if (pak.requestId != 0) {
        if (m_downloader)
            m_downloader->RemoveRequest(pak.requestId, true);
        pak.requestId = 0;
    }
    // Only Finished PAKs count toward completion; a Failed one is cleared without being counted.
    if (pak.GetJobState() == kPakFinished)
        OnPakFinished(pak);
    // Every hashing, progress and extraction field goes back to its start, so a re-download begins
    // from a clean state. workDone is stored through atomic_ref because job threads add to it.
    pak.hashingOnTheFly = 0;
    pak.sha1.Clear();
    pak.hashedTo = 0;
    pak.hashAheadTarget = 0;
    pak.hashAheadVoid = 0;
    pak.nextHashOffset = 0;
    pak.highWater = 0;
    pak.dataSeen = 0;
    pak.resumeOffset = 0;
    pak.workTotal = 0;
    std::atomic_ref<uint64_t>(pak.workDone).store(0);
    // Clearing the list also frees any extracted buffers that are still held.
    pak.assets.clear();
}

void StreamingManager::OnPakFinished(PakState& pak)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Finished processing PAK file {0}.", pak.localPath);
    // When the count of finished core PAKs reaches the size of the core list, the non-core PAKs
    // are queued, unless the run is stopping. With three core PAKs, the third to finish triggers
    // it.
    if (IsCorePak(pak)) {
        ++m_corePaksDone;
        if (m_corePaksDone == m_assetMap.GetCorePaks().size() && !IsTerminating())
            m_assetMap.QueueNonCorePaks();
    } else if (pak.priority != 0) {
        // An installed PAK of the import (priority 0) is no download of the run: it counts
        // neither as core nor as non-core progress for the game client.
        ++m_nonCorePaksDone;
    }
}

bool StreamingManager::IsCorePak(const PakState& pak) const
{
    const AssetMap::PakList& core = m_assetMap.GetCorePaks();
    // Core membership is found by pointer identity with a linear search of the core list.
    return std::find(core.begin(), core.end(), &pak) != core.end();
}

bool StreamingManager::PostPakJob(PakState& pak, PakJobState state, int32_t code, const char* action)
{
    // The state is set before posting because the processor thread picks the job by the PAK's
    // state. The packet's key is left at its default.
    pak.SetJobState(state);
    os::CompletionPacket packet;
    packet.overlapped = &pak;
    // Without a port, or when posting fails, the PAK becomes Failed and false goes back to
    // AdvancePak.
    if (m_pakPort && m_pakPort->Post(packet))
        return true;
    pak.SetJobState(kPakFailed);
    GetLogger()->Log(LogLevelError, code, 0, "Error {0} PAK file {1}. PostQueuedCompletionStatus returned {2}.", action,
                     pak.localPath, 0);
    return false;
}

// ---- Hashing and verification -----------------------------------------------------------

void StreamingManager::HashAhead(PakState& pak)
{
    // A hash-ahead starts only when none is running, none has been voided, there is no on-the-fly
    // digest, and the download still has a live request.
    if (pak.IsHashingAhead() || pak.hashAheadVoid || pak.hashingOnTheFly || !m_downloader || pak.requestId == 0)
        return;
    uint64_t written = 0;
    if (!m_downloader->GetFileWritten(pak.requestId, written)) {
        // Bytes written twice (or a downloader that cannot say): the complete file is hashed.
        pak.hashAheadVoid = 1;
        return;
    }
    // The job is posted only once at least kHashAheadBytes beyond hashedTo are on disk, so each
    // hash-ahead covers a sizeable piece.
    if (written < pak.hashedTo + kHashAheadBytes || !m_pakPort)
        return;
    // The first hash-ahead starts the digest; later ones continue it from hashedTo.
    if (pak.hashedTo == 0 && !pak.sha1.Start()) {
        pak.hashAheadVoid = 1;
        return;
    }
    // The download is not complete yet, so the file's path is taken from the downloader's request.
    if (pak.localPath.empty())
        pak.localPath = ToUtf8(m_downloader->GetRequestPath(pak.requestId).c_str());
    // The target is fixed at what is written now; bytes written later wait for the next hash-ahead
    // or the full hash job.
    pak.hashAheadTarget = written;
    pak.SetHashingAhead(true);
    os::CompletionPacket packet;
    packet.key = kHashAheadKey;
    packet.overlapped = &pak;
    // A failed post voids hash-ahead for this download, leaving the whole file to HashPakJob.
    if (!m_pakPort->Post(packet)) {
        pak.SetHashingAhead(false);
        pak.hashAheadVoid = 1;
    }
}

void StreamingManager::HashAheadJob(PakState& pak)
{
    // What goes wrong here is left to the hash of the complete file, which reports it.
    int error = 0;
    // The file is read in order from hashedTo up to the target, in pieces of at most kPakReadPiece
    // bytes. Each piece extends the digest and advances hashedTo.
    os::Handle file = os::OpenFileForReading(pak.localPath.c_str(), true, &error);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPakReadPiece]);
    bool ok = file != os::kNullHandle && buffer != nullptr;
    while (ok && pak.hashedTo < pak.hashAheadTarget && !IsTerminating()) {
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kPakReadPiece, pak.hashAheadTarget - pak.hashedTo));
        // A read that returns zero bytes counts as a failure, so a short file cannot loop forever.
        ok = os::ReadFileAt(file, pak.hashedTo, buffer.get(), want, got, &error) && got != 0;
        if (ok) {
            pak.sha1.Update(buffer.get(), got);
            pak.hashedTo += got;
            // The relaxed counter is only a statistic and orders nothing.
            m_bytesHashedAhead.fetch_add(got, std::memory_order_relaxed);
        }
    }
    if (file != os::kNullHandle)
        os::CloseHandle(file);
    // After a failure, StartPakHash discards the partial digest and the full hash starts again
    // from byte 0.
    if (!ok)
        pak.hashAheadVoid = 1;
    // The flag is cleared last: while it is set, AdvancePak and HashAhead leave the PAK alone.
    pak.SetHashingAhead(false);
}

bool StreamingManager::StartPakHash(PakState& pak, bool& remove)
{
    // A digest made on the fly counts only when it saw the whole file.
    if (pak.hashingOnTheFly && pak.nextHashOffset == pak.GetFileSize()) {
        pak.SetJobState(kPakHashed);
        return VerifyPak(pak, remove);
    }
    // Otherwise the on-the-fly digest is abandoned for good.
    pak.hashingOnTheFly = 0;
    // What was hashed ahead counts unless the file's bytes were written again meanwhile; the hash
    // job goes on from there.
    uint64_t written = 0;
    // Hash-ahead progress is dropped when it was voided, or when the downloader can no longer
    // confirm the file's written bytes. The returned written count itself is not used.
    if (pak.hashAheadVoid ||
        (pak.hashedTo != 0 && m_downloader && !m_downloader->GetFileWritten(pak.requestId, written)))
        pak.hashedTo = 0;
    if (pak.hashedTo == 0)
        pak.sha1.Clear();
    // Only the remaining bytes are job work. A 10 MiB file hashed ahead to 6 MiB gives a total of
    // 4 MiB, and min keeps the result from wrapping.
    pak.workTotal = pak.GetFileSize() - std::min<uint64_t>(pak.hashedTo, pak.GetFileSize());
    std::atomic_ref<uint64_t>(pak.workDone).store(0);
    return PostPakJob(pak, kPakHashing, 3141, "hashing");
}

void StreamingManager::HashPakJob(PakState& pak)
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "Hashing PAK file {0}", pak.localPath);
    int error = 0;
    // A file that cannot be opened makes the PAK Aborted, which AdvancePak turns into a failure.
    os::Handle file = os::OpenFileForReading(pak.localPath.c_str(), true, &error);
    if (file == os::kNullHandle) {
        log->Log(LogLevelError, 3160, error, "Error hashing PAK file {0}. CreateFile returned {1}.", pak.localPath,
                 error);
        pak.SetJobState(kPakAborted);
        return;
    }
    // A digest hashed ahead goes on where it stopped.
    uint64_t done = pak.sha1.IsStarted() ? pak.hashedTo : 0;
    // Start is called only when hashing begins at byte 0.
    bool ok = done != 0 || pak.sha1.Start();
    uint64_t size = 0;
    // The size comes from the open file, not from the manifest; a mismatch shows up as a wrong
    // digest in VerifyPak.
    if (ok && !os::GetFileSize(file, size, &error)) {
        log->Log(LogLevelError, 3161, error, "Error hashing PAK file {0}. ReadFile returned {1}.", pak.localPath,
                 error);
        ok = false;
    }
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPakReadPiece]);
    ok = ok && buffer != nullptr;
    while (ok && done < size && !IsTerminating()) {
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kPakReadPiece, size - done));
        if (!os::ReadFileAt(file, done, buffer.get(), want, got, &error) || got == 0) {
            // A file that ends before the size taken at opening must not keep the job waiting.
            if (got == 0 && error == 0)
                error = ENODATA;
            log->Log(LogLevelError, 3161, error, "Error hashing PAK file {0}. ReadFile returned {1}.", pak.localPath,
                     error);
            ok = false;
            break;
        }
        pak.sha1.Update(buffer.get(), got);
        done += got;
        pak.AddWorkDone(got);
    }
    os::CloseHandle(file);
    // Stopping mid-file leaves the PAK Aborted, even when every read succeeded.
    pak.SetJobState(ok && !IsTerminating() ? kPakHashed : kPakAborted);
}

bool StreamingManager::VerifyPak(PakState& pak, bool& remove)
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "Verifying hash for PAK file {0}.", pak.localPath);
    uint8_t computed[StreamingSha1::kDigestSize];
    // The finished digest is compared with the manifest's file digest, the same one PakUrl sends.
    pak.sha1.Finish(computed);
    const uint8_t* expected = pak.entry->GetFileSha1();
    if (DigestEquals(computed, expected))
        return StartPakExtraction(pak);

    ++m_statistics.corruptPakCount;
    // A priority of 0 or less marks an installed PAK from the import. It is dropped quietly, with
    // true returned, so the run goes on.
    if (pak.priority <= 0) {
        // An installed PAK that does not match is dropped; the run goes on without it.
        pak.SetJobState(kPakFailed);
        return true;
    }
    // After kPakRetries re-downloads, the run fails and the PAK's URL is recorded for the error
    // report.
    if (pak.retryCount >= kPakRetries) {
        log->Log(LogLevelError, 3142, static_cast<int32_t>(HashStringNoCase(pak.name.c_str())),
                 "Error verifying PAK file {0}. The computed hash {1} doesn't match the expected hash of {2} and the "
                 "download has been retried too many times.",
                 pak.name, DigestToHex(computed), DigestToHex(expected));
        m_statistics.errorUrl = pak.url;
        return false;
    }
    log->Log(LogLevelWarning, 0, 0,
             "Error verifying PAK file {0}. The computed hash {1} doesn't match the expected hash {2}. Retrying "
             "download.",
             pak.name, DigestToHex(computed), DigestToHex(expected));
    ++pak.retryCount;
    // A retry takes the file's size back from progress and statistics, clamped at 0. The meter
    // restarts at the same total, credited with what remains: 50 MiB done less a 20 MiB PAK leaves
    // 30 MiB.
    const uint64_t size = pak.GetFileSize();
    m_pakBytesDone -= std::min(m_pakBytesDone, size);
    m_statistics.downloadedPakSize -= std::min(m_statistics.downloadedPakSize, size);
    const uint64_t total = m_pakMeter.GetTotal();
    m_pakMeter.Reset(total);
    m_pakMeter.CreditBytes(m_pakBytesDone);
    // The reset removes the old request and clears the hash state before the new request is issued
    // under a new id.
    ResetPak(pak);
    IssuePakDownload(pak, static_cast<uint8_t>(pak.priority));
    // remove takes the PAK off the processing list; it returns through OnPakDownloaded once the
    // new download completes.
    remove = true;
    return true;
}

// ---- Extraction -------------------------------------------------------------------------

bool StreamingManager::StartPakExtraction(PakState& pak)
{
    AssetManifest::AssetList rows;
    // The work total is three times the stored sizes of the PAK's manifest rows: one part each for
    // reading, decoding and encoding. Assets of 100 and 300 bytes give 1200.
    m_assetMap.GetManifest()->GetPakAssets(pak.index, rows);
    uint64_t total = 0;
    for (const AssetManifest::AssetEntry* row : rows)
        total += row->GetStoredSize();
    pak.workTotal = 3 * total;
    std::atomic_ref<uint64_t>(pak.workDone).store(0);
    pak.assets.clear();
    return PostPakJob(pak, kPakExtracting, 3143, "extracting assets from");
}

void StreamingManager::ExtractPakJob(PakState& pak)
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "Extracting assets from PAK file {0}", pak.localPath);
    // The reader matches the PAK's compression form; a null reader fails the extraction.
    std::unique_ptr<PakFileReader> reader = PakFileReader::OpenForm(pak.entry->GetCompression(), pak.localPath);
    bool ok = reader != nullptr;
    // A decoder fills at most its dictionary, and no more than the PAK's bytes; a plain PAK has
    // none and is not held back.
    uint64_t decoderMemory = 0;
    // The decoder reservation is the smaller of the reader's decoder memory and the PAK's size,
    // but never less than kDecoderFloor. For example, a 64 MiB decoder on a 10 MiB PAK reserves 10
    // MiB, or the floor if that is larger.
    if (ok && m_extraction && reader->GetDecoderMemory() != 0) {
        decoderMemory = std::max(kDecoderFloor, std::min<uint64_t>(reader->GetDecoderMemory(), pak.entry->GetSize()));
        m_extraction->AcquireDecoder(decoderMemory);
    }
    uint8_t header[kPakHeaderSize];
    if (ok && reader->Read(header, kPakHeaderSize) < kPakHeaderSize) {
        log->Log(LogLevelError, 3162, 0, "Error extracting assets from PAK file {0}. Couldn't read PAK header.",
                 pak.localPath);
        ok = false;
    }
    std::vector<uint8_t> directory;
    if (ok) {
        // The directory size is the little-endian word at byte 12 of the header.
        const uint32_t directorySize = Load32(header + 12);
        // The directory lies inside the uncompressed file; one cut short leaves the entries
        // after the cut without their data, so the PAK is refused here.
        bool read = directorySize <= pak.entry->GetSize() - std::min<uint32_t>(pak.entry->GetSize(), kPakHeaderSize);
        if (read) {
            try {
                directory.resize(directorySize);
            } catch (const std::bad_alloc&) {
                read = false;
            }
        }
        if (read && directorySize > 0)
            read = reader->Read(directory.data(), directorySize) == directorySize;
        if (!read) {
            log->Log(LogLevelError, 3163, 0,
                     "Error extracting assets from PAK file {0}. Couldn't read PAK file directory.", pak.localPath);
            ok = false;
        }
    }
    const AssetManifest* manifest = m_assetMap.GetManifest();
    // A trailing partial entry in the directory is ignored.
    const size_t entries = directory.size() / kPakEntrySize;
    // Conversions running on other threads fill their own element of the list: it must not move.
    ExtractionWork::Group group;
    if (ok) {
        try {
            // Room for every entry is reserved up front, so push_back never reallocates while
            // queued conversions hold references to their slots.
            pak.assets.reserve(pak.assets.size() + entries);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    for (size_t i = 0; ok && i < entries && !IsTerminating(); ++i) {
        const uint8_t* entry = directory.data() + i * kPakEntrySize;
        // An entry whose word at byte 8 has bit 0 clear is passed over without moving the reader.
        if ((Load32(entry + 8) & 1) == 0)
            continue;
        // The manifest row is looked up by the PAK's index and the entry's filename hash. A
        // missing row fails the whole PAK.
        const uint32_t filenameHash = Load32(entry + 12);
        const uint32_t storedSize = Load32(entry + 20);
        const AssetManifest::AssetEntry* record = manifest->FindAsset(pak.index, filenameHash);
        if (record == nullptr) {
            log->Log(
                LogLevelError, 3164, static_cast<int32_t>(filenameHash),
                "Error extracting asset {0:X8} from PAK file {1}. Couldn't find manifest entry using PAK index {2} "
                "and filename hash {3:X8}.",
                filenameHash, pak.localPath, pak.index, filenameHash);
            ok = false;
            break;
        }
        // The asset's stored bytes are skipped so the reader stays aligned with the next entry.
        AssetState* asset = m_assetMap.Find(record->GetAssetId());
        if (asset == nullptr) {
            // Every asset of a PAK the run fetches has a state; pass over one that has none.
            ok = reader->Skip(storedSize) == storedSize;
            continue;
        }
        ok = ExtractAsset(pak, *reader, *asset, *record, storedSize, group);
    }
    // The reader is closed before its decoder reservation is released.
    reader.reset();
    if (decoderMemory != 0)
        m_extraction->ReleaseDecoder(decoderMemory);
    // The conversions queued for this PAK end before the job does, whatever happened: they
    // write into its asset list.
    if (m_extraction && !m_extraction->Finish(group))
        ok = false;
    // Even a fully read PAK ends Aborted when the run is stopping.
    pak.SetJobState(ok && !IsTerminating() ? kPakExtracted : kPakAborted);
}

namespace {

// Sizes a buffer; false (with the extraction's message) when the memory cannot be had.
bool AllocateFor(std::vector<uint8_t>& buffer, uint64_t bytes, int32_t code, const char* verb,
                 const std::string& digest, const std::string& path)
{
    // When the memory cannot be had, the error is logged with ENOMEM and false lets the caller
    // fail the asset.
    try {
        buffer.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        GetLogger()->Log(LogLevelError, code, ENOMEM,
                         "Error extracting asset {0} from PAK file {1}. Couldn't {2} {3}-byte buffer.", digest, path,
                         verb, bytes);
        return false;
    }
}

}  // namespace

bool StreamingManager::ExtractAsset(PakState& pak, PakFileReader& reader, AssetState& asset,
                                    const AssetManifest::AssetEntry& record, uint32_t size,
                                    ExtractionWork::Group& group)
{
    Logger* log = GetLogger();
    // In a compressed PAK, the bytes the reader returns count as raw (form 0); in a plain PAK they
    // keep the row's own PAK compression.
    const bool pakCompressed = pak.entry->GetCompression() != 0;
    const uint8_t source = pakCompressed ? 0 : record.GetPakCompression();
    const uint8_t target = record.GetStoreCompression();
    const uint32_t stored = record.GetStoredSize();
    const std::string digest = DigestToHex(record.GetSha1());
    log->Log(LogLevelDebug, 0, 0, "Extracting asset {0} from PAK file {1}", digest, pak.localPath);

    ExtractedAsset extracted;
    extracted.record = &record;
    extracted.asset = &asset;
    // A plain PAK whose asset already has the store's form, or an empty asset, needs no
    // conversion. Its bytes are skipped and all three parts of its work credited at once. The
    // insertion job later copies it straight from the PAK file, with the manifest's digest.
    if ((!pakCompressed && source == target) || stored == 0) {
        if (reader.Skip(stored) != stored) {
            log->Log(LogLevelError, 3165, 0, "Error extracting asset {0} from PAK file {1}. Couldn't skip asset data.",
                     digest, pak.localPath);
            return false;
        }
        pak.AddWorkDone(3ull * stored);
        extracted.copyFromPak = true;
        extracted.size = stored;
        std::memcpy(extracted.sha1, record.GetSha1(), sizeof extracted.sha1);
        pak.assets.push_back(std::move(extracted));
        return true;
    }

    std::vector<uint8_t> input;
    // The input buffer is sized from the directory's stored size, not from the manifest row.
    if (!AllocateFor(input, size, 3166, "allocate", digest, pak.localPath))
        return false;
    if (reader.Read(input.data(), size) != size)
        return false;
    // The first of the three parts of this asset's work is credited.
    pak.AddWorkDone(stored);
    pak.assets.push_back(std::move(extracted));
    // The slot reference stays valid because of the earlier reserve.
    ExtractedAsset& slot = pak.assets.back();
    // The conversion goes to the queue the PAK threads share while this thread reads on, unless
    // the run is throttled (one thread does the work then) or the queue is full.
    const bool converts = (source != target && source != 0) || (target != 0 && target != source);
    // Work is queued only when more than one PAK job may run; while throttled, everything runs
    // inline.
    if (converts && m_extraction && m_activePakJobLimit.load(std::memory_order_relaxed) > 1) {
        // The input moves into a shared pointer so the copyable task owns it until it runs.
        auto input_ = std::make_shared<std::vector<uint8_t>>(std::move(input));
        ExtractionWork::Task task = [this, &pak, &slot, source, target, input_] {
            return ConvertAsset(pak, slot, source, target, *input_);
        };
        // When the queue refuses the task, it runs on this thread instead.
        if (m_extraction->TryQueue(group, task))
            return true;
        return task();
    }
    return ConvertAsset(pak, slot, source, target, input);
}

bool StreamingManager::ConvertAsset(PakState& pak, ExtractedAsset& extracted, uint8_t source, uint8_t target,
                                    std::vector<uint8_t>& input)
{
    if (IsTerminating())
        return false;
    const AssetManifest::AssetEntry& record = *extracted.record;
    const uint32_t stored = record.GetStoredSize();
    const std::string digest = DigestToHex(record.GetSha1());
    std::vector<uint8_t> decoded;
    // Raw or already-matching input is taken as it is. Otherwise it is decoded into a buffer of
    // the row's full size and released straight after.
    if (source == target || source == 0) {
        decoded.swap(input);
    } else {
        if (!AllocateFor(decoded, record.GetFullSize(), 3168, "allocate", digest, pak.localPath))
            return false;
        if (!AssetCodec::DecompressAsset(source, input.data(), static_cast<uint32_t>(input.size()), decoded.data(),
                                         record.GetFullSize(), record.GetSha1()))
            return false;
        std::vector<uint8_t>().swap(input);
    }
    // The second part of the asset's work is credited.
    pak.AddWorkDone(stored);

    // Encoding happens only for a nonzero target that differs from the source; CompressAsset
    // writes the digest into extracted.sha1.
    if (target != 0 && target != source) {
        const uint32_t decodedSize = static_cast<uint32_t>(decoded.size());
        std::vector<uint8_t> encoded;
        if (!AllocateFor(encoded, AssetCodec::EncodeCapacity(decodedSize), 3169, "allocate", digest, pak.localPath))
            return false;
        uint32_t encodedSize = 0;
        if (!AssetCodec::CompressAsset(target, decoded.data(), decodedSize, encoded.data(),
                                       static_cast<uint32_t>(encoded.size()), encodedSize, extracted.sha1,
                                       record.GetSha1()))
            return false;
        // When the encoded bytes come out smaller than the decoded ones, they are copied into a
        // buffer of exactly their size; otherwise the buffer is only resized.
        if (encodedSize < decodedSize) {
            std::vector<uint8_t> exact;
            if (!AllocateFor(exact, encodedSize, 3185, "reallocate", digest, pak.localPath))
                return false;
            std::memcpy(exact.data(), encoded.data(), encodedSize);
            encoded.swap(exact);
        } else {
            encoded.resize(encodedSize);
        }
        extracted.buffer.swap(encoded);
    } else {
        // Without encoding, the digest is computed over the decoded bytes.
        StreamingSha1::Digest(decoded.data(), decoded.size(), extracted.sha1);
        extracted.buffer.swap(decoded);
    }
    pak.AddWorkDone(stored);
    // The size recorded is that of the bytes actually held, which StartPakInsertion checks against
    // the store entry.
    extracted.size = static_cast<uint32_t>(extracted.buffer.size());
    return true;
}

// ---- Insertion --------------------------------------------------------------------------

bool StreamingManager::StartPakInsertion(PakState& pak)
{
    Logger* log = GetLogger();
    // The state is set before the asset placement loop; PostPakJob sets the same state again.
    pak.SetJobState(kPakInserting);
    AssetManifest::AssetList rows;
    m_assetMap.GetManifest()->GetPakAssets(pak.index, rows);
    uint64_t total = 0;
    for (const AssetManifest::AssetEntry* row : rows)
        total += row->GetStoredSize();
    // The insertion's work is each row's stored size counted once.
    pak.workTotal = total;
    std::atomic_ref<uint64_t>(pak.workDone).store(0);

    for (ExtractedAsset& extracted : pak.assets) {
        AssetState& asset = *extracted.asset;
        const AssetManifest::AssetEntry& record = *extracted.record;
        // An asset already stored and not streamed, or an empty one, is skipped. Its placed flag
        // stays false, so the insertion job and FinishPakInsertion both pass it over.
        if ((asset.IsStored() && !asset.streamed) || extracted.size == 0) {
            log->Log(LogLevelDebug, 0, 0, "Skipping asset {0} from PAK {1} because we already have it.",
                     DigestToHex(record.GetSha1()), pak.name);
            ++m_statistics.skippedPakAssetCount;
            m_statistics.skippedPakAssetSize += record.GetStoredSize();
            continue;
        }
        // Direct downloads for this asset are withdrawn before the PAK's bytes take its place.
        WithdrawAllAssetDownloads(asset);
        if (asset.streamed) {
            log->Log(LogLevelInfo, 0, 0,
                     "Cancelling streaming for asset {0} because the asset is being extracted from PAK {1}.",
                     AssetIdToHex(record.GetAssetId()), pak.name);
            CancelStreamsForAsset(record.GetAssetId());
            // The stream's place is kept only when it is exactly the place these bytes need:
            // the same size, digest and form. Anything else would let the insertion write bytes
            // the entry does not describe, or past its end.
            const WadEntry* entry = asset.storeEntry;
            if (entry != nullptr && entry->GetSize() == extracted.size &&
                entry->GetCompression() == record.GetStoreCompression() &&
                DigestEquals(entry->GetSha1(), extracted.sha1)) {
                extracted.placed = true;
            } else {
                // Otherwise the stream's entry is released and the asset placed afresh.
                if (asset.storeFile != nullptr && asset.storeEntry != nullptr)
                    m_store.ReleaseAssetEntry(*asset.storeFile, *asset.storeEntry);
                asset.ClearStorePlace();
                extracted.placed = m_store.PlaceAsset(asset, record, extracted.size, extracted.sha1);
            }
        } else {
            extracted.placed = m_store.PlaceAsset(asset, record, extracted.size, extracted.sha1);
        }
        // A failed placement returns false, which makes the whole PAK fail.
        if (!extracted.placed)
            return false;
        // The flag marks the asset as being written from a PAK.
        asset.inserting = 1;
    }
    return PostPakJob(pak, kPakInserting, 3144, "inserting assets from");
}

void StreamingManager::InsertPakJob(PakState& pak)
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "Inserting assets from PAK file {0}", pak.localPath);
    int error = 0;
    os::Handle file = os::OpenFileForReading(pak.localPath.c_str(), false, &error);
    if (file == os::kNullHandle) {
        log->Log(LogLevelError, 3176, error, "Error inserting assets from PAK file {0}. CreateFile returned {1}.",
                 pak.localPath, error);
        pak.SetJobState(kPakAborted);
        return;
    }
    bool ok = true;
    for (ExtractedAsset& extracted : pak.assets) {
        if (!ok || IsTerminating())
            break;
        // Each asset's buffer is freed as soon as it is handled, placed or not, so the job's
        // memory shrinks as it goes.
        if (extracted.placed)
            ok = extracted.copyFromPak ? CopyAssetFromPak(pak, file, extracted) : InsertAssetFromMemory(pak, extracted);
        std::vector<uint8_t>().swap(extracted.buffer);
    }
    os::CloseHandle(file);
    ok = ok && !IsTerminating();
    // A downloaded PAK's file is not needed once its assets are written. It goes here, beside
    // the other jobs, rather than with its request on the run's thread: giving back a large
    // file's pages takes long enough to hold up the game client's answers. An installed PAK of
    // the import has no request and stays; the NetSession downloader keeps finished files in
    // its cache when their request is removed, so its files are left to it.
    if (ok && pak.requestId != 0 && m_statistics.downloader != kDownloaderP2p)
        os::DeleteFile(pak.localPath.c_str());
    // Any failure, or a stop, leaves the PAK Aborted.
    pak.SetJobState(ok ? kPakInserted : kPakAborted);
}

bool StreamingManager::InsertAssetFromMemory(PakState& pak, const ExtractedAsset& extracted)
{
    Logger* log = GetLogger();
    const AssetState& asset = *extracted.asset;
    const WadFile& store = *asset.storeFile;
    const WadEntry& entry = *asset.storeEntry;
    const std::string digest = DigestToHex(extracted.record->GetSha1());
    log->Log(LogLevelDebug, 0, 0,
             "Inserting asset {0} from PAK file {1} into WAD file {2} at offset {3} with hash {4}.", digest,
             pak.localPath, store.path, entry.GetDataOffset(), DigestToHex(extracted.sha1));
    // A buffer larger than its store entry is refused rather than written past the entry's end.
    if (extracted.size > entry.GetSize()) {
        log->Log(
            LogLevelError, 3178, 0,
            "Error inserting asset {0} from PAK file {1} into WAD file {2}. GetOverlappedResult returned {3} with {4} "
            "bytes written.",
            digest, pak.localPath, store.path, 0, 0);
        return false;
    }
    int error = 0;
    if (!store.WriteAt(entry.GetDataOffset(), extracted.buffer.data(), extracted.size, &error)) {
        log->Log(LogLevelError, 3177, error,
                 "Error inserting asset {0} from PAK file {1} into WAD file {2}. WriteFile returned {3}.", digest,
                 pak.localPath, store.path, error);
        return false;
    }
    // Progress is credited with the row's stored size, not with the number of bytes written.
    pak.AddWorkDone(extracted.record->GetStoredSize());
    return true;
}

bool StreamingManager::CopyAssetFromPak(PakState& pak, os::Handle file, const ExtractedAsset& extracted)
{
    Logger* log = GetLogger();
    const AssetState& asset = *extracted.asset;
    const WadFile& store = *asset.storeFile;
    const WadEntry& entry = *asset.storeEntry;
    const AssetManifest::AssetEntry& record = *extracted.record;
    const std::string id = AssetIdToHex(record.GetAssetId());
    log->Log(LogLevelDebug, 0, 0,
             "Direct inserting asset {0} from PAK file {1} into WAD file {2} at offset {3} with hash {4}.", id,
             pak.localPath, store.path, entry.GetDataOffset(), DigestToHex(extracted.sha1));
    // The copy never goes past the store entry's size.
    const uint32_t size = std::min(extracted.size, entry.GetSize());
    std::unique_ptr<uint8_t[]> buffer;
    bool copyInSystem = true;
    uint32_t done = 0;
    while (done < size) {
        if (IsTerminating())
            return false;
        // Pieces are kInsertCopyPiece bytes long while the system copies, and kPakReadPiece bytes
        // once the copy falls back to reading and writing.
        const size_t want = std::min<uint32_t>(copyInSystem ? kInsertCopyPiece : kPakReadPiece, size - done);
        size_t got = 0;
        int error = 0;
        if (copyInSystem) {
            // The system copies the piece from file to file without passing it through this
            // thread's memory. When it cannot (or the PAK file ends early), what it copied
            // stays and the rest is read and written, which also names the call that failed.
            const bool copied = os::CopyFileRange(file, static_cast<uint64_t>(record.GetOffset()) + done, store.file,
                                                  static_cast<uint64_t>(entry.GetDataOffset()) + done, want, got);
            done += static_cast<uint32_t>(got);
            pak.AddWorkDone(got);
            // A short or failed system copy keeps what it copied and switches to reading and
            // writing for the rest; a buffer that cannot be allocated fails the asset.
            if (copied && got == want)
                continue;
            copyInSystem = false;
            buffer.reset(new (std::nothrow) uint8_t[kPakReadPiece]);
            if (!buffer)
                return false;
            continue;
        }
        if (!os::ReadFileAt(file, static_cast<uint64_t>(record.GetOffset()) + done, buffer.get(), want, got, &error) ||
            got == 0) {
            // A PAK file shorter than the row says ends the job instead of waiting for bytes.
            if (got == 0 && error == 0)
                error = ENODATA;
            log->Log(LogLevelError, 3180, error,
                     "Error inserting asset {0} from PAK file {1} into WAD file {2}. ReadFile returned {3}.", id,
                     pak.localPath, store.path, error);
            return false;
        }
        if (!store.WriteAt(static_cast<uint64_t>(entry.GetDataOffset()) + done, buffer.get(), got, &error)) {
            log->Log(LogLevelError, 3181, error,
                     "Error inserting asset {0} from PAK file {1} into WAD file {2}. WriteFile returned {3}.", id,
                     pak.localPath, store.path, error);
            return false;
        }
        done += static_cast<uint32_t>(got);
        pak.AddWorkDone(got);
    }
    return true;
}

bool StreamingManager::FinishPakInsertion(PakState& pak)
{
    // On the run's thread, each placed asset publishes its written size and is recorded as
    // received in full, from 0 to its size.
    for (ExtractedAsset& extracted : pak.assets) {
        if (!extracted.placed)
            continue;
        AssetState& asset = *extracted.asset;
        asset.storeEntry->PublishBytesWritten(extracted.size);
        asset.receivedRanges.clear();
        asset.receivedRanges.push_back(AssetState::Range(0, extracted.size));
        if (asset.streamed) {
            // The message is a u32 type, a u64 asset id, a u32 offset of 0 and a u32 size: 20
            // bytes.
            MessageWriter writer(32);
            writer.AppendU32(kGameAssetDataReady);
            writer.AppendU64(extracted.record->GetAssetId());
            writer.AppendU32(0);
            writer.AppendU32(extracted.size);
            SendToGameClient(writer.GetData(), writer.GetSize());
        }
        ++m_statistics.insertedPakAssetCount;
        m_statistics.insertedPakAssetSize += extracted.record->GetStoredSize();
    }
    // The PAK becomes Finished even when no asset was placed; AdvancePak then counts it and
    // removes it.
    pak.SetJobState(kPakFinished);
    return true;
}

void StreamingManager::PakProcessorThread(StreamingManager* manager)
{
    for (;;) {
        // Packets are routed by key first: conversions, then hash-aheads. Everything else is
        // routed by the PAK's state.
        const os::CompletionPacket packet = manager->m_pakPort->Get();
        if (packet.key == kConversionKey) {
            // A conversion an extraction job queued (unless a waiting job ran it already).
            manager->m_extraction->RunOne();
            continue;
        }
        if (packet.key == kHashAheadKey) {
            manager->HashAheadJob(*static_cast<PakState*>(packet.overlapped));
            // The PAK may be complete and waiting for this job to hash its end.
            if (manager->m_wakeEvent != os::kNullHandle)
                os::SetEvent(manager->m_wakeEvent);
            continue;
        }
        // A packet with no PAK ends the thread.
        if (packet.overlapped == nullptr)
            return;
        PakState& pak = *static_cast<PakState*>(packet.overlapped);
        switch (pak.GetJobState()) {
        case kPakHashing: manager->HashPakJob(pak); break;
        case kPakExtracting: manager->ExtractPakJob(pak); break;
        case kPakInserting: manager->InsertPakJob(pak); break;
        // A PAK in any other state is passed over, and the run's thread is not woken for it.
        default: continue;
        }
        // The job's end state is published: the run's thread takes the PAK on at once.
        if (manager->m_wakeEvent != os::kNullHandle)
            os::SetEvent(manager->m_wakeEvent);
    }
}

// ---- Throttling -------------------------------------------------------------------------

void StreamingManager::UpdateThrottle()
{
    // A pause, or three or more direct downloads, stops PAK transfers entirely. While throttled,
    // configured background speeds apply, with a negative speed falling back to the normal limit.
    // Otherwise, one direct download or none ends throttling, and exactly two leave the current
    // limits unchanged.
    const uint32_t direct = GetDirectDownloadCount();
    if (m_paused || direct >= 3) {
        ThrottlePakTransfers(0, 0);
    } else if (m_throttled && (m_depot.BackgroundDownloadSpeed >= 0 || m_depot.BackgroundUploadSpeed >= 0)) {
        ThrottlePakTransfers(m_depot.BackgroundDownloadSpeed >= 0 ? m_depot.BackgroundDownloadSpeed : m_downloadLimit,
                             m_depot.BackgroundUploadSpeed >= 0 ? m_depot.BackgroundUploadSpeed : m_uploadLimit);
    } else if (direct <= 1) {
        StopThrottle();
    }
}

void StreamingManager::ThrottlePakTransfers(int32_t down, int32_t up)
{
    // Limits that are already in force are not set again.
    if (m_throttleActive && m_throttleDown == down && m_throttleUp == up)
        return;
    // The old limits are lifted first, which may send the unthrottled message just before the new
    // limits apply.
    StopThrottle();
    GetLogger()->Log(LogLevelInfo, 0, 0, "Throttling PAK transfers to {0} KBps down / {1} KBps up.", RateText(down),
                     RateText(up));
    if (m_downloader) {
        m_downloader->SetDownloadLimit(down);
        m_downloader->SetUploadLimit(up);
    }
    m_throttleActive = true;
    m_throttleDown = down;
    m_throttleUp = up;
    // The throttled message goes out only when downloads are stopped outright and PAK downloads
    // are outstanding; the pause flag goes with it.
    if (down == 0 && !m_pakDownloads.empty())
        SendPakDownloadsThrottled(m_paused);
}

void StreamingManager::StopThrottle()
{
    if (!m_throttleActive)
        return;
    GetLogger()->Log(LogLevelInfo, 0, 0, "Stopped throttling PAK transfers.");
    if (m_downloader) {
        m_downloader->SetDownloadLimit(m_downloadLimit);
        m_downloader->SetUploadLimit(m_uploadLimit);
    }
    m_throttleActive = false;
    // -1 marks that no throttle limits are active.
    m_throttleDown = -1;
    m_throttleUp = -1;
    // The unthrottled message goes out only while PAK downloads are outstanding.
    if (!m_pakDownloads.empty())
        SendPakDownloadsUnthrottled();
}

}  // namespace ZEL
