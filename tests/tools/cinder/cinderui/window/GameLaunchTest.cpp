// The game's launch from the window against the stand-in game client, a real process: the
// command line it receives, the block and event it inherits (and nothing else), the sign-in's
// expiry, failed starts, and the watch over the running client for classic and streaming
// depots.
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
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "os/UserFolders.h"
#include "os/WindowMessage.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

constexpr int kWaitMs = 30000;

struct DepotOptions {
    std::string patchType = "classic";
    int gameAuthentication = 0;
    std::string executable = ZEL_STAND_IN_CLIENT;
    std::string arguments;
    std::string selectionServers = "depot-a:1;depot-b:2";
};

class GameLaunchTest : public testing::Test {
protected:
    GameLaunchTest()
    {
        const std::filesystem::path runtime = m_environment.Folder().Path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        m_variables.Set("XDG_RUNTIME_DIR", runtime.string());
        m_variables.Set("XDG_DATA_HOME", (m_environment.Folder().Path() / "data").string());
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.title + "|" + box.text);
            return QMessageBox::Ok;
        });
    }
    ~GameLaunchTest() override { SetMessageBoxScript({}); }

    std::string RecordPath() const { return (m_environment.Folder().Path() / "client.json").string(); }
    std::string ClientArguments(const std::string& more) const
    {
        return "--mode launched --record-file " + RecordPath() + " --run-ms 20000 " + more;
    }

    std::unique_ptr<VeskPatchUI> MakeWindow(const DepotOptions& options)
    {
        const std::string document = "<Config><Depots><Game Name=\"Game\">"
                                     "<PatchServerName>Local</PatchServerName><EnvironmentName>Test</EnvironmentName>"
                                     "<AuthAPI>morva</AuthAPI><PatchType>" + options.patchType +
                                     "</PatchType><GameAuthentication>" + std::to_string(options.gameAuthentication) +
                                     "</GameAuthentication><Executable>" + options.executable + "</Executable>"
                                     "<Arguments>" + options.arguments + "</Arguments>"
                                     "<SelectionServers>" + options.selectionServers + "</SelectionServers>"
                                     "<LocalDir>" + m_environment.Folder().Path().string() + "/game</LocalDir>"
                                     "</Game></Depots></Config>";
        auto window = std::make_unique<VeskPatchUI>();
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
                record = parsed;
                return ready(record);
            },
            kWaitMs);
        EXPECT_TRUE(seen) << "no record of the client";
        return record;
    }
    static bool EventSet(const Json::Value& record) { return record["event"].asString() == "set"; }

    static std::vector<std::string> Arguments(const Json::Value& record)
    {
        std::vector<std::string> arguments;
        for (const Json::Value& argument : record["arguments"])
            arguments.push_back(argument.asString());
        return arguments;
    }

    test::WindowEnvironment m_environment;
    test::ScopedEnvironment m_variables;
    std::vector<QString> m_boxes;
};

TEST_F(GameLaunchTest, WithoutSignInTheClientGetsEveryPlaceholderTheBlockAndTheEventOnly)
{
    DepotOptions options;
    options.arguments = ClientArguments(
        "-k {credentials} -h {channel} {ep} {language} {authdllpath} {authareaid} {selectionservers} {credentials} x{ep}");
    auto window = MakeWindow(options);
    AuthSchemeFromName("noauth");  // as a sign-in would have chosen it
    window->SetAutoLaunch(true);
    window->SetAutoLaunchRealm(5);
    window->SetAutoLaunchCharacter(77);
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(m_boxes.empty());

    const std::vector<std::string> arguments = Arguments(record);
    ASSERT_EQ(19u, arguments.size());
    const std::string credentials = arguments[7];
    ASSERT_EQ(17u, credentials.size());
    const std::vector<std::string> expected = {
        "--mode", "launched", "--record-file", RecordPath(), "--run-ms", "20000", "-k", credentials, "-h", "", "0",
        "English", QDir::currentPath().toStdString() + "/dlls/noauth", "0", "depot-a:1;depot-b:2", "{credentials}",
        "x{ep}", "--realm=5", "--character=77"};
    EXPECT_EQ(expected, arguments);
    EXPECT_EQ(0, window->AutoLaunchRealm());
    EXPECT_EQ(0u, window->AutoLaunchCharacter());

    // The client runs in its own folder with the block and the event at the numbers it was
    // given, and no other descriptor of the launcher.
    EXPECT_EQ(std::filesystem::path(ZEL_STAND_IN_CLIENT).parent_path().string(), record["folder"].asString());
    const int block = std::stoi(credentials.substr(0, 8), nullptr, 16);
    const int event = std::stoi(credentials.substr(9), nullptr, 16);
    for (const std::string& name : record["descriptors"].getMemberNames()) {
        const int fd = std::stoi(name);
        const std::string target = record["descriptors"][name].asString();
        if (fd <= 2)
            continue;
        EXPECT_TRUE((fd == block && target.find("memfd:") != std::string::npos) ||
                    (fd == event && target.find("pipe:") != std::string::npos))
            << fd << " " << target;
    }
    EXPECT_EQ(131072u, record["block"]["size"].asUInt64());
    EXPECT_EQ("", record["block"]["error"].asString());
    const Json::Value& records = record["block"]["records"];
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("VESK", records[0]["tag"].asString());
    EXPECT_EQ(os::GetInvokingUser().name + "@" + QSysInfo::machineHostName().toStdString(), records[0]["text"].asString());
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
    EXPECT_TRUE(window->Form()->password->text().isEmpty());
    GameAuthResult::ResponseData signIn;
    signIn.authToken = "token-123";
    signIn.selectionServers = "sign-in:7";
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    window->SetSignInForTest(signIn);
    window->SetChannelForTest(4242, 0x1f);
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(m_boxes.empty());
    const std::vector<std::string> arguments = Arguments(record);
    ASSERT_EQ(12u, arguments.size());
    EXPECT_EQ("sign-in:7", arguments[8]);
    EXPECT_EQ("4242:0000001f", arguments[10]);
    EXPECT_EQ("--authapi=morva", arguments[11]);
    const Json::Value& records = record["block"]["records"];
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("token-123", records[0]["text"].asString());
    EXPECT_EQ("Player@Example.com", records[1]["text"].asString());
    unsigned char key[32];
    ASSERT_EQ(32, window->Credentials()->CopyKey(key, sizeof(key)));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key), 32).toHex().toStdString(), records[1]["key"].asString());

    std::ifstream entry(m_environment.Folder().Path() / "data/applications/morva-vesk.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("Categories=Game;")) << text.str();
    EXPECT_NE(std::string::npos, text.str().find("Path=" + (m_environment.Folder().Path() / "game").string())) << text.str();
}

TEST(SignInExpiry, ASignInMustLastNineHundredSecondsAfterTheServersNow)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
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
    signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(899);
    window->SetSignInForTest(signIn);
    window->LaunchGame();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Authentication expired|Your login session has expired. Please log-in again to continue. (Error #2019)",
              m_boxes[0]);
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
    const Row rows[] = {
        {0, "Launch Failed|VESK has failed to launch. (Error #1019)"},
        {2, "Launch Failed|VESK has failed to launch. (Error #1020)"},
    };
    for (const Row& row : rows) {
        m_boxes.clear();
        DepotOptions options;
        options.gameAuthentication = row.gameAuthentication;
        options.executable = (m_environment.Folder().Path() / "missing/client").string();
        options.arguments = "-k {credentials}";
        auto window = MakeWindow(options);
        GameAuthResult::ResponseData signIn;
        signIn.ticketExpiry = QDateTime::currentDateTimeUtc().addSecs(3600);
        window->SetSignInForTest(signIn);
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
    window->SetSimpleMode(true);
    window->LaunchGame();
    ASSERT_TRUE(window->IsWatchingClient());
    // Pressed again while the first client is watched: nothing starts.
    window->LaunchGame();
    WaitForRecord(EventSet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, kWaitMs));
    EXPECT_TRUE(m_boxes.empty());
}

// A classic depot's client that ends is forgotten: its handle and the watch go, so that
// later results are announced again.
TEST_F(GameLaunchTest, AClassicClientThatEndsIsForgotten)
{
    DepotOptions options;
    options.arguments = "--mode launched --run-ms 200 --no-window -k {credentials}";
    auto window = MakeWindow(options);
    window->LaunchGame();
    EXPECT_TRUE(window->IsClientRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning() && !window->IsWatchingClient(); }, kWaitMs));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(GameLaunchTest, AStreamingDepotMinimisesTheWindowWhileTheClientRunsAndRestoresItAfter)
{
    DepotOptions options;
    options.patchType = "httpstreaming";
    options.arguments = ClientArguments("-k {credentials}");
    auto window = MakeWindow(options);
    window->LaunchGame();
    const Json::Value record = WaitForRecord(EventSet);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->IsClientRunning());
    // The signal alone ends nothing for a streaming depot; the client's end does.
    int64_t answer = 0;
    ASSERT_EQ(0, os::SendWindowMessage(record["window"].asUInt64(), 0x10, 0, 0, 10.0, answer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->IsClientRunning(); }, kWaitMs));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_FALSE(window->IsWatchingClient());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace ZEL
