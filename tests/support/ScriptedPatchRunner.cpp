/*
 * Plays scripted patch runs for tests: a script is a list of Steps, each a callable that fires
 * callbacks or waits on the runner's RunnerRecord. ScriptedRunnerFactory hands out queued scripts,
 * one per Create, in the order Add received them. It makes a shared RunnerRecord for each runner,
 * so a test can keep watching it after the runner is gone. run plays the steps on the director's
 * callbacks, or on do-nothing ones, then marks the record ended. Adding a command or marking the
 * end wakes WaitFor and WaitForEnd.
 */
#include "support/ScriptedPatchRunner.h"

#include <algorithm>
#include <chrono>

#include "cinder/director/PatchingDirector.h"

namespace ZEL::test {
namespace {

// Where a runner without a director's callbacks plays its script.
class NoCallbacks : public PatchRunnerCallbacks {
public:
    // Every method ignores its arguments; OnData returns true.
    void OnLog(const char*) override {}
    void OnError(const char*) override {}
    void OnProgress(ProgressInfo&) override {}
    bool OnData(const DownloadListEntry&, uint64_t, const void*, size_t) override { return true; }
    void OnRequestSucceeded(const DownloadListEntry&) override {}
    void OnRequestFailed(const DownloadListEntry&) override {}
    void OnLowDiskSpace(uint64_t, uint64_t) override {}
    void OnPhase(int32_t) override {}
    void OnPatchFinished(PatchResultInfo&) override {}
    void OnVersionsBegin() override {}
    void OnVersion(const char*, const char*, const char*, const char*) override {}
    void OnVersionsEnd(int32_t) override {}
    void OnChannelCreated(uint32_t, uint32_t) override {}
    void OnPakDownloadsComplete() override {}
    void OnPakDownloadsThrottled(bool) override {}
    void OnPakDownloadsUnthrottled() override {}
    void OnDisplayPeerToPeerPrompt() override {}
};

}  // namespace

void RunnerRecord::Add(RunnerCommand command, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_commands.push_back(command);
        // Text is kept only for Cookie commands; for other commands it is dropped.
        if (command == RunnerCommand::Cookie)
            m_cookies.push_back(text);
    }
    // Notifying after the lock is released spares woken waiters from blocking on it at once.
    m_changed.notify_all();
}

std::vector<RunnerCommand> RunnerRecord::Commands() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands;
}

std::vector<std::string> RunnerRecord::Cookies() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cookies;
}

bool RunnerRecord::Has(RunnerCommand command) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end();
}

bool RunnerRecord::WaitFor(RunnerCommand command, double seconds) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The predicate is checked before waiting, so a command already recorded returns at once. The
    // result is false only on timeout.
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        return std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end();
    });
}

bool RunnerRecord::WaitForEnd(double seconds) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_ended; });
}

void RunnerRecord::MarkEnded()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
    }
    m_changed.notify_all();
}

ScriptedPatchRunner::ScriptedPatchRunner(PatchingDirector* director, std::vector<Step> script,
                                         std::shared_ptr<RunnerRecord> record)
    : m_director(director), m_script(std::move(script)), m_record(std::move(record))
{
}

ScriptedPatchRunner::~ScriptedPatchRunner()
{
    // Blocks in wait() before the members are destroyed, since run uses m_script and m_record.
    wait();
}

void ScriptedPatchRunner::run()
{
    NoCallbacks none;
    // A null director, or callbacks that are not PatchRunnerCallbacks, makes the steps play on
    // none.
    auto* callbacks =
        m_director != nullptr ? dynamic_cast<PatchRunnerCallbacks*>(m_director->GetCallbacks()) : nullptr;
    for (const Step& step : m_script)
        step(callbacks != nullptr ? *callbacks : none, *m_record);
    // The record is marked even for an empty script, so WaitForEnd returns.
    m_record->MarkEnded();
}

namespace script {

using Step = ScriptedPatchRunner::Step;

Step Log(const std::string& text)
{
    return [text](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnLog(text.c_str()); };
}

Step Error(const std::string& text)
{
    return [text](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnError(text.c_str()); };
}

Step Progress(double percent, uint64_t done, uint64_t total, double rate)
{
    return [=](PatchRunnerCallbacks& callbacks, RunnerRecord&) {
        // Value-initialising zeroes every field that is not set below; secondsRemaining -1 is set
        // explicitly.
        ProgressInfo info{};
        info.percent = percent;
        info.averageRate = rate;
        info.currentRate = rate;
        info.secondsRemaining = -1;
        info.bytesDone = done;
        info.bytesTotal = total;
        callbacks.OnProgress(info);
    };
}

// cancelSeen must not be null and is shared with the test. It takes info.cancel as the callback
// left it, showing whether the director asked to cancel.
Step ProgressSeeingCancel(double percent, std::shared_ptr<bool> cancelSeen)
{
    return [=](PatchRunnerCallbacks& callbacks, RunnerRecord&) {
        ProgressInfo info{};
        info.percent = percent;
        callbacks.OnProgress(info);
        *cancelSeen = info.cancel;
    };
}

Step Phase(int32_t phase)
{
    return [phase](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnPhase(phase); };
}

Step LowDiskSpace(uint64_t required, uint64_t available)
{
    return [=](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnLowDiskSpace(required, available); };
}

Step Versions(const std::vector<ScriptedVersion>& lines, int32_t result)
{
    return [lines, result](PatchRunnerCallbacks& callbacks, RunnerRecord&) {
        callbacks.OnVersionsBegin();
        for (const ScriptedVersion& line : lines)
            callbacks.OnVersion(line.first.c_str(), line.second.c_str(), line.third.c_str(), line.fourth.c_str());
        callbacks.OnVersionsEnd(result);
    };
}

Step Finished(int32_t result)
{
    return [result](PatchRunnerCallbacks& callbacks, RunnerRecord&) {
        // PatchResultInfo is built from the result code alone.
        PatchResultInfo info(result);
        callbacks.OnPatchFinished(info);
    };
}

Step ChannelCreated(uint32_t pid, uint32_t mapping)
{
    return [=](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnChannelCreated(pid, mapping); };
}

Step PakDownloadsComplete()
{
    return [](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnPakDownloadsComplete(); };
}

Step PakDownloadsThrottled(bool forced)
{
    return [forced](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnPakDownloadsThrottled(forced); };
}

Step PakDownloadsUnthrottled()
{
    return [](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnPakDownloadsUnthrottled(); };
}

Step PeerToPeerPrompt()
{
    return [](PatchRunnerCallbacks& callbacks, RunnerRecord&) { callbacks.OnDisplayPeerToPeerPrompt(); };
}

Step WaitFor(RunnerCommand command)
{
    // Waits up to 60 seconds for the test to send the command. The result is ignored, so after a
    // timeout the script goes on.
    return [command](PatchRunnerCallbacks&, RunnerRecord& record) { record.WaitFor(command, 60.0); };
}

Step Call(std::function<void()> action)
{
    // The action runs in order with the other steps, between the callbacks around it.
    return [action](PatchRunnerCallbacks&, RunnerRecord&) { action(); };
}

}  // namespace script

void ScriptedRunnerFactory::Add(std::vector<ScriptedPatchRunner::Step> script)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_scripts.push_back(std::move(script));
}

PatcherTask* ScriptedRunnerFactory::Create(PatchingDirector* director)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // With no queued script, the runner gets an empty one and only marks its record ended.
    std::vector<ScriptedPatchRunner::Step> script;
    if (!m_scripts.empty()) {
        script = std::move(m_scripts.front());
        m_scripts.pop_front();
    }
    auto record = std::make_shared<RunnerRecord>();
    // The factory keeps every record, so Records and Count include runners that have already been
    // destroyed.
    m_records.push_back(record);
    return new ScriptedPatchRunner(director, std::move(script), record);
}

std::vector<std::shared_ptr<RunnerRecord>> ScriptedRunnerFactory::Records() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

std::shared_ptr<RunnerRecord> ScriptedRunnerFactory::Last() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Null when no runner has been created yet.
    return m_records.empty() ? nullptr : m_records.back();
}

size_t ScriptedRunnerFactory::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}

}  // namespace ZEL::test
