#pragma once
// The part of the patch worker that the patching director talks to: every director callback
// becomes a worker message to the launcher, and every send takes the launcher's waiting
// commands (cancel, a new cookie, and those for the streaming side, which are kept for it).
#include <cstdint>
#include <mutex>
#include <vector>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/director/PatchingDirectorCallbacks.h"
#include "timing/Stopwatch.h"

namespace ZEL {

class PatchingDirector;
class SharedMemoryChannel;

class PatchTask : public PatchingDirectorCallbacks {
public:
    // The channel to the launcher is not owned and may be null (nothing is then sent).
    explicit PatchTask(SharedMemoryChannel* channel);
    ~PatchTask() override;
    PatchTask(const PatchTask&) = delete;
    PatchTask& operator=(const PatchTask&) = delete;

    void OnLog(const char* text) override;
    void OnError(const char* text) override;
    // Sends the record (at most every kProgressSeconds, the first of a phase and the last of a
    // download always), takes the launcher's waiting commands in any case, then writes the
    // task's cancel flag into it for the director.
    void OnProgress(ProgressInfo& info) override;
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override;
    void OnRequestSucceeded(const DownloadListEntry& entry) override;
    void OnRequestFailed(const DownloadListEntry& entry) override;
    void OnLowDiskSpace(uint64_t required, uint64_t available) override;
    // A new phase: its first progress record goes out at once.
    void OnPhase(int32_t phase) override;
    // Result 11 clears the work-done flag. A failed result of a run the launcher cancelled goes
    // out as 110 (cancelled), which the window tells apart from a failed download.
    void OnPatchFinished(PatchResultInfo& result) override;
    void OnVersionsBegin() override;
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override;
    void OnVersionsEnd(int32_t result) override;

    // Sends one record to the launcher, then hands every command waiting from it to
    // OnParentCommand. A launcher that is gone marks the task cancelled. False when the record
    // was not sent (it is dropped).
    bool SendToParent(const void* data, uint32_t length);
    // The downloader reports progress for every piece a transfer receives, thousands of times a
    // second; a progress bar needs a few records a second, and each record costs the worker a
    // wake-up of the launcher.
    static constexpr double kProgressSeconds = 0.1;
    // How often the launcher's process is looked at while the records go out (a failed send is
    // looked into at once).
    static constexpr double kLauncherCheckSeconds = 0.01;
    // Command 1 sets the cancel flag, command 2 takes the cookie (and hands it to a running
    // director); every command is also kept, in order, for the streaming side.
    void OnParentCommand(const void* data, uint32_t length);
    bool IsCancelled() const { return m_cancelled; }
    bool IsWorkDone() const { return m_workDone; }
    // The code of the last result the director reported (0 before).
    int32_t GetDirectorResult() const { return m_directorResult; }
    // The launcher's commands received so far, oldest first; the list is emptied.
    std::vector<std::vector<uint8_t>> TakePendingCommands();

    const PatchOptions& GetOptions() const { return m_options; }

protected:
    SharedMemoryChannel* GetChannel() const { return m_channel; }
    // Receives waiting commands without sending anything first.
    void PollParentCommands();

    PatchOptions m_options;
    PatchingDirector* m_director = nullptr;  // set while the classic patch runs

private:
    void SendText(uint32_t type, const char* text);
    // Marks the task cancelled when the launcher is gone; looked at when `now` or when the last
    // look is older than kLauncherCheckSeconds. Under the send lock.
    void CheckLauncher(bool now);

    SharedMemoryChannel* m_channel;
    bool m_cancelled = false;
    bool m_workDone = true;
    int32_t m_directorResult = 0;
    std::vector<std::vector<uint8_t>> m_pendingCommands;
    std::vector<uint8_t> m_receiveBuffer;
    Stopwatch m_progressStopwatch;
    bool m_progressSent = false;  // a record went out in this phase
    Stopwatch m_launcherStopwatch;
    bool m_launcherChecked = false;
    // Sends and the command buffer belong to one thread at a time.
    std::recursive_mutex m_sendLock;
};

}  // namespace ZEL
