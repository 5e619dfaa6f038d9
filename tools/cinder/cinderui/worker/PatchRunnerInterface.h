#pragma once
// What the launcher window asks of a patch runner, whichever runner it is: the real one, which
// drives the worker process, or a test's scripted one. The window holds its running task as a
// PatcherTask; AsPatchRunner tells whether that task is a runner at all.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "cinder/cinderui/worker/PatcherTask.h"

namespace ZEL {

class PatchingDirector;
struct PatchDepotConfig;

class PatchRunnerInterface {
public:
    // Values of SetMode.
    enum Mode : int32_t { kModeVersions = 1, kModePatch = 2 };

    // The error code of a result 202 whose worker needed elevation and the elevation helper (the
    // result's error message) is not installed.
    static constexpr int32_t kStartErrorHelperMissing = 1;

    virtual ~PatchRunnerInterface() = default;

    // Set before the task starts.
    virtual void SetMode(int32_t mode) = 0;
    // When the worker would need elevation and no full repair is set, it is started only when
    // an update is needed; otherwise the run ends at once with result 11.
    virtual void SetUpdateNeeded(bool needed) = 0;
    // Start the worker through the elevation helper.
    virtual void SetElevate(bool elevate) = 0;
    virtual void SetDepotConfig(const PatchDepotConfig& depot) = 0;
    virtual void SetRecovery(bool recovery) = 0;
    virtual void SetStringList(const std::vector<std::string>& list) = 0;
    virtual PatchingDirector* GetDirector() const = 0;

    // Commands while it runs, from the window's thread. Cancel marks the run cancelled (the
    // argument is not used); the others reach a connected worker only.
    virtual void Cancel(bool wait) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Throttle() = 0;
    virtual void Unthrottle() = 0;
    virtual void AcceptPeerToPeer() = 0;
    virtual void DeclinePeerToPeer() = 0;
    // A new sign-in's cookie for the downloads still to come.
    virtual void UpdateAuthToken(QString token, QString cookie) = 0;
};

// The runner behind a task, or null when the task is something else (or null).
inline PatchRunnerInterface* AsPatchRunner(PatcherTask* task)
{
    return dynamic_cast<PatchRunnerInterface*>(task);
}

}  // namespace ZEL
