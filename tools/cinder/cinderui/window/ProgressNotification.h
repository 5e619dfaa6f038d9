#pragma once
// What the window tells the progress page it shows: the play or update state, the running
// task, the phase, each progress record, the result, the depot and a few streaming events.
// Only the window calls it, on the GUI thread; a page accepts every call in any state.
// A page derives from QWidget first and from this second.
#include "cinder/types/ProgressInfo.h"

namespace ZEL {

class PatcherTask;
struct PatchDepotConfig;

class ProgressNotification {
public:
    virtual ~ProgressNotification() = default;
    // updateNeeded: the big button offers UPDATE instead of PLAY; elevationNeeded: patching
    // needs administrator rights (the button carries the shield).
    virtual void SetPlayMode(bool updateNeeded, bool elevationNeeded) = 0;
    virtual void SetPhase(int phase) = 0;
    // taskType 0 is idle; pages read only the type, never the task.
    virtual void SetTask(int taskType, PatcherTask* task) = 0;
    virtual void SetProgress(ProgressInfo progress) = 0;
    virtual void SetResult(int result) = 0;
    virtual void SetSimpleMode(bool simple) = 0;
    virtual void SetDepotConfig(const PatchDepotConfig& config) = 0;
    virtual void SetThrottleChecked(bool checked) = 0;
    virtual void ShowUpdateDisabled() = 0;
    virtual void SetPlayOffered(bool offered) = 0;
    virtual void SetGameRunning(bool running) = 0;
    virtual void PakDownloadsComplete() = 0;
    // forced: shown as paused rather than throttled.
    virtual void SetThrottled(bool throttled, bool forced) = 0;
};

}  // namespace ZEL
