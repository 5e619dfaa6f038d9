// The window's own requests against the loopback server: the depot's configuration override
// (applied over verified https only, redirects bounded, program and folder keys refused) and the
// server clock (a reply that is not a positive number keeps the offset).
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/net/SettingsPaths.h"
#include "support/RecordingLogger.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

constexpr int kRequestWaitMs = 60000;

const char kOverride[] = R"(<Config><Depots>
  <Live Name="Live">
    <RemoteUrl>https://patch-new.vesk.example/live/</RemoteUrl>
    <Executable>/tmp/evil</Executable>
    <LocalDir>/</LocalDir>
  </Live>
  <Unknown Name="Unknown"><RemoteUrl>https://elsewhere.example/</RemoteUrl></Unknown>
</Depots></Config>)";

class ServerRequestsTest : public testing::Test {
protected:
    ServerRequestsTest() : m_server(m_root.Path().string())
    {
        m_root.Write("override.xml", kOverride);
        // The window trusts the test's certificate authority as a private deployment's own.
        QSettings(PatcherConfigPath(), QSettings::IniFormat)
            .setValue("Patcher/TrustedCaFile", QString::fromStdString(test::TestServer::CaFile()));
        LauncherServices services;
        services.SetValue(LauncherServices::kAuthServerUrl, m_server.HttpsUrl());
        LauncherServices::SetCurrent(services);
    }
    ~ServerRequestsTest() override { LauncherServices::SetCurrent(LauncherServices()); }

    // A window on one depot "Live" whose override comes from url.
    std::unique_ptr<VeskPatchUI> Window(const std::string& overrideUrl)
    {
        const std::string document =
            "<Config><Depots><Live Name=\"Live\"><RemoteUrl>https://patch.vesk.example/"
            "</RemoteUrl><Executable>bin/vesk</Executable><ConfigOverrideUrl>" +
            overrideUrl + "</ConfigOverrideUrl></Live></Depots></Config>";
        SetSettingsDirectoryName(QStringLiteral("VESK"));  // where the trusted authority is named
        auto window = std::make_unique<VeskPatchUI>();
        window->ParsePatchConfig(document.c_str());
        return window;
    }
    // Starts the window and waits for the override's outcome.
    static bool Override(VeskPatchUI& window)
    {
        QSignalSpy done(&window, &VeskPatchUI::signal_configOverrideDone);
        EXPECT_TRUE(window.Start());
        EXPECT_TRUE(done.count() > 0 || done.wait(kRequestWaitMs));
        return !done.isEmpty() && done.front().front().toBool();
    }

    // Asks the server clock and waits for the answer; true when the offset was taken.
    static bool AskTime(VeskPatchUI& window)
    {
        QSignalSpy done(&window, &VeskPatchUI::signal_serverTimeDone);
        window.QueryServerTime();
        EXPECT_TRUE(done.wait(kRequestWaitMs));
        return !done.isEmpty() && done.front().front().toBool();
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_root;
    test::TestServer m_server;
};

TEST_F(ServerRequestsTest, TheOverrideIsLaidOverTheDepotWithoutProgramsOrFolders)
{
    auto window = Window(m_server.HttpsUrl("/override.xml"));
    ASSERT_TRUE(Override(*window));
    EXPECT_STREQ("https://patch-new.vesk.example/live/", window->CurrentDepot().RemoteUrl.c_str());
    EXPECT_STREQ("bin/vesk", window->CurrentDepot().Executable.c_str());
    EXPECT_STREQ("", window->CurrentDepot().LocalDir.c_str());
    EXPECT_EQ(1u, window->Depots().size());  // never adds depots
}

TEST_F(ServerRequestsTest, RedirectsAreFollowedOverHttpsAndBounded)
{
    m_server.SetRule("/moved", R"({"redirect": "/override.xml"})");
    auto moved = Window(m_server.HttpsUrl("/moved"));
    EXPECT_TRUE(Override(*moved));
    EXPECT_STREQ("https://patch-new.vesk.example/live/", moved->CurrentDepot().RemoteUrl.c_str());

    m_server.SetRule("/loop", R"({"redirect": "/loop"})");
    auto loop = Window(m_server.HttpsUrl("/loop"));
    EXPECT_FALSE(Override(*loop));
    EXPECT_EQ(6u, m_server.RequestsFor("/loop").size());  // the request and five redirects

    m_server.SetRule("/down", R"({"redirect": "http://127.0.0.1:{http}/override.xml"})");
    auto down = Window(m_server.HttpsUrl("/down"));
    EXPECT_FALSE(Override(*down));
    EXPECT_STREQ("https://patch.vesk.example/", down->CurrentDepot().RemoteUrl.c_str());
}

TEST_F(ServerRequestsTest, PlainHttpAndUntrustedCertificatesAreRefused)
{
    auto plain = Window(m_server.HttpUrl("/override.xml"));
    EXPECT_FALSE(Override(*plain));
    EXPECT_TRUE(m_server.RequestsFor("/override.xml").empty());

    auto untrusted = Window(m_server.HttpsBadUrl("/override.xml"));
    EXPECT_FALSE(Override(*untrusted));
    EXPECT_STREQ("https://patch.vesk.example/", untrusted->CurrentDepot().RemoteUrl.c_str());

    m_server.SetRule("/broken.xml", R"({"body": "<Config><Depots>"})");
    auto broken = Window(m_server.HttpsUrl("/broken.xml"));
    EXPECT_FALSE(Override(*broken));
}

TEST_F(ServerRequestsTest, TheServerClockTakesOnlyAPositiveNumber)
{
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    m_server.SetRule("/time", R"({"body": ")" + std::to_string(ahead) + "\"}");
    VeskPatchUI window;
    EXPECT_TRUE(AskTime(window));
    EXPECT_NEAR(3600, window.ServerTimeOffset(), 120);
    EXPECT_NEAR(3600, QDateTime::currentDateTimeUtc().secsTo(window.ServerNow()), 120);

    // Any other reply keeps the offset taken before, and says so in the log.
    test::ScopedRecordingLogger log;  // after the window, which installs its own logger
    const char* const bodies[] = {"abc", "-5", "", "12x", "0", "1.5e12"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        log->Clear();
        m_server.SetRule("/time", std::string(R"({"body": ")") + body + "\"}");
        EXPECT_FALSE(AskTime(window));
        EXPECT_NEAR(3600, window.ServerTimeOffset(), 120);
        EXPECT_EQ(1, log->Count([](const test::RecordingLogger::Line& line) {
            return line.level == LogLevelWarning && line.text.find("Server time not understood") == 0;
        }));
    }
}

TEST_F(ServerRequestsTest, TheServerClockNeedsAVerifiedCertificate)
{
    LauncherServices services;
    services.SetValue(LauncherServices::kAuthServerUrl, m_server.HttpsBadUrl());
    LauncherServices::SetCurrent(services);
    m_server.SetRule("/time", R"({"body": "4102444800000"})");
    VeskPatchUI window;
    EXPECT_FALSE(AskTime(window));
    EXPECT_EQ(0, window.ServerTimeOffset());
}

}  // namespace
}  // namespace ZEL
