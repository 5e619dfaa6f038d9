#pragma once
// The launcher's task that carries out one patch run. It does not patch in the launcher: it
// starts a second copy of the launcher's executable as the patch worker ("-patch -pid <pid>
// -channel <handle>", through the elevation helper when the depot needs it), sends it the
// options record over a shared-memory channel and relays every worker message to the window's
// PatchRunnerCallbacks (the director's callbacks object) until the worker reports its result.
// Commands (cancel, cookie, pause, resume, throttle, the peer-to-peer answer) go the other way.
// With any mode but kModePatch it only lists the server's versions, in this process.
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/cinderui/worker/PatcherTask.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/types/PatchResultInfo.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class MessageReader;
class PatchingDirector;
class PatchingDirectorCallbacks;
class PatchRunnerCallbacks;
class SharedMemoryChannel;
struct PatchOptions;

class PatchRunner : public PatcherTask, public PatchRunnerInterface {
    Q_OBJECT

public:
    // How long the runner waits for a worker to connect, by default; through the elevation
    // helper the player may first have to answer its prompt.
    static constexpr double kConnectTimeLimit = 60.0;
    static constexpr double kElevatedConnectTimeLimit = 600.0;
    // What GetExitCodeProcess reads for a process that still runs; the "start error" text of a
    // wait cancelled while the worker runs shows it.
    static constexpr int kStillActive = 259;

    // The director is configured by the window and outlives the runner; its callbacks object is
    // where everything is reported (a PatchRunnerCallbacks for the worker's own reports).
    explicit PatchRunner(PatchingDirector* director);
    ~PatchRunner() override;

    void SetMode(int32_t mode) override { m_mode = mode; }
    void SetUpdateNeeded(bool needed) override { m_updateNeeded = needed; }
    void SetElevate(bool elevate) override { m_elevationNeeded = elevate; }
    void SetDepotConfig(const PatchDepotConfig& depot) override { m_depot = depot; }
    void SetRecovery(bool recovery) override { m_recovery = recovery; }
    // Kept for the run; the options record has no field for it, so the worker does not get it.
    void SetStringList(const std::vector<std::string>& list) override { m_stringList = list; }
    const std::vector<std::string>& GetStringList() const { return m_stringList; }
    PatchingDirector* GetDirector() const override { return m_director; }

    // The program started as the worker; empty (the default) is the running program itself.
    void SetWorkerProgram(const std::string& path) { m_workerProgram = path; }
    // The elevation helper: unset reads "Patcher/ElevationHelper" from the launcher's settings
    // file, and without that key the platform's default (pkexec unless root); an empty value
    // starts the worker directly.
    void SetElevationHelper(const std::optional<std::string>& helper) { m_elevationHelper = helper; }
    // Overrides both connection time limits.
    void SetConnectTimeLimit(double seconds) { m_connectTimeLimit = seconds; }

    // The worker's process id once started (0 before), for diagnostics and tests.
    uint32_t GetWorkerProcessId() const { return m_workerPid; }

    // Commands to the worker, from the window's thread. Cancel always marks the run cancelled;
    // it and the next five are sent only while not cancelled and a worker is connected; the
    // peer-to-peer answers whenever a worker is connected.
    void Cancel(bool wait = false) override;
    void Pause() override;
    void Resume() override;
    void Throttle() override;
    void Unthrottle() override;
    void AcceptPeerToPeer() override;
    void DeclinePeerToPeer() override;
    bool IsCancelled() const { return m_cancelled; }

    // The options record the runner sends: the depot, the director's values and its own flags.
    void BuildOptions(PatchOptions& options) const;

public slots:
    // A new sign-in: sends the cookie (ASCII) as command 2; the token is not needed.
    void UpdateAuthToken(QString token, QString cookie) override;

protected:
    void run() override;

private:
    void RunPatch();
    void LaunchWorker();
    // Step 3 of LaunchWorker; false with the code and text set.
    bool StartWorker(int32_t& code, std::string& text);
    // Step 4; false with the code and text set.
    bool WaitForWorker(int32_t& code, std::string& text);
    // Step 6: handles one worker message; the run's code once the final result arrived.
    void HandleMessage(MessageReader& reader, int32_t& code);
    void HandleResult(MessageReader& reader, int32_t& code);
    // Sends one command record when a channel exists (and, unless always, the run is not
    // cancelled); false when not sent.
    bool SendCommand(uint32_t command, const char* payload, bool always);
    // The same with m_sendLock held and the channel connected.
    bool SendCommandLocked(uint32_t command, const char* payload);
    // Reaps the worker when it has ended, waiting a moment for one that reported its result.
    void ReapWorker(bool reportedResult);
    std::string ResolveHelper() const;

    PatchingDirectorCallbacks* Callbacks() const;
    PatchRunnerCallbacks* RunnerCallbacks() const;

    int32_t m_mode = kModePatch;
    PatchingDirector* m_director;
    PatchDepotConfig m_depot;
    bool m_recovery = false;
    std::vector<std::string> m_stringList;
    bool m_updateNeeded = false;
    bool m_elevationNeeded = false;
    std::atomic<bool> m_cancelled{false};
    uint32_t m_maxUploadSpeed = 0;  // the launcher never limits uploads

    // Guards the channel pointer and every send: commands come from the window's thread while
    // the runner's thread sends the options record and closes the channel.
    mutable std::mutex m_sendLock;
    std::unique_ptr<SharedMemoryChannel> m_channel;

    std::string m_workerProgram;
    std::optional<std::string> m_elevationHelper;
    std::optional<double> m_connectTimeLimit;
    os::OwnedHandle m_workerProcess;
    std::atomic<uint32_t> m_workerPid{0};
    bool m_throughHelper = false;
    // The elevation helper a start needed and did not find; empty otherwise.
    std::string m_missingHelper;
    bool m_connected = false;  // under m_sendLock; set once the options record went out
    bool m_heldResultValid = false;
    PatchResultInfo m_heldResult;
};

// The elevation helper the launcher starts privileged programs through: "Patcher/ElevationHelper"
// of the launcher's settings when set (empty: none), else the platform's default.
std::string ConfiguredElevationHelper();

}  // namespace ZEL
