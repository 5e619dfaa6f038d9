#pragma once
// What cinder-patch hears from a run through the patch runner and its worker process: the
// director's reports go to a console receiver, the worker's own reports become lines too, and
// the final result code is kept for the exit status.
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/programs/cinder-patch/ConsoleDirectorCallbacks.h"

namespace ZEL {

class ConsoleRunnerCallbacks : public PatchRunnerCallbacks {
public:
    explicit ConsoleRunnerCallbacks(ConsoleDirectorCallbacks& console) : m_console(console) {}

    void OnLog(const char* text) override { m_console.OnLog(text); }
    void OnError(const char* text) override { m_console.OnError(text); }
    void OnProgress(ProgressInfo& info) override { m_console.OnProgress(info); }
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override
    {
        return m_console.OnData(entry, offset, data, count);
    }
    void OnRequestSucceeded(const DownloadListEntry& entry) override { m_console.OnRequestSucceeded(entry); }
    void OnRequestFailed(const DownloadListEntry& entry) override { m_console.OnRequestFailed(entry); }
    void OnLowDiskSpace(uint64_t required, uint64_t available) override
    {
        m_console.OnLowDiskSpace(required, available);
    }
    void OnPhase(int32_t phase) override { m_console.OnPhase(phase); }
    void OnPatchFinished(PatchResultInfo& result) override;
    void OnVersionsBegin() override { m_console.OnVersionsBegin(); }
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override
    {
        m_console.OnVersion(first, second, third, fourth);
    }
    void OnVersionsEnd(int32_t result) override { m_console.OnVersionsEnd(result); }
    void OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle) override;
    void OnPakDownloadsComplete() override;
    void OnPakDownloadsThrottled(bool forced) override;
    void OnPakDownloadsUnthrottled() override;
    void OnDisplayPeerToPeerPrompt() override;

    // The game to start on each announced game-client channel: the program and its arguments,
    // to which "--channel PID:HANDLE" is added (the launcher's "{channel}": decimal process id,
    // handle in 8 hexadecimal digits); empty for none.
    void SetGame(std::vector<std::string> game) { m_game = std::move(game); }

    // The code of the run's final result; -1 before one arrived.
    int32_t GetResultCode() const { return m_resultCode; }

private:
    ConsoleDirectorCallbacks& m_console;
    int32_t m_resultCode = -1;
    std::vector<std::string> m_game;
};

}  // namespace ZEL
