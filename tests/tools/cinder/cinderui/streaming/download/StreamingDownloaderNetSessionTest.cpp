// The NetSession streaming downloader over the stand-in client and a test clock: the terms
// prompt, installation, the status pass (starts, stalls, retries, caps), the download cache and
// the statistics. Whole files come from the loopback server through the stand-in; ranges through
// the embedded HTTP downloader.
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/download/NetSessionOwnerCallbacks.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderNetSession.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/net/TrustAnchors.h"
#include "netsession/NetSessionControl.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "text/StringUtils.h"
#include "tools/cinder/cinderui/streaming/download/DownloaderTestSupport.h"

#include <gtest/gtest.h>
#include <QSettings>

#include <filesystem>
#include <memory>

namespace ZEL::test {
namespace {

using netsession::Attempt;
using netsession::Control;
using netsession::FileScript;
using netsession::FileState;

// Drives StreamingDownloaderNetSession end to end through the scripted netsession Control and a
// clock the fixture owns. Each test sets client scripts, depot values or settings, then calls
// Initialize through Start. It then moves ticks forward and calls Poll, so every status pass sees
// a known time. FakeOwner records what the downloader sends to the UI and can answer, cancel or
// break the channel at a chosen poll, while RecordingCallbacks records events per request.
// Assertions read back Control's recorded calls (install, initialize, download, setattribute,
// delete, shutdown), the log, the local folder and the settings file.
constexpr const char* kTerms = "LOMU_PFPD_b2";

// Owner side of the downloader: records UI messages and progress pairs and answers polls from
// flags a test can flip during a run. onPoll runs after the poll count is bumped, so a hook can
// act on an exact poll number.
struct FakeOwner : NetSessionOwnerCallbacks {
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    std::function<void()> onPoll;
    int polls = 0;
    bool cancelled = false;
    bool channelBroken = false;
    const AssetManifest* manifest = nullptr;
    // Depot values the downloader reads through GetDepotConfig; SetUp fills the NetSession limits
    // and tests override them before Start.
    PatchDepotConfig depot;

    bool SendToUi(const uint8_t* bytes, uint32_t length) override
    {
        sent.emplace_back(bytes, bytes + length);
        // Sending always succeeds, so only PollUi's result can make the UI channel look broken.
        return true;
    }
    void SendProgress(uint64_t done, uint64_t total) override { progress.emplace_back(done, total); }
    bool PollUi(float) override
    {
        ++polls;
        if (onPoll)
            onPoll();
        // Returning false tells the downloader the channel is gone; TermsTest sets channelBroken
        // on the third poll to end the prompt wait that way.
        return !channelBroken;
    }
    bool IsCancelled() override { return cancelled; }
    const AssetManifest* GetAssetManifest() override { return manifest; }
    const PatchDepotConfig& GetDepotConfig() override { return depot; }
};

// Packs each word as four little-endian bytes, the form in which UI messages are compared; for
// example Message({5, 8}) gives 05 00 00 00 08 00 00 00.
std::vector<uint8_t> Message(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// The uniqueBytes of this state are what the downloader reports as progress, and the stall test
// relies on that count staying the same from pass to pass.
FileState Downloading(uint64_t bytes)
{
    FileState state;
    state.status = 3;
    state.uniqueBytes = bytes;
    return state;
}

// Only the status is set, as used for the error status 8 and the waiting status 1.
FileState WithStatus(int32_t status)
{
    FileState state;
    state.status = status;
    return state;
}

// One attempt that answers the same state for ever.
FileScript Forever(const FileState& state)
{
    Attempt attempt;
    attempt.steps = {state};
    attempt.transfer = false;
    FileScript script;
    script.attempts = {attempt};
    return script;
}

// Holds three temporary folders (client data and settings, the served root, the local download
// folder), a loopback server on the served folder, a millisecond tick counter and a calendar in
// seconds that Start hands to the downloader.
class NetSessionTest : public ::testing::Test {
protected:
    TempFolder data;
    TempFolder served;
    TempFolder local;
    // Declared after served, so the folder exists when the server is built from its path; members
    // are built in declaration order.
    TestServer server{served.Path().string()};
    ScopedLogger log;
    RecordingCallbacks callbacks;
    FakeOwner owner;
    std::unique_ptr<QSettings> settings;
    // Moves only when a test calls Pass or PassUntil, so stall and retry timing never depends on
    // real time.
    uint64_t ticks = 5000000;
    // Calendar seconds the downloader sees; the cookie test shows expiry times compared with this
    // same value to derive Max-Age.
    int64_t calendar = 1700000000;
    std::unique_ptr<StreamingDownloaderNetSession> downloader;

    void SetUp() override
    {
        // Clears recorded calls and scripts from any earlier test and points the client at a fresh
        // folder, so every call count below starts at zero.
        Control::Reset(data / "client");
        Control::SetInstalled(true);
        SetTrustAnchorFile(TestServer::CaFile().c_str());
        settings = std::make_unique<QSettings>(QString::fromStdString(data / "veskpatch.cfg"), QSettings::IniFormat);
        // With the current token stored, Start skips the prompt; TermsTest overwrites it to force
        // the prompt.
        settings->setValue("Patcher/AcceptedNetSessionEULA", kTerms);
        // These values come back in the download calls: 300000 as the target speed and 7 as the
        // origin delay in StartOptionsByPriorityResetAndStartsLeft.
        owner.depot.AkamaiMaxDownloads = 4;
        owner.depot.AkamaiTargetSpeed = 300000;
        owner.depot.AkamaiDelayHTTP = 7;
    }
    void TearDown() override
    {
        // The downloader is destroyed first, so anything it logs while shutting down is in the log
        // before it is printed.
        downloader.reset();
        // The captured log is printed only for a failing test, keeping passing runs quiet.
        if (HasFailure())
            for (const std::string& line : log.logger->Lines())
                std::printf("%s\n", line.c_str());
    }

    std::string Base() const { return server.HttpUrl("/v1/"); }
    std::string Url(const std::string& path) const { return Base() + path; }

    bool Start()
    {
        // A fresh downloader on each call, so a test can call Start twice (as the install failure
        // test does) and the earlier one is destroyed.
        downloader = std::make_unique<StreamingDownloaderNetSession>();
        // Both clocks read the fixture members through this, so later changes to ticks or calendar
        // are seen without calling SetClock again.
        downloader->SetClock([this] { return ticks; }, [this] { return calendar; });
        owner.onPoll = owner.onPoll ? owner.onPoll : std::function<void()>();
        zel::vector<zel::string> hosts;
        // The trailing slash makes the folder a directory prefix; files land at local / name, as
        // the tests check.
        const zel::wstring folder(ToWide(local.Path().string() + "/").c_str());
        // Initialize settles the terms before it calls install and initialize, which is why a
        // declined prompt leaves no install call.
        return downloader->Initialize(settings.get(), Base().c_str(), folder, hosts, false, &callbacks, &owner);
    }
    StreamingDownloaderNetSession& Started()
    {
        // EXPECT rather than ASSERT: a failed start is reported and the test carries on with the
        // object it has.
        EXPECT_TRUE(Start());
        return *downloader;
    }

    // One status pass: the clock moves on by the pass interval (or more) and the owner polls.
    bool Pass(uint64_t milliseconds = 500)
    {
        // Moving the tick clock before polling makes every call a new pass; 180001 puts the clock
        // past the time after which the tests see a stall.
        ticks += milliseconds;
        return downloader->Poll();
    }
    bool PassUntil(const std::function<bool()>& condition)
    {
        // PollUntil gets a bound of 60 and a step that moves the clock by 500 ms, so waiting never
        // depends on real time.
        return PollUntil(*downloader, condition, 60, [this] { ticks += 500; });
    }
    // Collects the flags of every download call for one URL in call order, so the first start and
    // each restart show as separate entries.
    std::vector<uint32_t> DownloadFlags(const std::string& url)
    {
        std::vector<uint32_t> flags;
        for (const auto& call : Control::CallsNamed("download"))
            if (call.url == url)
                flags.push_back(call.flags);
        return flags;
    }
    // Counts recorded client calls of one kind for one URL; the bool comparison adds one for each
    // match.
    int CallCount(const std::string& name, const std::string& url)
    {
        int n = 0;
        for (const auto& call : Control::CallsNamed(name))
            n += call.url == url;
        return n;
    }
};

// ----------------------------------------------------------------------------------------------
// Terms and installation
// ----------------------------------------------------------------------------------------------

TEST_F(NetSessionTest, StoredTermsSkipThePrompt)
{
    ASSERT_TRUE(Start());
    // No prompt message and no polls: the stored token equals kTerms, so Initialize goes straight
    // to one install and one initialize call.
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_EQ(0, owner.polls);
    EXPECT_EQ(1u, Control::CallsNamed("install").size());
    EXPECT_EQ(1u, Control::CallsNamed("initialize").size());
}

// One row per way the prompt can end: stored is the token already in the settings, accepted is
// what Start should return.
struct TermsCase {
    const char* name;
    const char* stored;
    int answer;  // 1 accept, 0 decline, -1 none
    bool cancel;
    bool brokenChannel;
    bool accepted;
};

class TermsTest : public NetSessionTest, public ::testing::WithParamInterface<TermsCase> {};

TEST_P(TermsTest, PromptWaitsForTheAnswer)
{
    const TermsCase& c = GetParam();
    settings->setValue("Patcher/AcceptedNetSessionEULA", c.stored);
    // Everything happens on the third poll, so the test can check that the downloader kept polling
    // until then and stopped right after.
    owner.onPoll = [&] {
        if (c.answer >= 0 && owner.polls == 3)
            downloader->SetEulaAnswer(c.answer == 1);
        if (owner.polls == 3) {
            owner.cancelled = c.cancel;
            owner.channelBroken = c.brokenChannel;
        }
    };
    // Start blocks inside Initialize until the hook ends the wait.
    EXPECT_EQ(c.accepted, Start());
    ASSERT_FALSE(owner.sent.empty());
    // The prompt is the single word 11, sent before the first poll.
    EXPECT_EQ(Message({11}), owner.sent[0]);
    EXPECT_EQ(3, owner.polls);
    // An acceptance is in the settings file at once.
    QSettings stored(QString::fromStdString(data / "veskpatch.cfg"), QSettings::IniFormat);
    // A second QSettings on the same file sees kTerms only in the accepted cases; an older token
    // such as LOMU_PFPD_b1 is replaced by the new one.
    EXPECT_EQ(c.accepted, stored.value("Patcher/AcceptedNetSessionEULA").toString() == kTerms);
    // Install runs only after the terms are accepted.
    EXPECT_EQ(c.accepted ? 1u : 0u, Control::CallsNamed("install").size());
    if (!c.accepted) {
        EXPECT_EQ(1, log.logger->CountContaining("WRN 0 NetSession interface EULA LOMU_PFPD_b2 was declined. "
                                                 "Falling back to regular HTTP downloads."));
    }
}

// Cancelled and ChannelBroken give no answer (-1), so only the flag raised on the third poll can
// end the wait, and both count as not accepted.
INSTANTIATE_TEST_SUITE_P(Answers, TermsTest,
                         ::testing::Values(TermsCase{"Accepted", "", 1, false, false, true},
                                           TermsCase{"AcceptedOverAnOldToken", "LOMU_PFPD_b1", 1, false, false, true},
                                           TermsCase{"Declined", "", 0, false, false, false},
                                           TermsCase{"Cancelled", "", -1, true, false, false},
                                           TermsCase{"ChannelBroken", "", -1, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case scripts the percents the client reports while installing; phase says whether the
// message {5, 8} is expected.
struct InstallCase {
    const char* name;
    std::vector<int32_t> percents;
    bool phase;
    std::vector<uint64_t> progress;  // what SendProgress received, "done" of 100
};

class InstallTest : public NetSessionTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallTest, PhaseEightOnlyAtExactlyFifteenPercent)
{
    // An uninstalled client makes Start run the scripted installation.
    Control::SetInstalled(false);
    netsession::InstallScript script;
    script.percents = GetParam().percents;
    Control::SetInstallScript(script);
    ASSERT_TRUE(Start());
    const std::vector<std::vector<uint8_t>> phase = {Message({5, 8})};
    // The phase message is sent at most once, even when 15 is reported twice.
    EXPECT_EQ(GetParam().phase ? phase : std::vector<std::vector<uint8_t>>{}, owner.sent);
    std::vector<uint64_t> done;
    // Worked for ThroughFifteen: the client reports 0, 7, 15, 30, 100; the owner gets progress
    // only from 15 on, so 15, 30, 100, then one more 100 when installing ends. PastFifteen never
    // hits exactly 15, so only the closing 100 arrives.
    for (const auto& [d, total] : owner.progress) {
        done.push_back(d);
        EXPECT_EQ(100u, total);
    }
    EXPECT_EQ(GetParam().progress, done);
    // One log line per reported percent without the closing 100, and only once phase was reached:
    // FifteenTwice has four entries, so three lines.
    EXPECT_EQ(GetParam().phase ? static_cast<int>(GetParam().progress.size()) - 1 : 0,
              log.logger->CountContaining("NetSession install progress: "));
}

INSTANTIATE_TEST_SUITE_P(Scripts, InstallTest,
                         ::testing::Values(InstallCase{"ThroughFifteen", {0, 7, 15, 30, 100}, true, {15, 30, 100, 100}},
                                           InstallCase{"PastFifteen", {0, 10, 20, 100}, false, {100}},
                                           InstallCase{"FifteenTwice", {15, 15, 50}, true, {15, 15, 50, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSessionTest, InstallOrInitialiseFailuresEndTheSetUp)
{
    Control::SetInstalled(false);
    netsession::InstallScript script;
    script.percents = {0, 15, 30, 60};
    Control::SetInstallScript(script);
    // A cancelled run stops the installation at its first progress call.
    owner.cancelled = true;
    EXPECT_FALSE(Start());
    EXPECT_EQ(1, log.logger->CountContaining("Error installing Akamai NetSession downloader. ak_install returned: "
                                             "the installation was cancelled"));
    // The cancelled installation leaves the client uninstalled.
    EXPECT_FALSE(Control::IsInstalled());

    owner.cancelled = false;
    // Second attempt in the same test: the client is marked installed so install is skipped, and
    // initialize is scripted to fail with code 9, logged with its text.
    Control::SetInstalled(true);
    Control::SetInitializeError(9);
    EXPECT_FALSE(Start());
    EXPECT_EQ(1, log.logger->CountContaining("Error initializing Akamai NetSession downloader. ak_initialize "
                                             "returned: the client could not be reached"));
}

// ----------------------------------------------------------------------------------------------
// Downloads and the status pass
// ----------------------------------------------------------------------------------------------

TEST_F(NetSessionTest, WholeFilesThroughTheClientRangesThroughHttp)
{
    // Patterned content lets both the whole file and the 500-byte slice be compared byte for byte.
    const std::string content = PatternBytes(250000, 8);
    served.Write("v1/assets/a.pak", content);
    StreamingDownloaderNetSession& d = Started();
    d.SetCookie("session=abc");
    // The pak goes to the client and the range to HTTP; as asserted below, the pak id is 1000000
    // and the range id 1, so the two are numbered apart.
    const uint32_t pak = d.DownloadPak("assets/a.pak?sha1=AB", content.size(), 10, false);
    const uint32_t range = d.DownloadDirect("assets/a.pak", 1000, 500, 0, false);
    callbacks.rangeStart[range] = 1000;
    EXPECT_EQ(1000000u, pak);
    EXPECT_EQ(1u, range);
    // The client is not asked before the next status pass.
    EXPECT_TRUE(Control::CallsNamed("download").empty());
    // PassUntil moves the clock until both requests have ended; meanwhile the client copies a.pak
    // from the loopback server into local.
    ASSERT_TRUE(PassUntil([&] { return callbacks.Ended(pak) && callbacks.Ended(range); }));

    // Exactly one 'c' event for the pak.
    EXPECT_EQ(1, callbacks.Count('c', pak));
    EXPECT_EQ(content.size(), callbacks.DataBytes(pak));  // progress only, no data
    // Each 'd' event for the pak has no data: the client writes the file, and the callbacks see
    // only counts.
    for (const auto& e : callbacks.events) {
        if (e.id == pak && e.kind == 'd') {
            EXPECT_FALSE(e.hasData);
        }
    }
    EXPECT_EQ(content, TempFolder::Read(local / "a.pak"));
    // The range bytes arrive through the callbacks: bytes 1000 to 1499 of the file.
    EXPECT_EQ(content.substr(1000, 500), callbacks.bytes[range]);
    // The request URL keeps the query with the sha1, while the local path is the bare file name
    // inside local.
    EXPECT_EQ(Url("assets/a.pak?sha1=AB"), d.GetRequestUrl(pak).c_str());
    EXPECT_EQ(local / "a.pak", ToUtf8(d.GetRequestPath(pak).c_str()));
    EXPECT_EQ(Url("assets/a.pak"), d.GetRequestUrl(range).c_str());
    const auto downloads = Control::CallsNamed("download");
    ASSERT_EQ(1u, downloads.size());
    EXPECT_EQ(local / "a.pak", downloads[0].path);
    // The client gets the cookie with Path=/ and Max-Age=0 appended, since it has no expiry; HTTP
    // requests carry it exactly as given.
    EXPECT_EQ("session=abc; Path=/; Max-Age=0", downloads[0].cookie);
    for (const ServerRequest& r : server.RequestsFor("/v1/assets/a.pak"))
        EXPECT_EQ("session=abc", r.cookie);
    // The cookie value never reaches the log.
    EXPECT_EQ(0, log.logger->CountContaining("session=abc"));

    // Removed without deleting: the file stays with the client, outside the cache; the id now
    // belongs to nobody and goes to the HTTP downloader.
    d.RemoveRequest(pak, false);
    EXPECT_TRUE(d.GetRequestUrl(pak).empty());
    EXPECT_FALSE(d.Unqueue(pak));
    EXPECT_TRUE(std::filesystem::exists(local / "a.pak"));
}

TEST_F(NetSessionTest, StartOptionsByPriorityResetAndStartsLeft)
{
    // The limit is raised to 10 so all seven downloads start in one pass and only their start
    // options differ.
    owner.depot.AkamaiMaxDownloads = 10;
    StreamingDownloaderNetSession& d = Started();
    std::vector<std::string> urls;
    for (int i = 0; i < 6; ++i) {
        urls.push_back(Url("p" + std::to_string(i) + ".pak"));
        Control::SetFileScript(urls.back(), Forever(Downloading(1)));
    }
    Control::SetFileScript(Url("core.pak"), Forever(Downloading(1)));
    // Pausing lets every request queue before the first pass, so they all start in one pass in
    // priority order.
    d.Pause();
    // Priority 250 marks a core file in these tests: it starts with 0x10 alone and, in the cache
    // tests, is deleted at once instead of cached.
    d.DownloadPak("core.pak", 10, 250, false);
    for (int i = 0; i < 5; ++i)
        d.DownloadPak(("p" + std::to_string(i) + ".pak").c_str(), 10, 1, false);
    // The final true makes this start count as a restart, which adds 0x200 and leaves the origin
    // delay at zero.
    d.DownloadPak("p5.pak", 10, 1, true);
    d.Resume();
    ASSERT_TRUE(Pass());
    EXPECT_EQ(std::vector<uint32_t>{0x10}, DownloadFlags(Url("core.pak")));
    // The first four non-core downloads start plainly, later ones aim at the target speed with
    // the origin delayed; a retry starts from zero without the delay.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<uint32_t>{0}, DownloadFlags(urls[i])) << i;
    // Worked bits: 0x9 is 0x1 together with 0x8, and 0x201 keeps 0x1 but carries 0x200 instead of
    // 0x8.
    EXPECT_EQ(std::vector<uint32_t>{0x9}, DownloadFlags(urls[4]));
    EXPECT_EQ(std::vector<uint32_t>{0x201}, DownloadFlags(urls[5]));
    for (const auto& call : Control::CallsNamed("download")) {
        if (call.url == urls[4]) {
            // The speed and delay come straight from the depot values set in SetUp.
            EXPECT_EQ(300000u, call.targetSpeed);
            EXPECT_EQ(7u, call.delayHttp);
        }
        if (call.url == urls[5]) {
            EXPECT_EQ(0u, call.delayHttp);
        }
    }
}

// maxDownloads is the depot limit; started is how many download calls are expected after two
// passes.
struct ActiveCase {
    int32_t maxDownloads;
    size_t started;
};

class ActiveLimitTest : public NetSessionTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(ActiveLimitTest, AtMostTheDepotsDownloadsRun)
{
    owner.depot.AkamaiMaxDownloads = GetParam().maxDownloads;
    StreamingDownloaderNetSession& d = Started();
    for (int i = 0; i < 5; ++i) {
        Control::SetFileScript(Url("m" + std::to_string(i) + ".pak"), Forever(Downloading(1)));
        // Priority equals the index, so m4 ranks highest.
        d.DownloadPak(("m" + std::to_string(i) + ".pak").c_str(), 10, i, false);
    }
    ASSERT_TRUE(Pass());
    // The second pass shows that nothing more starts while the running downloads stay busy.
    ASSERT_TRUE(Pass());
    const auto started = Control::CallsNamed("download");
    ASSERT_EQ(GetParam().started, started.size());
    EXPECT_EQ(Url("m4.pak"), started[0].url);  // the highest priority first
}

// A limit of zero or below still lets one download run.
INSTANTIATE_TEST_SUITE_P(Limits, ActiveLimitTest,
                         ::testing::Values(ActiveCase{2, 2}, ActiveCase{4, 4}, ActiveCase{0, 1}, ActiveCase{-3, 1}));

TEST_F(NetSessionTest, StallIsRetriedTenTimesThenTheDownloaderFailsWith208)
{
    StreamingDownloaderNetSession& d = Started();
    const std::string url = Url("stall.pak");
    // Reports 100 bytes on every pass, so after the first progress the count never grows.
    Control::SetFileScript(url, Forever(Downloading(100)));
    const uint32_t id = d.DownloadPak("stall.pak", 1000, 1, false);
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());  // progress seen: 100 bytes
    // Each pass moves the clock 180001 ms, past the stall time, until Poll returns false; 40
    // passes bound the loop.
    bool failed = false;
    for (int pass = 0; pass < 40 && !failed; ++pass)
        failed = !Pass(180001);
    ASSERT_TRUE(failed);
    EXPECT_EQ(kResultNetSessionFailed, d.GetResultCode());
    const std::vector<uint32_t> flags = DownloadFlags(url);
    // One first start plus ten restarts; the eleventh stall is past the limit and fails the
    // downloader.
    ASSERT_EQ(11u, flags.size());
    // Every retry starts from zero; the first four starts are plain, later ones aim at the
    // target speed (without the origin delay, as retries).
    EXPECT_EQ(0u, flags[0]);
    for (size_t i = 1; i < flags.size(); ++i)
        EXPECT_EQ(i < 4 ? 0x200u : 0x201u, flags[i]) << i;
    // Eleven stall lines, one for each stall including the last, but a single error line.
    EXPECT_EQ(11, log.logger->CountContaining("File " + url + " stalled. Download will be retried."));
    EXPECT_EQ(1, log.logger->CountContaining("ERR 3403 Error downloading " + url +
                                             ". The download has been retried too many times."));
    EXPECT_EQ(100u, callbacks.DataBytes(id));  // progress reported once over all attempts
    EXPECT_FALSE(callbacks.Ended(id));         // a stall ends the downloader, not the request
    PatchResultInfo::ValueMap values;
    d.GetStatistics(values);
    // Eleven stalls counted against ten resets: the last stall ends the run instead of restarting
    // the file.
    EXPECT_STREQ("11", values["stalleddownloadcount"].c_str());
    EXPECT_STREQ("10", values["resetdownloadcount"].c_str());
}

TEST_F(NetSessionTest, ErrorStatusIsRetriedThenFailedWithTheStatus)
{
    StreamingDownloaderNetSession& d = Started();
    const std::string url = Url("gone.pak");
    // Status 8 with an HTTP-style error code, a sub-code and a text, answered on every pass.
    FileState gone = WithStatus(8);
    gone.errorCode = 404;
    gone.subErrorCode = 2;
    gone.errorText = "not there";
    Control::SetFileScript(url, Forever(gone));
    const uint32_t id = d.DownloadPak("gone.pak", 10, 1, false);
    bool failed = false;
    for (int pass = 0; pass < 40 && !failed; ++pass)
        failed = !Pass();
    ASSERT_TRUE(failed);
    EXPECT_EQ(kResultNetSessionFailed, d.GetResultCode());
    EXPECT_EQ(11u, DownloadFlags(url).size());
    // The request's failure code is the client's status.
    EXPECT_EQ(8, callbacks.FailureCode(id));
    EXPECT_EQ(11, log.logger->CountContaining("Couldn't download " + url +
                                              ". NetSession returned status 8, error code 404, sub-error code 2 "
                                              "and error string not there. Download will be retried."));
}

TEST_F(NetSessionTest, ResetRequestAndLongWaitRestartTheDownload)
{
    StreamingDownloaderNetSession& d = Started();
    const std::string reset = Url("reset.pak");
    FileScript script;
    Attempt first;
    // The first attempt asks for a reset while reporting 5 bytes.
    FileState asked = Downloading(5);
    asked.resetRequested = true;
    first.steps = {asked};
    first.transfer = false;
    Attempt then;
    then.steps = {Downloading(5)};
    then.transfer = false;
    script.attempts = {first, then};
    Control::SetFileScript(reset, script);
    const std::string waiting = Url("waiting.pak");
    // Status 1 on every pass, so the file never leaves the waiting state.
    Control::SetFileScript(waiting, Forever(WithStatus(1)));
    d.DownloadPak("reset.pak", 10, 1, false);
    d.DownloadPak("waiting.pak", 10, 1, false);
    ASSERT_TRUE(Pass());  // both start
    ASSERT_TRUE(Pass());  // the client asks for a reset: started again at once
    // The restart shows as 0x200 in the same pass that saw the reset request.
    EXPECT_EQ((std::vector<uint32_t>{0, 0x200}), DownloadFlags(reset));
    // Searching for longer than a stall lasts counts as a stall.
    ASSERT_TRUE(Pass(180001));
    EXPECT_EQ(1, log.logger->CountContaining("File " + waiting + " stalled."));
    ASSERT_TRUE(Pass());
    // By the pass after the stall, the waiting file has a second start marked 0x200.
    EXPECT_EQ((std::vector<uint32_t>{0, 0x200}), DownloadFlags(waiting));
}

TEST_F(NetSessionTest, StartFailureWaitsForTheNextPass)
{
    StreamingDownloaderNetSession& d = Started();
    const std::string url = Url("refused.pak");
    FileScript script;
    Attempt refused;
    // The first attempt refuses to start; the second one runs normally.
    refused.refuseStart = true;
    Attempt fine;
    fine.steps = {Downloading(1)};
    fine.transfer = false;
    script.attempts = {refused, fine};
    Control::SetFileScript(url, script);
    d.DownloadPak("refused.pak", 10, 1, false);
    ASSERT_TRUE(Pass());
    // A single call: a refused start is not tried again within the same pass.
    EXPECT_EQ(1u, DownloadFlags(url).size());
    EXPECT_EQ(1, log.logger->CountContaining("Couldn't start download for " + url +
                                             ". ak_downloadFile returned: the download was refused"));
    ASSERT_TRUE(Pass());
    EXPECT_EQ(2u, DownloadFlags(url).size());
    // The second start carries flags 0, not the restart bit, and only a start that worked is
    // logged as started.
    EXPECT_EQ(1, log.logger->CountContaining("Started NetSession download for " + url + " with flags 00000000"));
}

TEST_F(NetSessionTest, RateCapsAreSharedAndReachTheClient)
{
    StreamingDownloaderNetSession& d = Started();
    const std::string a = Url("a.pak");
    const std::string b = Url("b.pak");
    const std::string c = Url("c.pak");
    for (const std::string& url : {a, b, c})
        Control::SetFileScript(url, Forever(Downloading(1)));
    // The limit is in KB/s and is shared by the downloads that start: worked, 300 * 1000 / 2 =
    // 150000 bytes per second each.
    d.SetDownloadLimit(300);
    d.DownloadPak("a.pak", 10, 1, false);
    d.DownloadPak("b.pak", 10, 1, false);
    ASSERT_TRUE(Pass());
    // Each start gets its share of the cap in bytes per second.
    for (const auto& call : Control::CallsNamed("download"))
        EXPECT_EQ(150000u, call.maxDownloadRate);

    d.SetDownloadLimit(100);
    d.SetUploadLimit(10);
    auto caps = Control::CallsNamed("setattribute");
    // Two running downloads times two caps gives four calls, download caps (attribute 3) before
    // upload caps (attribute 2). Worked: 100 KB/s over two is 50000 bytes, and 10 over two is
    // 5000.
    ASSERT_EQ(4u, caps.size());
    EXPECT_EQ(3, caps[0].attribute);
    EXPECT_EQ(50000, caps[0].value);
    EXPECT_EQ(2, caps[3].attribute);
    EXPECT_EQ(5000, caps[3].value);
    // The log states the per-download share in KB/s: 50 down for a, 5 up for b.
    EXPECT_EQ(1, log.logger->CountContaining("Set download speed to 50 KB/s for " + a));
    EXPECT_EQ(1, log.logger->CountContaining("Set upload speed to 5 KB/s for " + b));

    // A cap of 0 holds new downloads back and keeps running ones at 1000 bytes per second,
    // without stall checks.
    d.SetDownloadLimit(0);
    d.DownloadPak("c.pak", 10, 1, false);
    // Two long passes that would otherwise count as stalls for a and b.
    ASSERT_TRUE(Pass(180001));
    ASSERT_TRUE(Pass(180001));
    EXPECT_TRUE(DownloadFlags(c).empty());
    EXPECT_EQ(0, log.logger->CountContaining("stalled"));
    caps = Control::CallsNamed("setattribute");
    // The running downloads are held at 1000.
    EXPECT_EQ(1000, caps.back().value);

    d.SetDownloadLimit(-1);
    // -1 lifts the cap: the value sent is 0, and the line is logged once for each of a and b.
    EXPECT_EQ(0, Control::CallsNamed("setattribute").back().value);
    EXPECT_EQ(2, log.logger->CountContaining("Set download speed to unlimited KB/s"));
    // With the cap lifted, c starts on the next pass.
    ASSERT_TRUE(Pass());
    EXPECT_EQ(1u, DownloadFlags(c).size());
}

TEST(NetSessionCookieTest, MaxAgeComesFromTheExpiryTime)
{
    // With now at 1700000000, an expiry 600 seconds ahead gives Max-Age=600; an expiry in the
    // past, an unreadable one or none at all gives 0. Path=/ always follows the original text.
    const std::pair<const char*, const char*> cases[] = {
        {"s=1", "s=1; Path=/; Max-Age=0"},
        {"s=1; expires=1700000600", "s=1; expires=1700000600; Path=/; Max-Age=600"},
        {"s=1; expires=1600000000", "s=1; expires=1600000000; Path=/; Max-Age=0"},
        {"s=1; expires=abc", "s=1; expires=abc; Path=/; Max-Age=0"},
    };
    for (const auto& [cookie, expected] : cases)
        EXPECT_STREQ(expected, StreamingDownloaderNetSession::ClientCookie(cookie, 1700000000).c_str()) << cookie;
}

// ----------------------------------------------------------------------------------------------
// The download cache
// ----------------------------------------------------------------------------------------------

TEST(NetSessionCacheOrderTest, PlainBeforePatchThenOldestThenUrl)
{
    using Entry = StreamingDownloaderNetSession::CacheEntry;
    auto entry = [](const char* url, int64_t time, bool diff) {
        Entry e;
        e.url = url;
        e.lastWriteTime = time;
        e.diff = diff;
        return e;
    };
    // The set is ordered by EvictionOrder, so iterating it yields the eviction order.
    zel::set<Entry, StreamingDownloaderNetSession::EvictionOrder> cache;
    cache.insert_unique(entry("z_patch_1", 1, true));
    cache.insert_unique(entry("b", 5, false));
    cache.insert_unique(entry("a", 5, false));
    cache.insert_unique(entry("c", 2, false));
    cache.insert_unique(entry("y_patch_0", 9, true));
    std::vector<std::string> order;
    for (const Entry& e : cache)
        order.push_back(e.url.c_str());
    // Worked: plain entries first, by time, c (2) then a and b (both 5, so by URL); then patch
    // entries by time, z_patch_1 (1) before y_patch_0 (9).
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "z_patch_1", "y_patch_0"}), order);
}

class NetSessionCacheTest : public NetSessionTest {
protected:
    // Downloads the files through the client, dates them, and removes them with their files.
    void DownloadAndRemove(StreamingDownloaderNetSession& d, const std::vector<std::pair<std::string, int>>& files,
                           int32_t priority = 1)
    {
        std::vector<uint32_t> ids;
        for (const auto& [name, age] : files) {
            // Every served file is 1000 bytes, so cache totals move in steps of 1000.
            served.Write("v1/" + name, PatternBytes(1000));
            ids.push_back(d.DownloadPak(name.c_str(), 1000, priority, false));
        }
        // Every download must have ended before the files are dated and removed.
        ASSERT_TRUE(PassUntil([&] {
            for (uint32_t id : ids)
                if (!callbacks.Ended(id))
                    return false;
            return true;
        }));
        const auto now = std::filesystem::file_time_type::clock::now();
        for (size_t i = 0; i < files.size(); ++i) {
            // Backdated by the given hours, then removed with deletion, which hands the file to
            // the cache, or deletes a core file at once.
            std::filesystem::last_write_time(local / files[i].first, now - std::chrono::hours(files[i].second));
            d.RemoveRequest(ids[i], true);
        }
    }
    // Names of the files the client was told to delete, in call order, taken after the last slash
    // of each recorded URL.
    std::vector<std::string> Deleted()
    {
        std::vector<std::string> names;
        for (const auto& call : Control::CallsNamed("delete"))
            names.push_back(call.url.substr(call.url.rfind('/') + 1));
        return names;
    }
};

TEST_F(NetSessionCacheTest, EvictsPlainFilesFirstOldestFirstDownToTheLimit)
{
    // Worked: four 1000-byte files make 4000. old.pak (20h) goes, leaving 3000, then new.pak (1h),
    // leaving 2000, then the older patch patch_old.pak (30h), leaving 1000, which fits;
    // patch_new.pak stays.
    settings->setValue("Patcher/DownloadCacheSize", 1500);
    StreamingDownloaderNetSession& d = Started();
    DownloadAndRemove(d, {{"new.pak", 1}, {"patch_old.pak", 30}, {"old.pak", 20}, {"patch_new.pak", 2}});
    // Eviction happens on the status pass, not inside RemoveRequest.
    ASSERT_TRUE(Pass());
    EXPECT_EQ((std::vector<std::string>{"old.pak", "new.pak", "patch_old.pak"}), Deleted());
    EXPECT_FALSE(std::filesystem::exists(local / "old.pak"));
    EXPECT_TRUE(std::filesystem::exists(local / "patch_new.pak"));
    EXPECT_EQ(1, log.logger->CountContaining("Evicted file " + (local / "old.pak") + " from download cache."));

    // A core file is deleted at once, never cached.
    DownloadAndRemove(d, {{"core.pak", 1}}, 250);
    EXPECT_EQ(1, log.logger->CountContaining("Deleted PAK file " + (local / "core.pak") + " via NetSession."));
    EXPECT_FALSE(std::filesystem::exists(local / "core.pak"));

    // Stopping purges everything: the cache and what is still running.
    Control::SetFileScript(Url("running.pak"), Forever(Downloading(1)));
    d.DownloadPak("running.pak", 1000, 1, false);
    ASSERT_TRUE(Pass());
    d.Stop();
    EXPECT_EQ(1, log.logger->CountContaining("Purging download cache."));
    // Files already evicted are not deleted again; the purge adds the cached patch_new.pak and
    // then the running download.
    EXPECT_EQ(
        (std::vector<std::string>{"old.pak", "new.pak", "patch_old.pak", "core.pak", "patch_new.pak", "running.pak"}),
        Deleted());
    EXPECT_FALSE(std::filesystem::exists(local / "patch_new.pak"));
    EXPECT_EQ(1u, Control::CallsNamed("shutdown").size());
    // A second Stop adds nothing: shutdown stays at one call.
    d.Stop();
    EXPECT_EQ(1u, Control::CallsNamed("shutdown").size());
}

TEST_F(NetSessionCacheTest, FilesOfAnEarlierRunAreFoundThroughTheManifest)
{
    // Four paks in different forms; the manifest supplies each file's name and digests.
    StreamingDepotBuilder builder;
    builder.AddPak("assets/plain.pak", kFormPlain);
    builder.AddPak("assets/packed.pak", kFormZlib);
    builder.AddPak("assets/patch_1.pak", kFormLzma2);
    builder.AddPak("assets/again.pak", kFormPlain);
    for (uint32_t pak = 0; pak < 4; ++pak)
        builder.AddAsset(pak, PatternBytes(100, pak));
    std::string error;
    ASSERT_TRUE(builder.WritePaks(data / "server", error)) << error;
    ASSERT_TRUE(builder.WriteManifest(data / "assets.manifest", error)) << error;
    AssetManifest manifest;
    ASSERT_TRUE(manifest.Open(data / "assets.manifest"));
    owner.manifest = &manifest;

    // Upper-case hex of each digest byte, as used in the sha1 query.
    auto hex = [](const std::string& digest) {
        static const char kHex[] = "0123456789ABCDEF";
        std::string text;
        for (unsigned char c : digest)
            text += std::string{kHex[c >> 4], kHex[c & 15]};
        return text;
    };
    // Plain paks are addressed by the sha1 of their content; compressed ones by the form's suffix
    // and the sha1 of the compressed bytes.
    const std::string plainUrl = Url("assets/plain.pak?sha1=" + hex(builder.paks[0].sha1));
    const std::string packedUrl = Url("assets/packed.pak.zlib?sha1=" + hex(builder.paks[1].compressedSha1));
    const std::string patchUrl = Url("assets/patch_1.pak.lzma2?sha1=" + hex(builder.paks[2].compressedSha1));
    const std::string againUrl = Url("assets/again.pak?sha1=" + hex(builder.paks[3].sha1));
    const auto now = std::filesystem::file_time_type::clock::now();
    int age = 10;
    // Ages of 10, 9, 8 and 7 hours in this order make Plain.PAK the oldest; its upper-case name
    // still matches the manifest entry.
    for (const auto& [name, url] : std::vector<std::pair<std::string, std::string>>{{"Plain.PAK", plainUrl},
                                                                                    {"packed.pak.zlib", packedUrl},
                                                                                    {"patch_1.pak.lzma2", patchUrl},
                                                                                    {"again.pak", againUrl}}) {
        local.Write(name, PatternBytes(700));
        std::filesystem::last_write_time(local / name, now - std::chrono::hours(age--));
        // Registers the file as completed with the client, tying its URL to the local path.
        Control::AddCompletedFile(url, local / name);
    }
    // Not taken: partial downloads, core files, files the manifest does not know.
    for (const char* skipped : {"plain.pak.part", "x_core_1.pak", "unknown.pak", "notes.txt"})
        local.Write(skipped, "x");

    settings->setValue("Patcher/DownloadCacheSize", 1400);
    StreamingDownloaderNetSession& d = Started();
    // Four files of 700 bytes over a limit of 1400: the two oldest plain ones go at once, the
    // rest when the downloader stops.
    auto name = [](const std::string& url) { return url.substr(url.rfind('/') + 1); };
    // Worked: four 700-byte files make 2800 against 1400. The two oldest plain files, Plain.PAK
    // (10h) and packed.pak.zlib (9h), go first; patch_1 is a patch file and is kept for last.
    EXPECT_EQ((std::vector<std::string>{name(plainUrl), name(packedUrl)}), Deleted());
    EXPECT_FALSE(std::filesystem::exists(local / "Plain.PAK"));
    d.Stop();
    // Stop deletes the rest, the plain again.pak before the patch file.
    EXPECT_EQ((std::vector<std::string>{name(plainUrl), name(packedUrl), name(againUrl), name(patchUrl)}), Deleted());
    for (const char* skipped : {"plain.pak.part", "x_core_1.pak", "unknown.pak", "notes.txt"})
        EXPECT_TRUE(std::filesystem::exists(local / skipped)) << skipped;
}

TEST_F(NetSessionCacheTest, RedownloadTakesTheFileOutOfTheCache)
{
    // Large enough that r.pak stays cached after removal.
    settings->setValue("Patcher/DownloadCacheSize", 100000);
    StreamingDownloaderNetSession& d = Started();
    DownloadAndRemove(d, {{"r.pak", 1}});
    // Paused so the new request does not start before it is unqueued and removed.
    d.Pause();
    // Asking for the file again with the final true takes it out of the cache.
    const uint32_t again = d.DownloadPak("r.pak", 1000, 1, true);
    EXPECT_EQ(1, log.logger->CountContaining("Removed r.pak from download cache since it's going to be redownloaded."));
    d.Unqueue(again);
    d.RemoveRequest(again, false);
    d.Stop();
    EXPECT_TRUE(Deleted().empty());  // not in the cache any more: the purge leaves it alone
}

// ----------------------------------------------------------------------------------------------
// Statistics
// ----------------------------------------------------------------------------------------------

TEST_F(NetSessionTest, StatisticsOfTheClientAndItsFiles)
{
    // Client version 7 and a share value of 1500, reported below as "1.500" (1500 / 1000).
    Control::SetClientAttributes(7, 1500, 1700001000);
    StreamingDownloaderNetSession& d = Started();
    PatchResultInfo::ValueMap values;
    d.GetStatistics(values);
    // Nothing is reported before any file has been seen.
    EXPECT_TRUE(values.empty());

    FileState peers = Downloading(1000);
    // Worked: 1300 bytes received in total against 1000 unique ones, so 300 show as failed
    // verification bytes.
    peers.totalBytes = 1300;
    peers.peerBytes = 800;
    peers.peerRatio = 0.5f;
    Control::SetFileScript(Url("s.pak"), Forever(peers));
    d.DownloadPak("s.pak", 5000, 1, false);
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    d.GetStatistics(values);
    EXPECT_STREQ("7", values["netsessionversion"].c_str());
    EXPECT_STREQ("1.500", values["sharerate"].c_str());
    EXPECT_STREQ("1", values["uploadspaused"].c_str());
    EXPECT_STREQ("300", values["failedverificationbytes"].c_str());
    EXPECT_STREQ("800", values["peerreceivedbytes"].c_str());
    EXPECT_STREQ("1300", values["totalreceivedbytes"].c_str());
    EXPECT_STREQ("0.500", values["uploadratio"].c_str());
    // No download has failed, so the key is absent rather than zero.
    EXPECT_FALSE(values.contains("faileddownloadcount"));
    d.Stop();
    values.clear();
    // After Stop the statistics are empty again.
    d.GetStatistics(values);
    EXPECT_TRUE(values.empty());
}

}  // namespace
}  // namespace ZEL::test
