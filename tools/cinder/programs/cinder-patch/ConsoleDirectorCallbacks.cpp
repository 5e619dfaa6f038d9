/*
 * Console receiver for the patching director. It turns phase and result codes into text and prints
 * a progress line at most once per tenth of the percentage in each phase. Errors go to the error
 * stream, and log lines are printed only in verbose mode. OnPhase resets the per-phase state that
 * OnProgress reads (the last printed tenth and the stopwatch), so every phase starts its progress
 * lines afresh. Download data and request reports are accepted and ignored.
 */
#include "cinder/programs/cinder-patch/ConsoleDirectorCallbacks.h"

#include <cstring>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/types/PatchResultInfo.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL {

const char* ConsoleDirectorCallbacks::PhaseName(int32_t phase)
{
    // Any unlisted phase number, including the initial 0 if no constant matches it, prints as
    // "Working".
    switch (phase) {
    case kCheckingLocalFiles: return "Checking local files";
    case kDownloading: return "Downloading";
    case kVerifying: return "Verifying";
    case kDecompressing: return "Decompressing";
    case kApplying: return "Applying";
    default: return "Working";
    }
}

const char* ConsoleDirectorCallbacks::ResultText(int32_t code)
{
    // Covers the director's codes and the worker-start codes from the worker protocol; anything
    // else reads "unknown".
    switch (code) {
    case PatchingDirector::kResultPatched: return "patched";
    case PatchingDirector::kResultCurrent: return "already up to date";
    case PatchingDirector::kResultFailed: return "failed";
    case PatchingDirector::kResultDiskSpace: return "not enough free disk space";
    case PatchingDirector::kResultNoBaseVersion: return "the installed version cannot be determined";
    case PatchingDirector::kResultVersions: return "fetching the versions file failed";
    case PatchingDirector::kResultDownload: return "downloading the patch files failed";
    case PatchingDirector::kResultDownloadMismatch: return "the downloaded files do not match their manifest";
    case PatchingDirector::kResultApply: return "applying the patch failed";
    case PatchingDirector::kResultRemoteManifest: return "fetching or loading the remote manifest failed";
    case PatchingDirector::kResultInstallMismatch: return "the patched installation does not match its manifest";
    case PatchingDirector::kResultMove: return "moving files failed";
    case PatchingDirector::kResultLoadPatch: return "loading the patch description failed";
    case PatchingDirector::kResultHostNotResolved: return "host name not resolved";
    case PatchingDirector::kResultConnectFailed: return "connection failed";
    case PatchingDirector::kResultNotFound: return "not found";
    case PatchingDirector::kResultRecovery: return "recovering the local manifest failed";
    case PatchingDirector::kResultCreateFolder: return "creating a folder failed";
    case PatchingDirector::kResultDownloadManifest: return "fetching or loading the download manifest failed";
    case PatchingDirector::kResultNoVersion:
        return "no usable target version (none listed, or its name or folder refused)";
    case PatchingDirector::kResultVerify: return "verifying the installation failed";
    case PatchingDirector::kResultDownloadOther: return "download failed";
    case PatchingDirector::kResultBadRange: return "bad byte range";
    case PatchingDirector::kResultReceive: return "receive error";
    case PatchingDirector::kResultTimedOut: return "timed out";
    case PatchingDirector::kResultForbidden: return "forbidden";
    case PatchingDirector::kResultDecompress: return "decompression failed";
    case PatchingDirector::kResultCancelled: return "cancelled";
    case kResultStartRefused: return "starting the worker was refused";
    case kResultStartFailed: return "the worker did not start";
    case kResultChannelNotCreated: return "the worker's channel could not be made";
    case kResultChannelBroken: return "the worker's channel broke";
    case kResultElevationDeclined: return "elevation declined";
    case kResultWorkerFailed: return "the worker's run failed";
    default: return "unknown";
    }
}

void ConsoleDirectorCallbacks::PrintLine(FILE* file, const char* prefix, const char* text)
{
    size_t length = std::strlen(text);
    // Only one trailing line feed is dropped: "done\n" prints as "done" plus one newline, while
    // "a\n\n" keeps one of its own.
    if (length > 0 && text[length - 1] == '\n')
        --length;
    // %.*s prints exactly length characters, which is how the dropped line feed stays out without
    // copying the text.
    std::fprintf(file, "%s%.*s\n", prefix, static_cast<int>(length), text);
}

void ConsoleDirectorCallbacks::OnLog(const char* text)
{
    if (m_verbose)
        PrintLine(m_out, "  ", text);
}

void ConsoleDirectorCallbacks::OnError(const char* text)
{
    PrintLine(m_err, "error: ", text);
}

void ConsoleDirectorCallbacks::OnProgress(ProgressInfo& info)
{
    // Set on every report, so this console never asks the engine to cancel.
    info.cancel = false;
    // With no total a percentage means nothing, so nothing is printed.
    if (info.bytesTotal == 0)
        return;
    // A percentage of 37.5 gives tenth 3. Further reports at 30–39.9% are skipped, and so is any
    // report whose percentage falls back.
    int tenth = static_cast<int>(info.percent / 10.0);
    if (tenth <= m_lastTenth)
        return;
    m_lastTenth = tenth;
    // The engine's rate is measured over whole seconds and stays 0 through the first one; a
    // short phase is shown with the bytes done over the time it has run.
    double rate = info.averageRate;
    const double seconds = m_phaseTime.GetElapsedSeconds();
    // Example: 4 MiB done 0.5 s into a phase with no engine rate yet gives 8 MiB/s.
    if (rate <= 0.0 && seconds > 0.0)
        rate = static_cast<double>(info.bytesDone) / seconds;
    std::fprintf(m_out, "  %-14s %5.1f%%  %10.1f MiB of %.1f MiB  %8.1f MiB/s\n", PhaseName(m_phase), info.percent,
                 static_cast<double>(info.bytesDone) / 1048576.0, static_cast<double>(info.bytesTotal) / 1048576.0,
                 rate / 1048576.0);
    // Flushed so each line appears at once even when standard output is a file or pipe.
    std::fflush(m_out);
}

bool ConsoleDirectorCallbacks::OnData(const DownloadListEntry&, uint64_t, const void*, size_t)
{
    // Data is not inspected; every block is answered with true.
    return true;
}

void ConsoleDirectorCallbacks::OnRequestSucceeded(const DownloadListEntry&)
{
}

void ConsoleDirectorCallbacks::OnRequestFailed(const DownloadListEntry&)
{
}

void ConsoleDirectorCallbacks::OnLowDiskSpace(uint64_t required, uint64_t available)
{
    // Cast to unsigned long long to match %llu whatever uint64_t is on the platform.
    std::fprintf(m_err, "error: not enough disk space: %llu bytes required, %llu available\n",
                 static_cast<unsigned long long>(required), static_cast<unsigned long long>(available));
}

void ConsoleDirectorCallbacks::OnPhase(int32_t phase)
{
    // A repeated report of the current phase neither reprints it nor restarts its progress.
    if (phase == m_phase)
        return;
    m_phase = phase;
    // With -1 the first progress report of the new phase prints even at 0% (tenth 0 > -1).
    m_lastTenth = -1;
    m_phaseTime.Reset();
    std::fprintf(m_out, "Phase %d: %s\n", phase, PhaseName(phase));
    std::fflush(m_out);
}

void ConsoleDirectorCallbacks::OnPatchFinished(PatchResultInfo& result)
{
    std::fprintf(m_out, "Result code: %d (%s)\n", result.resultCode, ResultText(result.resultCode));
    // The error, URL and download lines appear only when the result carries them; a zero download
    // size skips the last.
    if (!result.errorMessage.empty())
        std::fprintf(m_out, "Error: %s\n", result.errorMessage.c_str());
    if (!result.errorUrl.empty())
        std::fprintf(m_out, "Error URL: %s\n", result.errorUrl.c_str());
    if (result.downloadedSize)
        std::fprintf(m_out, "Downloaded %.2f MiB in %d s\n", static_cast<double>(result.downloadedSize) / 1048576.0,
                     result.totalTime);
    std::fflush(m_out);
}

void ConsoleDirectorCallbacks::OnVersionsBegin()
{
    std::fprintf(m_out, "Versions on the server:\n");
}

void ConsoleDirectorCallbacks::OnVersion(const char* first, const char* second, const char* third, const char* fourth)
{
    std::fprintf(m_out, "  %s (folder %s) %s %s\n", first, second, third, fourth);
}

void ConsoleDirectorCallbacks::OnVersionsEnd(int32_t result)
{
    // Any result other than 10 is printed as a failed read with its text.
    if (result != 10)
        std::fprintf(m_out, "Reading the versions failed: %d (%s)\n", result, ResultText(result));
}

}  // namespace ZEL
