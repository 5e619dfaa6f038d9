#pragma once
// A director receiver for a console: phases and progress on standard output, error lines on
// standard error, log lines only when asked for.
#include <cstdint>
#include <cstdio>

#include "cinder/director/PatchingDirectorCallbacks.h"
#include "timing/Stopwatch.h"

namespace ZEL {

class ConsoleDirectorCallbacks : public PatchingDirectorCallbacks {
public:
    ConsoleDirectorCallbacks(FILE* out, FILE* err, bool verbose) : m_out(out), m_err(err), m_verbose(verbose) {}

    void OnLog(const char* text) override;
    void OnError(const char* text) override;
    void OnProgress(ProgressInfo& info) override;
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override;
    void OnRequestSucceeded(const DownloadListEntry& entry) override;
    void OnRequestFailed(const DownloadListEntry& entry) override;
    void OnLowDiskSpace(uint64_t required, uint64_t available) override;
    void OnPhase(int32_t phase) override;
    void OnPatchFinished(PatchResultInfo& result) override;
    void OnVersionsBegin() override;
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override;
    void OnVersionsEnd(int32_t result) override;

    static const char* PhaseName(int32_t phase);
    static const char* ResultText(int32_t code);

private:
    FILE* m_out;
    FILE* m_err;
    bool m_verbose;
    // Engine lines may end in a line feed of their own; the console ends every line once.
    void PrintLine(FILE* file, const char* prefix, const char* text);

    int32_t m_phase = 0;
    int m_lastTenth = -1;
    Stopwatch m_phaseTime;  // since the phase began
};

}  // namespace ZEL
