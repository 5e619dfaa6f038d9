// The launcher from the player's first sign-in to the game, with every part real: the window
// in this process signs in at the account stand-in, links two social networks through their
// stand-in pages with "Keep me signed in", updates 1.0 to 2.0 through a real worker process and
// starts the stand-in game, whose record shows the credential block it received. A second
// window over the same settings folders (the launcher started again) reloads and checks the kept
// sign-ins after its sign-in and hands them to the game again; the launcher's logs never hold the
// password, the patch cookie or a token.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SocialTestSupport.h"
#include "WindowTestSupport.h"
#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "support/TempFolder.h"
#include "tools/cinder/director/PatchServerFixture.h"
#include "ui_SocialMedia.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

constexpr int kEndToEndWaitMs = 120000;
const char kUser[] = "player@vesk.example";
const char kPassword[] = "Quartz-pass-8127";
const char kPatchCookie[] = "cookie-Zephyr-5531";

// The tokens and secrets of a social record: every field but the shown name (the last).
std::vector<std::string> SecretFields(const std::string& record)
{
    std::vector<std::string> fields;
    const QStringList parts = QString::fromStdString(record).split(QLatin1Char('&'));
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (parts[i] != QLatin1String("OAuth") && !parts[i].isEmpty())
            fields.push_back(parts[i].toStdString());
    return fields;
}

class LauncherEndToEndTest : public testing::Test {
protected:
    LauncherEndToEndTest()
    {
        const std::filesystem::path runtime = m_environment.Folder().Path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        m_variables.Set("XDG_RUNTIME_DIR", runtime.string());
        m_variables.Set("XDG_DATA_HOME", (m_environment.Folder().Path() / "data").string());
        std::filesystem::create_directories(std::filesystem::path(Client()).parent_path());
        std::filesystem::copy_file(ZEL_STAND_IN_CLIENT, Client());
        QSettings(PatcherConfigPath(), QSettings::IniFormat)
            .setValue("Patcher/TrustedCaFile", QString::fromStdString(test::TestServer::CaFile()));

        test::TestServer& server = m_patchServer.Http();
        server.SetRule("/auth", std::string(R"({"handler": "morva_auth", "accounts": {")") + kUser +
                                    R"(": {"password": ")" + kPassword + R"(", "cookies": [")" + kPatchCookie +
                                    R"(; expires=4102444800"]}}})");
        test::SetSocialStandIns(server);
        LauncherServices services = test::SocialServicesAt(server, m_savedServices);
        services.SetValue(LauncherServices::kAuthServerUrl, server.HttpsUrl());
        LauncherServices::SetCurrent(services);

        test::UseWorkerProcesses();
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box.text);
            return (box.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }
    ~LauncherEndToEndTest() override
    {
        SetMessageBoxScript(nullptr);
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
        LauncherServices::SetCurrent(m_savedServices);
    }

    std::string RecordPath() const { return (m_environment.Folder().Path() / "client.json").string(); }
    // The game's program under a name of this test's own: the launcher refuses to patch while a
    // program of the game's name runs, and other tests' stand-in games may still be running.
    std::string Client() const { return (m_environment.Folder().Path() / "game/vesk_end_to_end_client").string(); }

    std::unique_ptr<VeskPatchUI> StartLauncher()
    {
        test::PatchServerFixture& s = m_patchServer;
        const std::string document =
            "<Config><Depots><Live Name=\"Live\"><PatchServerName>S</PatchServerName><EnvironmentName>E"
            "</EnvironmentName><PatchName>Live</PatchName><SettingsDirectory>VESK</SettingsDirectory><AuthAPI>morva</"
            "AuthAPI><AuthUrl>" +
            s.Http().HttpsUrl() +
            "</AuthUrl><PatchAuthentication>1</PatchAuthentication>"
            "<GameAuthentication>1</GameAuthentication><RemoteUrl>" +
            s.Http().HttpUrl() + "</RemoteUrl><LocalDir>" + s.Install() +
            "</LocalDir><ManifestName>manifest.txt</ManifestName><DownloadDir>" + s.Work("download") +
            "</DownloadDir><ApplyDir>" + s.Work("apply") + "</ApplyDir><OldDir>" + s.Work("oldfiles") +
            "</OldDir><Executable>" + Client() +
            "</Executable><Arguments>--mode launched --no-window "
            "--run-ms 1 --record-file " +
            RecordPath() + " -k {credentials}</Arguments></Live></Depots></Config>";
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(document.c_str());
        window->SetRequestedDepot("Live");
        EXPECT_TRUE(window->Start());
        window->show();
        return window;
    }

    // Types the account and presses the login button; true once the sign-in and the version list
    // that follows it are done.
    bool SignIn(VeskPatchUI& window)
    {
        window.Form()->username->setText(QString::fromUtf8(kUser));
        window.Form()->password->setText(QString::fromUtf8(kPassword));
        window.Form()->loginButton->click();
        return QTest::qWaitFor([&] { return !window.IsTaskRunning() && !window.TargetVersion().empty(); },
                               kEndToEndWaitMs);
    }

    // Presses PLAY; the stand-in game's record once it has signalled the credential event.
    Json::Value Play(VeskPatchUI& window)
    {
        std::filesystem::remove(RecordPath());
        window.Play();
        Json::Value record;
        const bool seen = QTest::qWaitFor(
            [&] {
                Json::Value parsed;
                if (!Json::Reader().parse(test::TempFolder::Read(RecordPath()), parsed) ||
                    parsed["event"].asString() != "set")
                    return false;
                record = parsed;
                return true;
            },
            kEndToEndWaitMs);
        EXPECT_TRUE(seen) << "the game did not start";
        return record;
    }

    static std::vector<std::string> Tags(const Json::Value& record)
    {
        std::vector<std::string> tags;
        for (const Json::Value& entry : record["block"]["records"])
            tags.push_back(entry["tag"].asString());
        return tags;
    }
    static std::string Text(const Json::Value& record, Json::ArrayIndex index)
    {
        return record["block"]["records"][index]["text"].asString();
    }

    test::WindowEnvironment m_environment;
    test::ScopedEnvironment m_variables;
    test::PatchServerFixture m_patchServer;
    LauncherServices m_savedServices = LauncherServices::Current();
    std::vector<QString> m_boxes;
};

TEST_F(LauncherEndToEndTest, SignInLinkTwoNetworksUpdatePlayAndAgainAfterARestart)
{
    const std::vector<std::string> kBlockOrder = {"VESK", "CRED", "TWTR", "FCBK"};
    std::string facebook, twitter, token;
    {
        auto window = StartLauncher();
        ASSERT_TRUE(SignIn(*window));
        EXPECT_EQ("2.0", window->TargetVersion());
        EXPECT_TRUE(window->UpdateNeeded());

        // VESKCONNECT: Facebook kept by the screen's box, then Twitter by its own page's box.
        window->Form()->socialButton->click();
        ASSERT_EQ(3, window->Form()->screens->currentIndex());
        SocialMedia* social = window->Form()->socialMediaWidget;
        test::SocialPageDriver driver(*social, m_patchServer.Http());
        social->KeepBox(kSocialFacebook)->setChecked(true);
        ASSERT_TRUE(driver.Drive(kSocialFacebook));
        ASSERT_TRUE(driver.Drive(kSocialTwitter, [&] {
            if (driver.HasElement("remember"))
                driver.Tick("remember");
        }));
        const std::map<int, SocialCredential> tokens = social->GetSocialTokens();
        ASSERT_EQ(2u, tokens.size());
        facebook = tokens.at(kSocialFacebook).toStdString();
        twitter = tokens.at(kSocialTwitter).toStdString();
        EXPECT_EQ(QString::fromStdString(facebook), window->Credentials()->Get("Facebook"));
        EXPECT_EQ(QString::fromStdString(twitter), window->Credentials()->Get("Twitter"));
        social->Form()->socialBackButton->click();
        EXPECT_EQ(1, window->Form()->screens->currentIndex());

        // UPDATE through the worker, then PLAY.
        window->Update();
        EXPECT_EQ(VeskPatchUI::TaskPatch, window->TaskTypeRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->IsTaskRunning(); }, kEndToEndWaitMs));
        EXPECT_EQ(PatchingDirector::kResultPatched, window->LastResultCode());
        EXPECT_TRUE(m_patchServer.InstallEquals(m_patchServer.NewTree()));
        const Json::Value record = Play(*window);
        EXPECT_EQ("", record["block"]["error"].asString());
        EXPECT_EQ(kBlockOrder, Tags(record));
        token = Text(record, 0);
        EXPECT_EQ(window->SignIn().authToken, token);
        EXPECT_EQ(kUser, Text(record, 1));
        EXPECT_EQ(twitter, Text(record, 2));
        EXPECT_EQ(facebook, Text(record, 3));
    }

    // The launcher again, over the same settings: the sign-in reloads both kept networks and the
    // networks confirm them.
    const size_t checksBefore = m_patchServer.Http().RequestsFor("/graph/me").size();
    auto window = StartLauncher();
    ASSERT_TRUE(SignIn(*window));
    EXPECT_FALSE(window->UpdateNeeded());
    SocialMedia* social = window->Form()->socialMediaWidget;
    ASSERT_TRUE(QTest::qWaitFor([&] { return social->PendingTokenTests() == 0; }, kEndToEndWaitMs));
    EXPECT_GT(m_patchServer.Http().RequestsFor("/graph/me").size(), checksBefore);
    EXPECT_FALSE(m_patchServer.Http().RequestsFor("/twitter/1/account/verify_credentials.json").empty());
    const std::map<int, SocialCredential> tokens = social->GetSocialTokens();
    EXPECT_EQ((std::map<int, SocialCredential>{{kSocialTwitter, QString::fromStdString(twitter)},
                                               {kSocialFacebook, QString::fromStdString(facebook)}}),
              tokens);
    for (int network : {kSocialTwitter, kSocialFacebook}) {
        EXPECT_TRUE(social->KeepBox(network)->isChecked()) << network;
        EXPECT_TRUE(social->StatusLabel(network)->text().contains(QLatin1String("SIGNED IN AS"))) << network;
    }
    const Json::Value record = Play(*window);
    EXPECT_EQ(kBlockOrder, Tags(record));
    EXPECT_EQ(twitter, Text(record, 2));
    EXPECT_EQ(facebook, Text(record, 3));
    window.reset();

    // One result box ("Patch Successful.") and no error on the way.
    for (const QString& box : m_boxes)
        EXPECT_FALSE(box.contains(QLatin1String("(Error #"))) << box.toStdString();
    EXPECT_NE(m_boxes.end(), std::find(m_boxes.begin(), m_boxes.end(), QStringLiteral("Patch Successful.")));

    // The launcher's logs (every run's, in its installation folder).
    // The account server's reply is the game's token: neither it nor its ticket is logged.
    std::vector<std::string> secrets = {kPassword, kPatchCookie, token, "<authInfo"};
    for (const std::string& record : {facebook, twitter})
        for (const std::string& field : SecretFields(record))
            secrets.push_back(field);
    int logs = 0;
    for (const QString& name : QDir::current().entryList({QStringLiteral("veskpatch.*.log")}, QDir::Files)) {
        ++logs;
        const std::string text = test::TempFolder::Read(QDir::current().filePath(name).toStdString());
        for (const std::string& secret : secrets)
            EXPECT_EQ(std::string::npos, text.find(secret)) << name.toStdString() << " holds " << secret;
    }
    EXPECT_GE(logs, 2);
}

}  // namespace
}  // namespace ZEL
