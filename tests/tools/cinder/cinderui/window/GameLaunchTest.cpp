// The game's launch from the window against the stand-in game client, a real process: the
// command line it receives, the block and event it inherits (and nothing else), the sign-in's
// expiry, failed starts, the watch over the running client for classic and streaming depots;
// and what the window does with a run's result (scripted runners), the game's start after a
// patch-and-play run among it.
#include "cinder/cinderui/window/VeskPatchUI.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <QDir>
#include <QSysInfo>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "WindowTestSupport.h"
#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/PatchingDirector.h"
#include "os/UserFolders.h"
#include "os/WindowMessage.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TestServer.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// Every poll for the client process, its record or a run's end gives up after 30 seconds.
constexpr int kWaitMs = 30000;

// Each field goes into the depot document that MakeWindow writes. The defaults are a classic
// depot, game authentication 0 and launch mode 1.
struct DepotOptions {
    std::string patchType = "classic";
    int gameAuthentication = 0;
    std::string executable = ZEL_STAND_IN_CLIENT;
    std::string arguments;
    std::string selectionServers = "depot-a:1;depot-b:2";
    int launchMode = 1;
};

class GameLaunchTest : public testing::Test {
protected:
    GameLaunchTest()
    {
        // The runtime folder must be private to its owner under the XDG base directory rules, so
        // only owner permissions are set. The data home is placed under the fixture folder so the
        // desktop entry written at sign-in can be read back from data/applications.
        const std::filesystem::path runtime = m_environment.Folder().Path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        m_variables.Set("XDG_RUNTIME_DIR", runtime.string());
        m_variables.Set("XDG_DATA_HOME", (m_environment.Folder().Path() / "data").string());
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            // The first start's region question (a window of this fixture has no region yet) is
            // answered and not counted: these tests look at the launch's boxes.
            if (box.text == QStringLiteral("RegionSelectDialog"))
                return QMessageBox::Ok;
            // The entry is recorded as title|text, which is the form every expected box list in
            // this file uses. m_answer is returned so a test can answer a question, such as Yes to
            // the cancel question.
            m_boxes.push_back(box.title + "|" + box.text);
            return m_answer;
        });
        // From here on, each run the window starts comes from m_runners, so the tests script it.
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return m_runners.Create(director); });
    }
    ~GameLaunchTest() override
    {
        // Both hooks are global, so they are reset here; otherwise a later test would see this
        // fixture's script and factory.
        SetMessageBoxScript({});
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
    }

    std::string RecordPath() const { return (m_environment.Folder().Path() / "client.json").string(); }
    std::string ClientArguments(const std::string& more) const
    {
        // These six words are always arguments 0 to 5 of the launched client. That is why a
        // template starting with -k puts the credentials at index 7.
        return "--mode launched --record-file " + RecordPath() + " --run-ms 20000 " + more;
    }

    std::unique_ptr<VeskPatchUI> MakeWindow(const DepotOptions& options)
    {
        // The document describes one depot named Game, whose LocalDir is the game folder under the
        // fixture folder. Later tests expect that folder in the desktop entry and in the elevation
        // message.
        const std::string document =
            "<Config><Depots><Game Name=\"Game\">"
            "<PatchServerName>Local</PatchServerName><EnvironmentName>Test</EnvironmentName>"
            "<AuthAPI>morva</AuthAPI><PatchType>" +
            options.patchType + "</PatchType><GameAuthentication>" + std::to_string(options.gameAuthentication) +
            "</GameAuthentication><Executable>" + options.executable +
            "</Executable>"
            "<Arguments>" +
            options.arguments +
            "</Arguments>"
            "<SelectionServers>" +
            options.selectionServers +
            "</SelectionServers>"
            "<LaunchMode>" +
            std::to_string(options.launchMode) +
            "</LaunchMode>"
            "<LocalDir>" +
            m_environment.Folder().Path().string() +
            "/game</LocalDir>"
            "</Game></Depots></Config>";
        auto window = std::make_unique<VeskPatchUI>();
        // Settings are applied before the document is parsed, and the depot is requested before
        // Start. The test expects Start to succeed before the window is shown.
        window->ApplySettings();
        window->ParsePatchConfig(document.c_str());
        window->SetRequestedDepot("Game");
        EXPECT_TRUE(window->Start());
        window->show();
        return window;
    }

    // The client's record once `ready` holds for it.
    Json::Value WaitForRecord(const std::function<bool(const Json::Value&)>& ready)
    {
        Json::Value record;
        // The client may still be writing its file. A missing file or text that does not parse yet
        // counts as not ready, and the poll tries again.
        const bool seen = QTest::qWaitFor(
            [&] {
                std::ifstream in(RecordPath());
                if (!in)
                    return false;
                std::stringstream text;
                text << in.rdbuf();
                Json::Value parsed;
                if (!Json::Reader().parse(text.str(), parsed))
                    return false;
                // The last parsed record is kept even if ready never holds, so a timed-out test
                // still reports what the client wrote.
                record = parsed;
                return ready(record);
            },
            kWaitMs);
        EXPECT_TRUE(seen) << "no record of the client";
        return record;
    }
    // Tests wait for this because the client writes its arguments and descriptors before the event
    // is set, so by then the record is complete.
    static bool EventSet(const Json::Value& record) { return record["event"].asString() == "set"; }

    static std::vector<std::string> Arguments(const Json::Value& record)
    {
        std::vector<std::string> arguments;
        for (const Json::Value& argument : record["arguments"])
            arguments.push_back(argument.asString());
        return arguments;
    }

    // A run of the given type that holds until the test lets it end.
    void InstallRun(VeskPatchUI& window, int type)
    {
        // The queued script holds the run until Resume. The runner is created without a director
        // and installed as the window's task of the given type.
        m_runners.Add({test::script::WaitFor(test::RunnerCommand::Resume)});
        window.SetRunningTask(type, m_runners.Create(nullptr));
    }
    // Delivers the result as the runner does (queued) and lets the run end.
    void Finish(VeskPatchUI& window, int code, int errorCode = 0, const char* errorMessage = "")
    {
        PatchResultInfo result(code);
        result.errorCode = errorCode;
        result.errorMessage = errorMessage;
        // The result reaches the window before the run ends, as with a real runner. processEvents
        // delivers the queued reactions, and only then is the run resumed and awaited.
        window.OnPatchFinished(result);
        QCoreApplication::processEvents();
        AsPatchRunner(window.RunningTask())->Resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.IsTaskRunning(); }, kWaitMs));
    }

    test::WindowEnvironment m_environment;
    test::ScopedEnvironment m_variables;
    test::ScriptedRunnerFactory m_runners;
    // Box entries are recorded as title|text. The region question is left out by the message-box
    // script.
    std::vector<QString> m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

TEST_F(GameLaunchTest, WithoutSignInTheClientGetsEveryPlaceholderTheBlockAndTheEventOnly)
{
    DepotOptions options;
    options.arguments = ClientArguments(
        "-k {credentials} -h {channel} {ep} {language} {authdllpath} {authareaid} {selectionservers} {credentials} "
        "x{ep}");
    auto window = MakeWindow(options);
    AuthSchemeFromName("noauth");  // as a sign-in would have chosen it
    // Realm 5 and character 77 are both nonzero, so they are appended as the last two arguments
    // and then cleared on the window.
    window->SetAutoLaunch(true);
    window->SetAutoLaunchRealm(5);
    window->SetAutoLaunchCharacter(77);
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(m_boxes.empty());

    const std::vector<std::string> arguments = Arguments(record);
    ASSERT_EQ(19u, arguments.size());
    // The credentials are taken from the record because their numbers are chosen at launch. The 17
    // characters are eight hex digits, a colon and eight hex digits.
    const std::string credentials = arguments[7];
    ASSERT_EQ(17u, credentials.size());
    // Without a sign-in the channel is empty and {ep} gives 0. The authentication library path is
    // the current folder plus /dlls/noauth, following the chosen scheme. The second {credentials}
    // and x{ep} stay literal, as in the command-line rules.
    const std::vector<std::string> expected = {"--mode",
                                               "launched",
                                               "--record-file",
                                               RecordPath(),
                                               "--run-ms",
                                               "20000",
                                               "-k",
                                               credentials,
                                               "-h",
                                               "",
                                               "0",
                                               "English",
                                               QDir::currentPath().toStdString() + "/dlls/noauth",
                                               "0",
                                               "depot-a:1;depot-b:2",
                                               "{credentials}",
                                               "x{ep}",
                                               "--realm=5",
                                               "--character=77"};
    EXPECT_EQ(expected, arguments);
    EXPECT_EQ(0, window->AutoLaunchRealm());
    EXPECT_EQ(0u, window->AutoLaunchCharacter());

    // The client runs in its own folder with the block and the event at the numbers it was
    // given, and no other descriptor of the launcher.
    EXPECT_EQ(std::filesystem::path(ZEL_STAND_IN_CLIENT).parent_path().string(), record["folder"].asString());
    // The first half of the credentials names the block's descriptor and the second half the
    // event's, both in hexadecimal.
    const int block = std::stoi(credentials.substr(0, 8), nullptr, 16);
    const int event = std::stoi(credentials.substr(9), nullptr, 16);
    // Descriptors 0 to 2 are the standard streams and are skipped. Any other descriptor must be
    // the block, as a memfd, or the event, as a pipe.
    for (const std::string& name : record["descriptors"].getMemberNames()) {
        const int fd = std::stoi(name);
        const std::string target = record["descriptors"][name].asString();
        if (fd <= 2)
            continue;
        EXPECT_TRUE((fd == block && target.find("memfd:") != std::string::npos) ||
                    (fd == event && target.find("pipe:") != std::string::npos))
            << fd << " " << target;
    }
    // The block is 131072 bytes. Without a sign-in it holds two records: VESK with user@host, and
    // CRED with no text.
    EXPECT_EQ(131072u, record["block"]["size"].asUInt64());
    EXPECT_EQ("", record["block"]["error"].asString());
    const Json::Value& records = record["block"]["records"];
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("VESK", records[0]["tag"].asString());
    EXPECT_EQ(os::GetInvokingUser().name + "@" + QSysInfo::machineHostName().toStdString(),
              records[0]["text"].asString());
    EXPECT_EQ("CRED", records[1]["tag"].asString());
    EXPECT_EQ("", records[1]["text"].asString());
    EXPECT_EQ(std::string(64, '0'), records[1]["key"].asString());
}

TEST_F(GameLaunchTest, ASignedInLaunchCarriesTheTokenTheStoreAndTheSchemeAndRegistersTheGame)
{
    DepotOptions options;
    options.gameAuthentication = 2;
    options.arguments = ClientArguments("-k {credentials} {selectionservers} -h {channel}");
    auto window = MakeWindow(options);
    AuthSchemeFromName("morva");  // as the sign-in chooses it
    window->Form()->username->setText("Player@Example.com");
    window->Form()->password->setText("secret");
    window->OnSignedIn();
    // Handling the sign-in empties the password field.
    EXPECT_TRUE(window->Form()->password->text().isEmpty());
    GameAuthResult::ResponseData signIn;
    signIn.authToken = "token-123";
    signIn.selectionServers = "sign-in:7";
    // An expiry an hour ahead is well beyond the 900-second minimum checked in SignInExpiry.
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    window->SetSignIn(signIn);
    window->SetChannelForTest(4242, 0x1f);
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(m_boxes.empty());
    const std::vector<std::string> arguments = Arguments(record);
    // The 6 prefix words, -k, the credentials, the selection servers, -h and the channel make 11;
    // the scheme's --authapi=morva is the 12th. No realm or character was set, so none is
    // appended.
    ASSERT_EQ(12u, arguments.size());
    // The sign-in's selection servers take the place of the depot's.
    EXPECT_EQ("sign-in:7", arguments[8]);
    // The channel is formatted as in Channel: 4242 in decimal, then 0x1f padded to 0000001f.
    EXPECT_EQ("4242:0000001f", arguments[10]);
    EXPECT_EQ("--authapi=morva", arguments[11]);
    const Json::Value& records = record["block"]["records"];
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("token-123", records[0]["text"].asString());
    // The second record carries the user name exactly as typed, with its capitals.
    EXPECT_EQ("Player@Example.com", records[1]["text"].asString());
    unsigned char key[32];
    // The CRED record's key is the store's 32-byte key in hexadecimal.
    ASSERT_EQ(32, window->Credentials()->CopyKey(key, sizeof(key)));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key), 32).toHex().toStdString(), records[1]["key"].asString());

    // The desktop entry is written under XDG_DATA_HOME. It must mark the game category and run in
    // the depot's game folder.
    std::ifstream entry(m_environment.Folder().Path() / "data/applications/morva-vesk.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Categories=Game;")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("Path=" + (m_environment.Folder().Path() / "game").string()))
        << text.str();
}

TEST_F(GameLaunchTest, TheBlockCarriesTheKeptSocialSignInsInNetworkOrder)
{
    // The networks cannot be reached, so the check of the kept sign-ins leaves them all signed in.
    struct RestoredServices {
        // The saved services are put back when the scope ends, even if an ASSERT returns early.
        ~RestoredServices() { LauncherServices::SetCurrent(saved); }
        const LauncherServices saved = LauncherServices::Current();
    } restored;
    LauncherServices services = restored.saved;
    // Each social network's address points at a closed local port.
    const std::string nowhere = "https://localhost:" + std::to_string(test::TestServer::ClosedPort());
    for (const char* key : {LauncherServices::kFacebookGraphUrl, LauncherServices::kTwitterApiUrl,
                            LauncherServices::kGoogleApiUrl, LauncherServices::kTumblrApiUrl})
        services.SetValue(key, nowhere);
    LauncherServices::SetCurrent(services);

    DepotOptions options;
    options.gameAuthentication = 2;
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    AuthSchemeFromName("morva");
    // Kept on earlier runs, in another order than the networks'.
    CredentialStore* store = window->Credentials();
    // The store is opened with the same name and password used for the sign-in below, so those
    // kept entries are the ones loaded.
    ASSERT_TRUE(store->Open("player", "secret"));
    store->Set("YouTube", "OAuth&yatoken&rttoken&vesktuber");
    // The literal is split after \xA9 because a following e would otherwise be read as part of the
    // same hexadecimal escape.
    store->Set("Facebook", QString::fromUtf8("fbtoken&Ren\xC3\xA9"
                                             "e Player"));
    store->Set("Tumblr", "tbtoken&tbsecret&vesk-blog");
    store->Set("Twitter", "twtoken&twsecret&vesk_player");

    window->Form()->username->setText("player");
    window->Form()->password->setText("secret");
    window->OnSignedIn();
    EXPECT_EQ(4u, window->Form()->socialMediaWidget->GetSocialTokens().size());
    // Play is not pressed until each kept token's check has ended and no task is running, so the
    // block is built from settled sign-ins.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->Form()->socialMediaWidget->PendingTokenTests() == 0 && !window->IsTaskRunning(); },
        kWaitMs));
    GameAuthResult::ResponseData signIn;
    signIn.authToken = "token-123";
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    window->SetSignIn(signIn);
    window->Play();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(m_boxes.empty());

    // Each record's payload is the network's record text in UTF-8 and a zero byte.
    struct Expected {
        // The text field holds UTF-8 bytes; the é in the Facebook name is the two bytes C3 A9.
        const char* tag;
        std::string text;
    };
    // The order is VESK and CRED first, then Twitter, Tumblr, Facebook and YouTube. The store was
    // filled in a different order.
    const Expected expected[] = {
        {"VESK", "token-123"},
        {"CRED", "player"},
        {"TWTR", "twtoken&twsecret&vesk_player"},
        {"TMBL", "tbtoken&tbsecret&vesk-blog"},
        {"FCBK",
         "fbtoken&Ren\xC3\xA9"
         "e Player"},
        {"YTUB", "OAuth&yatoken&rttoken&vesktuber"},
    };
    const Json::Value& records = record["block"]["records"];
    EXPECT_EQ("", record["block"]["error"].asString());
    ASSERT_EQ(std::size(expected), records.size());
    for (Json::ArrayIndex i = 0; i < records.size(); ++i) {
        EXPECT_EQ(expected[i].tag, records[i]["tag"].asString()) << i;
        EXPECT_EQ(expected[i].text, records[i]["text"].asString()) << i;
        // Only the social records, from index 2 on, are checked in hexadecimal. There the payload
        // must be the text's bytes followed by one zero byte.
        if (i >= 2) {
            EXPECT_EQ(QByteArray::fromStdString(expected[i].text + '\0').toHex().toStdString(),
                      records[i]["hex"].asString())
                << i;
        }
    }
}

TEST(SignInExpiry, ASignInMustLastNineHundredSecondsAfterTheServersNow)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // An expiry 899 seconds after now counts as expired, while 900 and 901 do not. A null
    // QDateTime always counts as expired.
    EXPECT_TRUE(VeskPatchUI::IsSignInExpired(now.addSecs(899), now));
    EXPECT_FALSE(VeskPatchUI::IsSignInExpired(now.addSecs(900), now));
    EXPECT_FALSE(VeskPatchUI::IsSignInExpired(now.addSecs(901), now));
    EXPECT_TRUE(VeskPatchUI::IsSignInExpired(QDateTime(), now));
}

TEST_F(GameLaunchTest, AnExpiredSignInIsForgottenAndStartsNothing)
{
    DepotOptions options;
    options.gameAuthentication = 2;
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    GameAuthResult::ResponseData signIn;
    signIn.authToken = "token-123";
    // The sign-in lasts 899 seconds from now, one second short of the minimum, so LaunchGame
    // refuses before starting anything.
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(899);
    window->SetSignIn(signIn);
    window->LaunchGame();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Authentication expired|Your login session has expired. Please log-in again to continue. (Error #2019)",
              m_boxes[0]);
    // The expired sign-in's token is dropped. The window returns to screen 0, and no client writes
    // a record.
    EXPECT_TRUE(window->SignIn().authToken.empty());
    EXPECT_EQ(0, window->Form()->screens->currentIndex());
    EXPECT_FALSE(window->IsClientRunning());
    EXPECT_FALSE(std::filesystem::exists(RecordPath()));
}

TEST_F(GameLaunchTest, AClientThatCannotStartIsReportedByLaunchPath)
{
    struct Row {
        int gameAuthentication;
        const char* box;
    };
    // The error number depends on the launch path: game authentication 0 reports 1019 and 2
    // reports 1020.
    const Row rows[] = {
        {0, "Launch Failed|VESK has failed to launch. (Error #1019)"},
        {2, "Launch Failed|VESK has failed to launch. (Error #1020)"},
    };
    for (const Row& row : rows) {
        m_boxes.clear();
        DepotOptions options;
        options.gameAuthentication = row.gameAuthentication;
        // No file exists at this path, so the process cannot start.
        options.executable = (m_environment.Folder().Path() / "missing/client").string();
        options.arguments = "-k {credentials}";
        auto window = MakeWindow(options);
        GameAuthResult::ResponseData signIn;
        // The sign-in is valid for an hour so the expiry check does not stop the launch first.
        signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
        window->SetSignIn(signIn);
        window->LaunchGame();
        EXPECT_EQ(std::vector<QString>{row.box}, m_boxes);
        EXPECT_FALSE(window->IsClientRunning());
        EXPECT_FALSE(window->IsWatchingClient());
    }
}

TEST_F(GameLaunchTest, SimpleModeClosesTheWindowOnceTheClientSignalsAndIgnoresASecondPlay)
{
    DepotOptions options;
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    // In simple mode the window hides itself once the client sets its event.
    window->SetSimpleMode(true);
    window->LaunchGame();
    ASSERT_TRUE(window->IsWatchingClient());
    // Pressed again while the first client is watched: nothing starts.
    window->LaunchGame();
    // The second LaunchGame adds no box and starts no second client. The one record seen is the
    // first client's.
    WaitForRecord(EventSet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
    EXPECT_TRUE(m_boxes.empty());
}

// A classic depot's client that ends is forgotten: its handle and the watch go, so that
// later results are announced again.
TEST_F(GameLaunchTest, AClassicClientThatEndsIsForgotten)
{
    DepotOptions options;
    // There is no --record-file here, and --run-ms is 200, so the client ends on its own well
    // within the wait.
    options.arguments = "--mode launched --run-ms 200 --no-window -k {credentials}";
    auto window = MakeWindow(options);
    window->LaunchGame();
    EXPECT_TRUE(window->IsClientRunning());
    // Once the client ends, both its handle and the watch are dropped. In normal mode the window
    // stays visible throughout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning() && !window->IsWatchingClient(); }, kWaitMs));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(GameLaunchTest, AStreamingDepotMinimisesTheWindowWhileTheClientRunsAndRestoresItAfter)
{
    DepotOptions options;
    options.patchType = "httpstreaming";
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    // The installed run stands for the streaming run that serves the game, and the launch sends
    // its throttle command.
    InstallRun(*window, VeskPatchUI::TaskPatch);  // the streaming run that serves the game
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->IsClientRunning());
    // Throttle is the only command the run receives while the client starts.
    EXPECT_EQ(std::vector<test::RunnerCommand>{test::RunnerCommand::Throttle}, m_runners.Last()->Commands());
    // The signal alone ends nothing for a streaming depot; the client's end does.
    int64_t answer = 0;
    // The message goes to the window the client reports in its record. For a streaming depot the
    // window only reacts once the client process has ended.
    ASSERT_EQ(0, os::SendWindowMessage(record["window"].asUInt64(), 0x10, 0, 0, 10.0, answer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning(); }, kWaitMs));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->IsWatchingClient());
    EXPECT_TRUE(window->isVisible());
    // After the client ends the window is restored and not watching. The run gets Unthrottle after
    // its earlier Throttle.
    EXPECT_EQ((std::vector<test::RunnerCommand>{test::RunnerCommand::Throttle, test::RunnerCommand::Unthrottle}),
              m_runners.Last()->Commands());
    // The installed run is still active after the game ends, so it is resumed here to let the test
    // finish.
    AsPatchRunner(window->RunningTask())->Resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kWaitMs));
}

// From phase 11 on a streaming run lets the game start while it goes on: with "-autolaunch" the
// window's own Play starts it then; without, the phase starts nothing.
TEST_F(GameLaunchTest, PhaseElevenStartsTheGameOfAnAutoLaunchWhileTheRunGoesOn)
{
    // The software check before a game start passes on any machine.
    const LauncherServices saved = LauncherServices::Current();
    // The services are changed for the whole loop and put back after it.
    LauncherServices services = saved;
    services.SetValue(LauncherServices::kGraphicsLibraries, "libc.so.6");
    LauncherServices::SetCurrent(services);
    // Each pass starts with no record and no boxes and makes its own window, so the two cases
    // cannot see each other's client.
    for (bool autoLaunch : {false, true}) {
        std::filesystem::remove(RecordPath());
        m_boxes.clear();
        DepotOptions options;
        options.patchType = "httpstreaming";
        options.arguments = ClientArguments("-k {credentials}");
        auto window = MakeWindow(options);
        window->SetAutoLaunch(autoLaunch);
        // The script reports phase 10 and then 11, and then holds the run until Resume.
        m_runners.Add(
            {test::script::Phase(10), test::script::Phase(11), test::script::WaitFor(test::RunnerCommand::Resume)});
        window->StartPatch(VeskPatchUI::TaskPatch, false, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Phase() == VeskPatchUI::kPhaseGameMayStart; }, kWaitMs));
        // Reaching the phase queues the launch, so events are processed before the checks.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_boxes.empty()) << autoLaunch;
        EXPECT_EQ(autoLaunch, window->IsClientRunning());
        if (autoLaunch) {
            const Json::Value record = WaitForRecord(EventSet);
            // The run serves the game: it goes on, throttled while the game plays.
            EXPECT_TRUE(window->IsTaskRunning());
            // The auto-launched game throttles the still-running run once. Ending the client
            // through its window lets the pass end.
            EXPECT_EQ(std::vector<test::RunnerCommand>{test::RunnerCommand::Throttle}, m_runners.Last()->Commands());
            int64_t answer = 0;
            ASSERT_EQ(0, os::SendWindowMessage(record["window"].asUInt64(), 0x10, 0, 0, 10.0, answer));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning(); }, kWaitMs));
        } else {
            // Without auto-launch the run is never throttled and no client writes a record.
            EXPECT_TRUE(m_runners.Last()->Commands().empty());
            EXPECT_FALSE(std::filesystem::exists(RecordPath()));
        }
        AsPatchRunner(window->RunningTask())->Resume();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kWaitMs));
    }
    LauncherServices::SetCurrent(saved);
}

TEST(PatchResults, EachCodeHasItsMessageNumberAndKind)
{
    using Action = VeskPatchUI::ResultAction;
    // Each row gives the action that ActionForResult returns for a result code and an error code.
    struct Row {
        int code;
        int errorCode;
        Action::Kind kind;
        int number;
        const char* title;
        const char* text;
    };
    // Failures without their own entry fall back to 1001, and their text keeps %1 for the last
    // message. Worker and network-session failures take the given error code as their number, 42
    // and 7. Disk space, cancellation and a declined elevation are only reported. No base version
    // asks for a full redownload. The codes 0, 12 and 99 ask for nothing.
    const Row rows[] = {
        {PatchingDirector::kResultPatched, 0, Action::kNotice, PatchingDirector::kResultPatched, "Patch Complete",
         "Patch Successful."},
        {PatchingDirector::kResultCurrent, 0, Action::kNotice, PatchingDirector::kResultCurrent, "No Patch Needed",
         "Already up to date."},
        {PatchingDirector::kResultFailed, 0, Action::kError, 1001, "Patch Failed",
         "Patching has failed. (Error #1001)\nLast Message: %1"},
        {PatchingDirector::kResultDiskSpace, 0, Action::kReportOnly, PatchingDirector::kResultDiskSpace, "", ""},
        {PatchingDirector::kResultNoBaseVersion, 0, Action::kFullRedownload, PatchingDirector::kResultNoBaseVersion, "",
         ""},
        {PatchingDirector::kResultVersions, 0, Action::kError, 1002, "Patch Failed",
         "Cannot download the update list at this time. Please try again in a few minutes. (Error #1002)"},
        {PatchingDirector::kResultCancelled, 0, Action::kReportOnly, PatchingDirector::kResultCancelled, "", ""},
        {PatchingDirector::kResultRecovery, 0, Action::kError, 1012, "Recovery Failed",
         "Cannot recover at this time. Please try again in a few minutes. (Error #1012)"},
        {PatchingDirector::kResultForbidden, 0, Action::kError, 1035, "Patch Failed",
         "The server rejected a download. There may be a problem with your computer's clock. (Error #1035)"},
        // The engine's 125 has no entry: it is a failure all the same.
        {PatchingDirector::kResultDecompress, 0, Action::kError, 1001, "Patch Failed",
         "Patching has failed. (Error #1001)\nLast Message: %1"},
        {kResultStartRefused, 0, Action::kError, 1023, "Patch Failed",
         "You don't have the necessary permissions to patch. Please restart the patcher with administrator "
         "privileges. (Error #1023)"},
        {kResultElevationDeclined, 0, Action::kReportOnly, kResultElevationDeclined, "", ""},
        {kResultStoreLocked, 0, Action::kError, 1038, "Patch Failed",
         "Data files are locked by another application. Please close all running instances of the game before "
         "patching. (Error #1038)"},
        {kResultWorkerFailed, 42, Action::kError, 42, "Patch Failed", "Patching has failed. (Error #42)"},
        {kResultNetSessionFailed, 7, Action::kError, 7, "Patch Failed",
         "Peer-to-peer patching has failed. If you get this error consistently try disabling peer-to-peer downloads "
         "on the Settings screen. (Error #7)"},
        {0, 0, Action::kNothing, 0, "", ""},
        {12, 0, Action::kNothing, 0, "", ""},
        {99, 0, Action::kNothing, 0, "", ""},
    };
    for (const Row& row : rows) {
        const Action action = VeskPatchUI::ActionForResult(row.code, row.errorCode);
        EXPECT_EQ(row.kind, action.kind) << row.code;
        EXPECT_EQ(row.number, action.number) << row.code;
        EXPECT_EQ(row.title, action.title.toStdString()) << row.code;
        EXPECT_EQ(row.text, action.text.toStdString()) << row.code;
    }
}

TEST(PatchResults, AnInstalledVersionNewerThanTheTargetIsToldApart)
{
    // Versions are split at dashes. Field 0 is ignored, fields 1 and 2 are compared as numbers and
    // field 3 as text. Both sides need more than three fields. For example, x--5-b against x-0-5-a
    // reads the empty field as 0, which is equal, then 5 equals 5, and b after a gives true.
    const std::tuple<const char*, const char*, bool> rows[] = {
        {"x-2-5-b", "x-2-5-a", true},                                      // field 3 as text
        {"x-2-5-a", "x-2-5-b", false},     {"x-2-5-b", "x-2-6-a", false},  // field 2 decides first
        {"x-3-0-a", "x-2-9-z", true},                                      // field 1 before everything
        {"x-10-0-a", "x-9-0-a", true},                                     // as numbers, not text
        {"y-2-5-a", "x-2-5-a", false},                                     // field 0 is not compared
        {"x-2-5-a-9", "x-2-5-a-1", false}, {"2-5-b", "2-5-a", false},      // three fields or fewer: no question
        {"x-2-5-b", "2-5-a", false},       {"x--5-b", "x-0-5-a", true},    // an empty field counts as 0
    };
    for (const auto& [installed, target, newer] : rows)
        EXPECT_EQ(newer, VeskPatchUI::InstalledVersionIsNewer(installed, target)) << installed << " " << target;
}

TEST_F(GameLaunchTest, AResultIsAnnouncedOnceTheRunEndsAndACancelledFailureOnlyReported)
{
    struct Row {
        const char* name;
        int code;
        bool cancel;
        std::vector<QString> boxes;
        // Rows that give fewer initialisers use error code 0 and an empty message.
        int errorCode = 0;
        const char* errorMessage = "";
    };
    // The elevation message names the depot's game folder, so its expected text is built from the
    // fixture folder.
    const QString game = QString::fromStdString(m_environment.Folder().Path().string() + "/game");
    const Row rows[] = {
        {"patched", PatchingDirector::kResultPatched, false, {"Patch Complete|Patch Successful."}},
        {"no elevation helper",
         kResultStartFailed,
         false,
         {"Patch Failed|The game folder " + game +
          " cannot be written with your account, and /usr/bin/pkexec, the "
          "program that patches it with administrator rights, is not installed. Install /usr/bin/pkexec or make the "
          "folder writable for your account, then try again. (Error #1024)"},
         PatchRunnerInterface::kStartErrorHelperMissing,
         "/usr/bin/pkexec"},
        {"worker not started",
         kResultStartFailed,
         false,
         {"Patch Failed|Could not start patching process. (Error #1024)\nLast Message: "}},
        {"patched though cancelled", PatchingDirector::kResultPatched, true, {"Patch Complete|Patch Successful."}},
        {"already current though cancelled",
         PatchingDirector::kResultCurrent,
         true,
         {"No Patch Needed|Already up to date."}},
        {"failed after a cancel", PatchingDirector::kResultDownload, true, {}},
        {"failed", PatchingDirector::kResultDownload, false, {"Patch Failed|Downloading failed. (Error #1003)"}},
        {"no entry",
         PatchingDirector::kResultDecompress,
         false,
         {"Patch Failed|Patching has failed. (Error #1001)\nLast Message: "}},
        {"below 100", 12, false, {}},
    };
    DepotOptions options;
    options.arguments = ClientArguments("-k {credentials}");
    // The window takes ownership through the unique_ptr, and the test keeps the raw pointer to
    // read its marks.
    auto* taskbar = new test::RecordingTaskbar;
    VeskPatchUI::SetTaskbarFactory([taskbar] { return std::unique_ptr<TaskbarProgress>(taskbar); });
    auto window = MakeWindow(options);
    // The factory is cleared at once so that no later window gets a second owning pointer to the
    // same object.
    VeskPatchUI::SetTaskbarFactory(nullptr);
    ASSERT_EQ(taskbar, window->Taskbar());
    for (const Row& row : rows) {
        // All rows share one window, and each row installs a fresh held run.
        InstallRun(*window, VeskPatchUI::TaskPatch);
        taskbar->urgent.clear();
        // The cancel question is answered Yes, then the answer goes back to Ok for the
        // announcement.
        if (row.cancel) {
            m_answer = QMessageBox::Yes;
            window->Cancel();
            m_answer = QMessageBox::Ok;
        }
        // Boxes are cleared after the cancel, so the question asked by Cancel is not in the list.
        m_boxes.clear();
        Finish(*window, row.code, row.errorCode, row.errorMessage);
        // The cancel question itself is no announcement.
        EXPECT_EQ(row.boxes, m_boxes) << row.name;
        // The last result code is recorded even when no box is shown: after a cancel, and for code
        // 12.
        EXPECT_EQ(row.code, window->LastResultCode()) << row.name;
        // A failure asks for attention while its box is up; the end of the run takes the mark
        // off again, so the entry does not stay marked once the player has read the box.
        ASSERT_FALSE(taskbar->urgent.empty()) << row.name;
        // Whatever happened while the box was up, the last urgency mark is off and the last
        // progress is -1 once the run has ended.
        EXPECT_FALSE(taskbar->urgent.back()) << row.name;
        EXPECT_EQ(-1, taskbar->progress.back()) << row.name;
    }
    // After the last row no update is flagged as needed, and these classic patch runs never
    // started the client.
    EXPECT_FALSE(window->UpdateNeeded());
    EXPECT_FALSE(std::filesystem::exists(RecordPath()));
}

TEST_F(GameLaunchTest, APatchAndPlayRunThatLeftTheGameCurrentStartsItWithoutAWord)
{
    struct Row {
        const char* name;
        int launchMode;
        int code;
        bool autoLaunch;
        bool cancel;
        bool starts;
        std::vector<QString> boxes;
    };
    // The game starts silently when the run leaves it current under launch mode 1: either nothing
    // to do, or patched with an auto-launch. Patched without auto-launch is announced instead. A
    // cancel leaves only the cancel question in the box list. Launch mode 0 only announces.
    const Row rows[] = {
        {"nothing to do", 1, PatchingDirector::kResultCurrent, false, false, true, {}},
        {"patched, asked from outside", 1, PatchingDirector::kResultPatched, true, false, true, {}},
        {"patched", 1, PatchingDirector::kResultPatched, false, false, false, {"Patch Complete|Patch Successful."}},
        {"cancelled meanwhile",
         1,
         PatchingDirector::kResultCurrent,
         false,
         true,
         false,
         {"Cancel patch|Patching in progress. Would you like to cancel?"}},
        {"launch mode 0",
         0,
         PatchingDirector::kResultCurrent,
         false,
         false,
         false,
         {"No Patch Needed|Already up to date."}},
    };
    // Each row gets its own window and starts with no record file, so a started client can be told
    // from an earlier one.
    for (const Row& row : rows) {
        std::filesystem::remove(RecordPath());
        m_boxes.clear();
        DepotOptions options;
        options.launchMode = row.launchMode;
        options.arguments = ClientArguments("-k {credentials}");
        auto window = MakeWindow(options);
        window->SetAutoLaunch(row.autoLaunch);
        InstallRun(*window, VeskPatchUI::TaskPatchForPlay);
        if (row.cancel) {
            m_answer = QMessageBox::Yes;
            window->Cancel();
            m_answer = QMessageBox::Ok;
        }
        // Here the boxes were not cleared after Cancel, so its question is the one expected box in
        // the cancelled row.
        Finish(*window, row.code);
        // Whether the client runs right after the run ends shows if the run started it.
        EXPECT_EQ(row.starts, window->IsClientRunning()) << row.name;
        EXPECT_EQ(row.boxes, m_boxes) << row.name;
        if (row.starts) {
            const Json::Value record = WaitForRecord(EventSet);
            int64_t answer = 0;
            // The started client is closed through its window and awaited, so it is gone before
            // the next row.
            EXPECT_EQ(0, os::SendWindowMessage(record["window"].asUInt64(), 0x10, 0, 0, 10.0, answer));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning(); }, kWaitMs)) << row.name;
        }
    }
}

// 102 without a local version to compare: the same run again at once, as a full repair.
TEST_F(GameLaunchTest, AFullRedownloadNeededRepeatsTheRunAsAFullRepair)
{
    DepotOptions options;
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    InstallRun(*window, VeskPatchUI::TaskPatch);
    // The first run is kept so it can be resumed after the window has already replaced it.
    PatcherTask* first = window->RunningTask();
    m_runners.Add({test::script::WaitFor(test::RunnerCommand::Resume)});
    // kResultNoBaseVersion maps to a full redownload. The window starts a second run at once, and
    // m_runners counts two.
    PatchResultInfo result(PatchingDirector::kResultNoBaseVersion);
    window->OnPatchFinished(result);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_runners.Count() == 2; }, kWaitMs));
    AsPatchRunner(first)->Resume();  // the replaced run ends late
    EXPECT_TRUE(m_boxes.empty());
    // The repeat keeps the same task type, shows no box and is not a recovery run. It is resumed
    // to end the test.
    EXPECT_EQ(VeskPatchUI::TaskPatch, window->TaskTypeRunning());
    EXPECT_FALSE(m_runners.Last()->recovery);
    AsPatchRunner(window->RunningTask())->Resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kWaitMs));
}

}  // namespace
}  // namespace ZEL
