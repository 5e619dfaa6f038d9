// The social page inside the main window: the social button opens it and BACK returns to the page
// shown before, the screen's balloons point at the button and go when the page opens, and the
// page as the player sees it (signed out, a network's page during a sign-in, signed in).
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include <initializer_list>
#include <utility>

#include "WindowTestSupport.h"
#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/net/SettingsPaths.h"
#include "support/TestServer.h"
#include "ui_SocialMedia.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

class WindowSocialTest : public testing::Test {
protected:
    WindowSocialTest() : m_server(m_environment.Folder() / "www"), m_saved(LauncherServices::Current())
    {
        QSettings(PatcherConfigPath(), QSettings::IniFormat)
            .setValue("Patcher/TrustedCaFile", QString::fromStdString(test::TestServer::CaFile()));
        m_window = std::make_unique<VeskPatchUI>();
        m_window->ApplySettings();
        m_window->ParsePatchConfig(test::kDepotsDocument);
        m_window->SetRequestedDepot("LiveEU");
        EXPECT_TRUE(m_window->Start());
        LauncherServices services = LauncherServices::Current();
        services.SetValue(LauncherServices::kSocialRedirectUrl, m_server.HttpsUrl("", "127.0.0.1"));
        services.SetValue(LauncherServices::kFacebookWebUrl, m_server.HttpsUrl("/facebook"));
        services.SetValue(LauncherServices::kFacebookAppId, "fb-app");
        const std::string nowhere = "https://localhost:" + std::to_string(test::TestServer::ClosedPort());
        for (const char* key : {LauncherServices::kFacebookGraphUrl, LauncherServices::kTwitterApiUrl,
                                LauncherServices::kGoogleApiUrl, LauncherServices::kTumblrApiUrl})
            services.SetValue(key, nowhere);
        LauncherServices::SetCurrent(services);
        m_server.SetRule("/facebook/dialog/oauth", R"({"handler": "facebook_dialog", "client_id": "fb-app"})");
        m_window->show();
    }
    ~WindowSocialTest() override
    {
        m_window.reset();
        LauncherServices::SetCurrent(m_saved);
    }
    SocialMedia* Screen() const { return m_window->Form()->socialMediaWidget; }
    int Page() const { return m_window->Form()->screens->currentIndex(); }
    void PressSocialButton() { QMetaObject::invokeMethod(m_window.get(), "on_socialButton_clicked"); }

    test::WindowEnvironment m_environment;
    test::TestServer m_server;
    LauncherServices m_saved;
    std::unique_ptr<VeskPatchUI> m_window;
};

TEST_F(WindowSocialTest, TheSocialButtonOpensThePageAndBackReturns)
{
    m_window->SetScreen(1);
    PressSocialButton();
    EXPECT_EQ(Page(), 3);
    PressSocialButton();  // already shown: nothing changes, BACK still knows the page before
    EXPECT_EQ(Page(), 3);
    Screen()->Form()->socialBackButton->click();
    EXPECT_EQ(Page(), 1);

    m_window->SetScreen(0);
    PressSocialButton();
    Screen()->Form()->socialBackButton->click();
    EXPECT_EQ(Page(), 0);
}

TEST_F(WindowSocialTest, TheScreensBalloonPointsAtTheButtonAndGoesWithThePage)
{
    m_window->SetScreen(1);
    m_window->ShowTooltip(QString(), "Some of your saved social network logins have expired.");
    ASSERT_EQ(VeskTooltip::Instance()->Queue().size(), 1);
    VeskTooltipLabel* balloon = VeskTooltip::Instance()->Queue().first();
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_TRUE(test::SaveScreenshot(*m_window, "social_balloon"));
    PressSocialButton();
    EXPECT_TRUE(QTest::qWaitFor([] { return VeskTooltip::Instance()->Queue().isEmpty(); }, 10000));
}

TEST_F(WindowSocialTest, ThePageAsThePlayerSeesIt)
{
    m_window->SetScreen(1);
    PressSocialButton();
    EXPECT_TRUE(test::SaveScreenshot(*m_window, "social_page"));

    // A sign-in: the network's page in the view, clear of the window's ribbon (the VESK logo's
    // band that lies over the top of the pages), in each language.
    for (const auto& [language, code] :
         {std::pair{QLocale::English, "en"}, std::pair{QLocale::German, "de"}, std::pair{QLocale::French, "fr"}}) {
        m_window->Settings()->SetLanguage(QLocale(language));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);  // the buttons' texts
        EXPECT_TRUE(test::SaveScreenshot(*m_window, std::string("social_page_") + code));
        Screen()->LoginButton(kSocialFacebook)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Screen()->Form()->screens->currentIndex() == 1; }, 60000));
        const auto area = [this](QWidget* widget) {
            return QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        };
        const QRect ribbon = area(m_window->Form()->veskLogoFooter);
        for (QWidget* page :
             std::initializer_list<QWidget*>{Screen()->Form()->oAuthWebview, Screen()->Form()->oAuthOverlay})
            EXPECT_FALSE(ribbon.intersects(area(page))) << page->objectName().toStdString();
        EXPECT_TRUE(test::SaveScreenshot(*m_window, std::string("social_page_signing_in_") + code));
        Screen()->LoginButton(kSocialFacebook)->click();  // CANCEL
        EXPECT_EQ(0, Screen()->Form()->screens->currentIndex());
        // The cancelled page's view stops through a queued call: let it run before the next sign-in.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    m_window->Settings()->SetLanguage(QLocale(QLocale::English));

    // Signed in: kept records of the game account, the networks unreachable (so they stay).
    CredentialStore* store = m_window->Credentials();
    ASSERT_TRUE(store->Open("player", "secret"));
    store->Set("Facebook", "fbkept&Fay Player");
    store->Set("Tumblr", "tbkept&tbsecret&vesk-blog");
    Screen()->TestStoredTokens("player", "secret");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Screen()->PendingTokenTests() == 0; }, 60000));
    EXPECT_EQ(Screen()->GetSocialTokens().size(), 2u);
    EXPECT_TRUE(test::SaveScreenshot(*m_window, "social_page_signed_in"));
}

}  // namespace
}  // namespace ZEL
