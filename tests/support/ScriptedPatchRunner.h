#pragma once
// A patch runner for the launcher window's tests: instead of a worker it plays a script of
// callbacks from its own thread, to the callbacks of its director (the window), exactly as the
// real runner relays a worker's messages; a version list goes through the window's blocking
// hand-off the same way. It records how the window set it up and every command it receives,
// into a record that outlives the runner (the window deletes its finished tasks).
//
// A ScriptedRunnerFactory hands the window one runner per run, each with the next script.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/cinderui/worker/PatcherTask.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/types/PatchResultInfo.h"
#include "cinder/types/ProgressInfo.h"

namespace ZEL::test {

enum class RunnerCommand { Cancel, Pause, Resume, Throttle, Unthrottle, AcceptPeerToPeer, DeclinePeerToPeer, Cookie };

// One line of a versions file as the runner delivers it (OnVersion's four fields).
struct ScriptedVersion {
    std::string first, second, third, fourth;
};

// What one runner was told; shared between the runner and the test.
class RunnerRecord {
public:
    // Set up by the window before the start.
    int32_t mode = 0;
    bool updateNeeded = false;
    bool elevate = false;
    bool recovery = false;
    PatchDepotConfig depot;
    std::vector<std::string> stringList;

    void Add(RunnerCommand command, const std::string& text = std::string());
    std::vector<RunnerCommand> Commands() const;
    std::vector<std::string> Cookies() const;
    // Waits until the command arrived; false after `seconds`.
    bool WaitFor(RunnerCommand command, double seconds) const;
    bool Has(RunnerCommand command) const;
    // Waits until the script has played to its end.
    bool WaitForEnd(double seconds) const;
    void MarkEnded();

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<RunnerCommand> m_commands;
    std::vector<std::string> m_cookies;
    bool m_ended = false;
};

class ScriptedPatchRunner : public PatcherTask, public PatchRunnerInterface {
public:
    using Step = std::function<void(PatchRunnerCallbacks&, RunnerRecord&)>;

    ScriptedPatchRunner(PatchingDirector* director, std::vector<Step> script, std::shared_ptr<RunnerRecord> record);
    ~ScriptedPatchRunner() override;

    void SetMode(int32_t mode) override { m_record->mode = mode; }
    void SetUpdateNeeded(bool needed) override { m_record->updateNeeded = needed; }
    void SetElevate(bool elevate) override { m_record->elevate = elevate; }
    void SetDepotConfig(const PatchDepotConfig& depot) override { m_record->depot = depot; }
    void SetRecovery(bool recovery) override { m_record->recovery = recovery; }
    void SetStringList(const std::vector<std::string>& list) override { m_record->stringList = list; }
    PatchingDirector* GetDirector() const override { return m_director; }

    void Cancel(bool) override { m_record->Add(RunnerCommand::Cancel); }
    void Pause() override { m_record->Add(RunnerCommand::Pause); }
    void Resume() override { m_record->Add(RunnerCommand::Resume); }
    void Throttle() override { m_record->Add(RunnerCommand::Throttle); }
    void Unthrottle() override { m_record->Add(RunnerCommand::Unthrottle); }
    void AcceptPeerToPeer() override { m_record->Add(RunnerCommand::AcceptPeerToPeer); }
    void DeclinePeerToPeer() override { m_record->Add(RunnerCommand::DeclinePeerToPeer); }
    void UpdateAuthToken(QString, QString cookie) override
    {
        m_record->Add(RunnerCommand::Cookie, cookie.toStdString());
    }

protected:
    void run() override;

private:
    PatchingDirector* m_director;
    std::vector<Step> m_script;
    std::shared_ptr<RunnerRecord> m_record;
};

// Steps of a script.
namespace script {
ScriptedPatchRunner::Step Log(const std::string& text);
ScriptedPatchRunner::Step Error(const std::string& text);
ScriptedPatchRunner::Step Progress(double percent, uint64_t done = 0, uint64_t total = 0, double rate = 0);
// A progress record whose cancel flag, as the window wrote it back, lands in `cancelSeen`.
ScriptedPatchRunner::Step ProgressSeeingCancel(double percent, std::shared_ptr<bool> cancelSeen);
ScriptedPatchRunner::Step Phase(int32_t phase);
ScriptedPatchRunner::Step LowDiskSpace(uint64_t required, uint64_t available);
// Begin, the lines, end with the result (the window's slot runs before this returns).
ScriptedPatchRunner::Step Versions(const std::vector<ScriptedVersion>& lines,
                                   int32_t result = PatchingDirector::kResultPatched);
ScriptedPatchRunner::Step Finished(int32_t result);
ScriptedPatchRunner::Step ChannelCreated(uint32_t pid, uint32_t mapping);
ScriptedPatchRunner::Step PakDownloadsComplete();
ScriptedPatchRunner::Step PakDownloadsThrottled(bool forced);
ScriptedPatchRunner::Step PakDownloadsUnthrottled();
ScriptedPatchRunner::Step PeerToPeerPrompt();
// Blocks the runner until the window sent the command (at most 60 s).
ScriptedPatchRunner::Step WaitFor(RunnerCommand command);
// Runs on the runner's thread.
ScriptedPatchRunner::Step Call(std::function<void()> action);
}  // namespace script

// Makes the window's runners: each takes the next script (none left: an empty one) and adds
// its record to Records().
class ScriptedRunnerFactory {
public:
    void Add(std::vector<ScriptedPatchRunner::Step> script);
    PatcherTask* Create(PatchingDirector* director);
    std::vector<std::shared_ptr<RunnerRecord>> Records() const;
    std::shared_ptr<RunnerRecord> Last() const;
    size_t Count() const;

private:
    mutable std::mutex m_lock;
    std::deque<std::vector<ScriptedPatchRunner::Step>> m_scripts;
    std::vector<std::shared_ptr<RunnerRecord>> m_records;
};

}  // namespace ZEL::test
