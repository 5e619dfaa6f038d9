#pragma once
// The patch worker's whole job ("-patch"): receive the options record, log the configuration
// it received, run the classic patch with a patching director and report its result; a
// streaming depot's steps (the streaming manager's start-up, the import of older data and the
// streaming run) slot in around the classic step.
#include <cstdint>
#include <memory>
#include <string>

#include "cinder/cinderui/worker/PatchTask.h"

namespace ZEL {

class StreamingManager;

class WorkerPatchTask : public PatchTask {
public:
    // How long the worker waits for the options record.
    static constexpr float kOptionsSeconds = 10.0f;

    // The channel is opened (child side) and outlives the task; launcherPid is the process at
    // its other end. Initialises the TLS library for the process.
    WorkerPatchTask(SharedMemoryChannel* channel, uint32_t launcherPid);
    ~WorkerPatchTask() override;

    // The sequence; false when the options did not arrive or decode, or a step failed.
    bool Run();

    // Receives and decodes the options record and logs the configuration dump; an elevated
    // worker then replaces everything but what only the launcher knows with the installation's
    // own depot configuration. False (with a reason in GetFailureText) when it cannot be used.
    bool ReadOptions();
    // The director run; true only when the director reported 10 or 11.
    bool RunClassicPatch();
    // Message 6 with this code and the statistics of the run.
    void SendResult(int32_t code);

    bool IsStreamingDepot() const;
    // "Patcher/StreamingMode" is 1 and the depot streams.
    bool IsStreamingMode() const;
    bool IsStreamingPatch() const;

    // True when this worker runs with rights that its launcher lacks, or the launcher asked for
    // an elevated worker: then only the installation's own configuration is trusted.
    bool IsElevated() const;

    const std::string& GetFailureText() const { return m_failureText; }
    // The streaming manager of a streaming depot (null before it is made).
    StreamingManager* GetStreamingManager() const { return m_streamingManager.get(); }

private:
    void LogConfiguration();
    bool UseInstallationDepot();
    bool RunClassicStep();
    bool StartStreamingManager();
    bool ImportOlderData();
    bool RunStreaming();
    // The result of a streaming step that did not end with 10 (207 for a step that failed
    // without a code of its own).
    void SendStepResult(bool ok);
    // Commands the launcher sent while the classic step ran go to the manager first.
    void ForwardPendingCommands();
    void Fail(const std::string& text);

    uint32_t m_launcherPid;
    std::unique_ptr<StreamingManager> m_streamingManager;
    std::string m_failureText;
};

}  // namespace ZEL
