// The worker's task in this process over a real channel: director callbacks become messages,
// launcher commands are taken and kept, and the worker's sequence fails clearly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cinder/cinderui/protocol/PatchOptions.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/worker/PatchTask.h"
#include "cinder/cinderui/worker/WorkerPatchTask.h"
#include "cinder/director/PatchingDirector.h"
#include "ipc/MessageWriter.h"
#include "log/Logger.h"
#include "os/Process.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/cinder/cinderui/worker/WorkerChannelPair.h"

namespace ZEL::test {
namespace {

std::vector<uint8_t> Command(uint32_t type, const char* payload = nullptr)
{
    MessageWriter writer;
    writer.AppendU32(type);
    if (payload != nullptr)
        writer.AppendString(payload);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

std::vector<uint32_t> TypesOf(const std::vector<ReceivedMessage>& messages)
{
    std::vector<uint32_t> types;
    for (const ReceivedMessage& message : messages)
        types.push_back(message.type);
    return types;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class PatchTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.connected);
        // The worker reads the launcher's settings file; keep it away from the real one.
        setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    }

    TempFolder settings;
    WorkerChannelPair pair;
};

// Pause, throttle, a cookie and a cancel sent while the classic step runs: the next send takes
// them all, applies cancel and cookie, and keeps every one, in order, for the streaming side.
TEST_F(PatchTaskTest, CommandsDuringTheClassicStepAreKept)
{
    PatchTask task(&pair.worker);
    const std::vector<std::vector<uint8_t>> sent = {Command(kCommandPause), Command(kCommandThrottle),
                                                    Command(kCommandCookie, "fresh"), Command(kCommandCancel)};
    for (const auto& record : sent)
        ASSERT_TRUE(pair.SendCommand(record));
    EXPECT_FALSE(task.IsCancelled());

    ProgressInfo info{};
    task.OnProgress(info);
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_TRUE(info.cancel);
    EXPECT_STREQ(task.GetOptions().cookie.c_str(), "fresh");
    EXPECT_EQ(task.TakePendingCommands(), sent);
    EXPECT_TRUE(task.TakePendingCommands().empty());
    EXPECT_EQ(TypesOf(pair.TakeMessages()), std::vector<uint32_t>{kMessageProgress});
}

TEST_F(PatchTaskTest, DirectorCallbacksBecomeMessages)
{
    PatchTask task(&pair.worker);
    task.OnLog("line");
    task.OnError("bad line");
    task.OnPhase(2);
    task.OnLowDiskSpace(5, 3);
    task.OnVersionsBegin();
    PatchResultInfo current(PatchingDirector::kResultCurrent);
    task.OnPatchFinished(current);
    EXPECT_FALSE(task.IsWorkDone());
    const std::vector<ReceivedMessage> messages = pair.TakeMessages();
    EXPECT_EQ(TypesOf(messages),
              (std::vector<uint32_t>{kMessageLog, kMessageError, kMessagePhase, kMessageLowDiskSpace, kMessageResult}));
    EXPECT_EQ(messages[0].text, "line");
    EXPECT_EQ(messages[1].text, "bad line");
    EXPECT_EQ(messages[4].result.resultCode, PatchingDirector::kResultCurrent);
}

// A log line far longer than the launcher's buffer arrives cut, and the channel stays open.
TEST_F(PatchTaskTest, LongLogLineKeepsTheChannelOpen)
{
    PatchTask task(&pair.worker);
    task.OnLog(std::string(20000, 'x').c_str());
    task.OnLog("after");
    const std::vector<ReceivedMessage> messages = pair.TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text.size(), kWorkerMessageCapacity - 8);
    EXPECT_EQ(messages[1].text, "after");
    EXPECT_TRUE(pair.launcher.IsConnected());
}

// A run the launcher cancelled reports 110, which the window shows as cancelled, instead of
// the failed step's code; results that are no failure stay as they are.
TEST_F(PatchTaskTest, CancelledRunReportsCancelled)
{
    struct Row {
        bool cancel;
        int32_t director;
        int32_t reported;
    };
    const Row rows[] = {{true, 104, 110}, {true, 106, 110}, {true, 10, 10}, {true, 11, 11}, {false, 104, 104}};
    for (const Row& row : rows) {
        WorkerChannelPair channels;
        ASSERT_TRUE(channels.connected);
        PatchTask task(&channels.worker);
        if (row.cancel)
            channels.SendCommand(Command(kCommandCancel));
        task.OnLog("takes the commands");
        PatchResultInfo result(row.director);
        task.OnPatchFinished(result);
        const std::vector<ReceivedMessage> messages = channels.TakeMessages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].result.resultCode, row.reported) << row.director;
    }
}

// The downloader reports progress for every piece a transfer receives: the launcher gets a few
// records a second of it (and always the last one of a download), while the launcher's commands
// are still taken at every report, so a cancel stops the director at once.
TEST_F(PatchTaskTest, ProgressGoesOutAFewTimesASecondAndCommandsAtEveryReport)
{
    PatchTask task(&pair.worker);
    constexpr uint64_t kTotal = 5000;
    std::vector<ReceivedMessage> messages;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t done = 1; done <= kTotal; ++done) {
        ProgressInfo info{};
        info.bytesDone = done;
        info.bytesTotal = kTotal;
        info.percent = 100.0 * static_cast<double>(done) / kTotal;
        task.OnProgress(info);
        ASSERT_FALSE(info.cancel);
        // The launcher reads as it goes, as the runner does.
        for (ReceivedMessage& message : pair.TakeMessages())
            messages.push_back(std::move(message));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(static_cast<double>(messages.size()), seconds / 0.1 + 3) << seconds << " s";
    ASSERT_FALSE(messages.empty());
    ProgressInfo last{};
    ASSERT_GE(messages.back().bytes.size(), 4 + sizeof last);
    std::memcpy(&last, messages.back().bytes.data() + 4, sizeof last);
    EXPECT_EQ(last.bytesDone, kTotal);

    ASSERT_TRUE(pair.SendCommand(Command(kCommandCancel)));
    ProgressInfo info{};
    info.bytesDone = 1;
    info.bytesTotal = kTotal;
    task.OnProgress(info);
    EXPECT_TRUE(info.cancel);
    EXPECT_TRUE(task.IsCancelled());
}

// A worker whose launcher is gone stops: its next send fails and marks it cancelled.
TEST_F(PatchTaskTest, LostLauncherCancelsTheTask)
{
    PatchTask task(&pair.worker);
    pair.launcher.Close();
    ProgressInfo info{};
    task.OnProgress(info);
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_TRUE(info.cancel);
}

// A classic depot in the folder whose server does not answer (a port nothing listens on).
PatchOptions ClassicOptions(const TempFolder& folder)
{
    PatchOptions options;
    options.depot.Name = "Depot";
    options.depot.LocalDir = (folder / "install").c_str();
    options.depot.DownloadDir = (folder / "download").c_str();
    options.depot.ApplyDir = (folder / "apply").c_str();
    options.depot.OldDir = (folder / "old").c_str();
    options.depot.RemoteUrl = ("http://127.0.0.1:" + std::to_string(TestServer::ClosedPort())).c_str();
    options.version = "2.0";
    return options;
}

std::vector<uint8_t> OptionsRecord(const PatchOptions& options)
{
    MessageWriter writer;
    WritePatchOptions(options, writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

// Runs the worker's sequence on a record the launcher sent; the messages it sent back.
std::vector<ReceivedMessage> RunWorker(WorkerChannelPair& pair, const std::vector<uint8_t>& record, bool& ok)
{
    pair.SendCommand(record);
    WorkerPatchTask task(&pair.worker, os::GetCurrentProcessId());
    ok = task.Run();
    return pair.TakeMessages();
}

// A record cut after its first fields: the dump still shows what arrived (defaults for the
// rest), then the run fails with 207.
TEST_F(PatchTaskTest, IncompleteOptionsLogTheDumpThenFail)
{
    std::vector<uint8_t> record = OptionsRecord(ClassicOptions(settings));
    record.resize(60);
    bool ok = true;
    const std::vector<ReceivedMessage> messages = RunWorker(pair, record, ok);
    EXPECT_FALSE(ok);
    const std::vector<std::string> logs = TextsOf(messages, kMessageLog);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], "PATCH DEPOT CONFIGURATION:");
    EXPECT_TRUE(Contains(logs, "Depot: Depot"));
    EXPECT_TRUE(Contains(logs, "Version Name: versions.txt"));
    EXPECT_TRUE(Contains(logs, "Allow P2P: False"));
    EXPECT_TRUE(Contains(TextsOf(messages, kMessageError), "incomplete"));
    ASSERT_EQ(messages.back().type, kMessageResult);
    EXPECT_EQ(messages.back().result.resultCode, kResultWorkerFailed);
    EXPECT_FALSE(messages.back().result.errorMessage.empty());
}

// A streaming depot in streaming mode ("Patcher/StreamingMode" 1, the local downloader): the
// manager starts, imports nothing, the classic step reports 11, the run fetches the PAK from the
// local folder and reports 10 with its statistics; the game channel is announced on the way.
TEST_F(PatchTaskTest, StreamingDepotInStreamingModeReportsElevenThenTen)
{
    StreamingDepotBuilder builder;
    builder.AddPak("assets/core_000.pak");
    DepotAsset asset;
    asset.content = DepotContent(7, 30000);
    asset.flags = 1;
    asset.priority = 5;
    builder.AddAsset(asset);
    std::string error;
    ASSERT_TRUE(builder.WritePaks(settings / "game", error)) << error;
    ASSERT_TRUE(builder.WriteManifest(settings / "game/assets.manifest", error)) << error;
    settings.Write("veskpatch.cfg", "[Patcher]\nStreamingMode=1\n");
    PatchOptions options = ClassicOptions(settings);
    options.depot.PatchType = kPatchTypeHttpStreaming;
    options.depot.LocalDir = (settings / "game").c_str();
    options.depot.AssetDir = "store";  // the PAKs lie in "assets/" of the local folder
    options.depot.AssetManifestName = "assets.manifest";
    options.depot.AssetLanguage = "all";
    ASSERT_TRUE(pair.SendCommand(OptionsRecord(options)));

    // The launcher's side reads while the worker runs, so that no message is dropped.
    std::vector<ReceivedMessage> messages;
    std::atomic<bool> done{false};
    std::thread launcher([&] {
        while (!done.load()) {
            for (ReceivedMessage& message : pair.TakeMessages())
                messages.push_back(std::move(message));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (ReceivedMessage& message : pair.TakeMessages())
            messages.push_back(std::move(message));
    });
    bool ok = false;
    {
        WorkerPatchTask task(&pair.worker, os::GetCurrentProcessId());
        ok = task.Run();
    }
    SetLogger(nullptr);  // the manager's remote logger must not outlive the channel pair
    done = true;
    launcher.join();
    EXPECT_TRUE(ok);
    std::vector<int32_t> codes;
    for (const ReceivedMessage& message : messages)
        if (message.type == kMessageResult)
            codes.push_back(message.result.resultCode);
    EXPECT_EQ(codes, (std::vector<int32_t>{PatchingDirector::kResultCurrent, PatchingDirector::kResultPatched}));
    if (HasFailure())
        for (const ReceivedMessage& message : messages)
            std::printf("%u %s\n", message.type, message.text.c_str());
    const std::vector<uint32_t> types = TypesOf(messages);
    EXPECT_EQ(std::count(types.begin(), types.end(), kMessageChannelCreated), 1);
    // The manager's last log lines (its end) follow the result.
    const auto last = std::find_if(messages.rbegin(), messages.rend(),
                                   [](const ReceivedMessage& message) { return message.type == kMessageResult; });
    ASSERT_NE(last, messages.rend());
    const PatchResultInfo& result = last->result;
    auto value = [&](const char* key) {
        auto found = result.values.find(zel::string(key));
        return found != result.values.end() ? std::string(found->second.c_str()) : std::string();
    };
    EXPECT_EQ(value("downloader"), "local");
    EXPECT_EQ(value("downloadedpakcount"), "1");
    EXPECT_EQ(value("insertedpakassetcount"), "1");
    EXPECT_FALSE(value("errorinfo").empty());
    EXPECT_EQ(result.downloadedSize, builder.paks[0].size);
}

// An elevated worker without an installation configuration beside it refuses the run.
TEST_F(PatchTaskTest, ElevatedWorkerWithoutInstallationConfigurationRefuses)
{
    PatchOptions options = ClassicOptions(settings);
    options.elevated = true;
    bool ok = true;
    const std::vector<ReceivedMessage> messages = RunWorker(pair, OptionsRecord(options), ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Contains(TextsOf(messages, kMessageError), "no readable depot configuration"));
    EXPECT_EQ(messages.back().result.resultCode, kResultWorkerFailed);
}

// A failed director run ends the worker with that result and no later success.
TEST_F(PatchTaskTest, FailedClassicRunEndsTheWorker)
{
    bool ok = true;
    const std::vector<ReceivedMessage> messages = RunWorker(pair, OptionsRecord(ClassicOptions(settings)), ok);
    EXPECT_FALSE(ok);
    std::vector<int32_t> results;
    for (const ReceivedMessage& message : messages)
        if (message.type == kMessageResult)
            results.push_back(message.result.resultCode);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_GE(results[0], PatchingDirector::kResultFailed);
}

}  // namespace
}  // namespace ZEL::test
