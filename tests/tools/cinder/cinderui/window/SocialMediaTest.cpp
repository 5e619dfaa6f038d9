// The VESKCONNECT screen against the stand-in networks of the loopback server: each network's
// sign-in through its pages in the screen's web view (forms submitted by script), refusals,
// every error message, replies of ended sign-ins, the web view's requests, and the screen's own
// rules for its buttons and boxes.
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWebFrame>
#include <QWebView>

#include "SocialTestSupport.h"
#include "cinder/cinderui/window/MobileBrowserImpersonatingWebPage.h"
#include "cinder/cinderui/window/SocialLoginNetworkAccessManager.h"
#include "ui_SocialMedia.h"

namespace ZEL {
namespace {

using test::SocialFixture;

const char kNotSignedIn[] = "STATUS: <font color=\"white\">NOT SIGNED IN</font>";

QString SignedInAs(const QString& name)
{
    return QStringLiteral("<font color=\"white\">SIGNED IN AS</font> <font color=\"#21e500\">%1</font>").arg(name);
}

// The requests the screen's own manager sends (not the view).
bool IsApiRequest(const test::ServerRequest& request)
{
    for (const char* part : {"/oauth/request_token", "/oauth/access_token", "/oauth2/token", "/graph/", "/gdata/",
                             "/tumblrapi/", "/googleapis/", "/1/account/"})
        if (request.path.find(part) != std::string::npos)
            return true;
    return false;
}

// -- each network signs in -----------------------------------------------------------------

struct SignInCase {
    const char* name;
    int network;
    const char* shown;    // the name on the screen
    const char* pattern;  // the record, as a regular expression
    const char* keepId;   // the page's own "keep me signed in" box, or null: the screen's box is ticked
};

class SocialSignIn : public SocialFixture, public testing::WithParamInterface<SignInCase> {};

TEST_P(SocialSignIn, SignsInThroughTheNetworksPagesAndKeepsTheRecord)
{
    const SignInCase& c = GetParam();
    if (c.keepId == nullptr)
        m_screen->KeepBox(c.network)->setChecked(true);  // ticked before signing in
    EXPECT_EQ(m_store.Get(QString::fromStdString(SocialNetworkName(c.network))), QString());

    bool sawPage = false;
    ASSERT_TRUE(Drive(c.network, [&] {
        // While the sign-in runs: its button cancels, the others wait; the network's page shows.
        if (!sawPage) {
            sawPage = true;
            EXPECT_EQ(m_screen->Form()->screens->currentIndex(), 1);
            for (int other : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr})
                EXPECT_EQ(m_screen->LoginButton(other)->isEnabled(), other == c.network);
            EXPECT_EQ(m_screen->LoginButton(c.network)->text(), "CANCEL");
            test::SaveScreenshot(*m_screen, std::string("social-signing-in-") + c.name);
        }
        if (c.keepId != nullptr && HasElement(c.keepId))
            Tick(c.keepId);
    }));
    EXPECT_TRUE(sawPage);
    EXPECT_EQ(BoxTexts(), QStringList());
    EXPECT_EQ(Status(c.network), SignedInAs(QString::fromUtf8(c.shown)));
    EXPECT_EQ(m_screen->LoginButton(c.network)->text(), "SIGN OUT");
    EXPECT_TRUE(m_screen->KeepBox(c.network)->isChecked());
    EXPECT_EQ(m_screen->Form()->screens->currentIndex(), 0);
    EXPECT_THAT(Record(c.network), testing::MatchesRegex(c.pattern));
    // Kept: the store holds the record under the network's name.
    EXPECT_EQ(m_store.Get(QString::fromStdString(SocialNetworkName(c.network))).toStdString(), Record(c.network));
    test::SaveScreenshot(*m_screen, std::string("social-signed-in-") + c.name);

    // Every request of the view carried the language and the mobile user agent; none after the
    // sign-in finds a cookie of it.
    for (const test::ServerRequest& request : m_server.Requests()) {
        if (IsApiRequest(request))
            continue;
        EXPECT_EQ(request.headers.at("Accept-Language"), "de") << request.path;
        EXPECT_EQ(request.userAgent, MobileBrowserImpersonatingWebPage::kUserAgent) << request.path;
    }
    auto* jar = dynamic_cast<SocialMedia::SocialLoginNetworkAccessManager::EphemeralCookieJar*>(
        m_screen->WebNetworkManager()->cookieJar());
    ASSERT_NE(jar, nullptr);
    EXPECT_TRUE(jar->All().isEmpty());

    // The log names the network, never a token.
    const std::string token = test::SocialFixture::Record(c.network).substr(0, Record(c.network).find('&'));
    for (const auto& line : m_log->lines)
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

INSTANTIATE_TEST_SUITE_P(
    Networks, SocialSignIn,
    testing::Values(SignInCase{"facebook", kSocialFacebook, "Fay Player", "fbtoken[0-9]+&Fay Player", nullptr},
                    SignInCase{"twitter", kSocialTwitter, "vesk_player", "acc[0-9]+&accsecret[0-9]+&vesk_player",
                               "remember"},
                    SignInCase{"youtube", kSocialYouTube, "vesktuber", "OAuth&ya[0-9]+&rt[0-9]+&vesktuber", "remember"},
                    SignInCase{"tumblr", kSocialTumblr, "vesk-blog", "acc[0-9]+&accsecret[0-9]+&vesk-blog", nullptr}),
    [](const testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

TEST_F(SocialFixture, TheFacebookNameIsReadAsJson)
{
    Override("/graph/me", R"("name": "Ren\u00e9e \"Fay\" <b>")");
    ASSERT_TRUE(Drive(kSocialFacebook));
    EXPECT_EQ(QString::fromStdString(test::SocialFixture::Record(kSocialFacebook)).section('&', 1),
              QString::fromUtf8("Ren\xC3\xA9"
                                "e \"Fay\" <b>"));
    // Shown as text, not as markup.
    EXPECT_EQ(Status(kSocialFacebook), SignedInAs(QString::fromUtf8("Ren\xC3\xA9"
                                                                    "e &quot;Fay&quot; &lt;b&gt;")));
}

TEST_F(SocialFixture, TheRequestsOfEachSignInCarryWhatTheNetworksAsk)
{
    ASSERT_TRUE(Drive(kSocialYouTube));
    const std::vector<test::ServerRequest> auth = RequestsUnder("/google/o/oauth2/auth");
    ASSERT_GE(auth.size(), 2u);
    const std::string redirect = m_server.HttpsUrl("", "127.0.0.1");
    EXPECT_THAT(auth[0].query, testing::StartsWith("response_type=code&client_id=g-client&redirect_uri=" + redirect +
                                                   "&access_type=offline&approval_prompt=force&scope="));
    EXPECT_THAT(auth[0].query, testing::MatchesRegex(".*&state=[0-9a-f]{32}$"));
    const std::vector<test::ServerRequest> token = RequestsUnder("/google/o/oauth2/token");
    ASSERT_EQ(token.size(), 1u);
    EXPECT_EQ(token[0].method, "POST");
    EXPECT_THAT(token[0].body, testing::MatchesRegex(
                                   "code=code[0-9]+&client_id=g-client&client_secret=g-secret&redirect_uri=https%3A%2F%"
                                   "2F127.0.0.1%3A[0-9]+&grant_type=authorization_code"));
    // The posted form reached the network as the page sent it.
    EXPECT_THAT(auth[1].body, testing::HasSubstr("submit_access=Allow+access"));
    EXPECT_EQ(auth[1].headers.at("Content-Type"), "application/x-www-form-urlencoded");

    ASSERT_TRUE(Drive(kSocialFacebook));
    const std::vector<test::ServerRequest> dialog = RequestsUnder("/facebook/dialog/oauth");
    EXPECT_THAT(dialog.at(0).query,
                testing::MatchesRegex("display=popup&client_id=fb-app&redirect_uri=https://127.0.0.1:[0-9]+&response_"
                                      "type=token&scope=publish_stream,offline_access&state=[0-9a-f]{32}"));
    ASSERT_TRUE(Drive(kSocialTwitter));
    const std::vector<test::ServerRequest> request = RequestsUnder("/twitter/oauth/request_token");
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(request[0].method, "POST");
    EXPECT_EQ(request[0].body, "");
    EXPECT_NE(request[0].userAgent, MobileBrowserImpersonatingWebPage::kUserAgent);  // the screen's manager
}

// -- refusals and cancels end without a box ---------------------------------------------------

struct RefusalCase {
    const char* name;
    int network;
    const char* click;  // element of the network's page, or "CANCEL", "oAuthBack", "socialBack"
    int returns;        // ReturnFromSocialPage calls expected
};

class SocialRefusal : public SocialFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SocialRefusal, EndsWithoutAMessage)
{
    const RefusalCase& c = GetParam();
    m_screen->KeepBox(c.network)->setChecked(true);
    PressLogin(c.network);
    ASSERT_TRUE(WaitFor([&] { return m_screen->Form()->screens->currentIndex() == 1 && HasElement("allow"); }));
    if (c.network == kSocialTumblr && !HasElement("deny")) {  // its login page comes first
        Click("allow");
        ASSERT_TRUE(WaitFor([&] { return HasElement("deny"); }));
    }
    const std::string click = c.click;
    if (click == "CANCEL")
        PressLogin(c.network);
    else if (click == "oAuthBack")
        m_screen->Form()->oAuthBackButton->click();
    else if (click == "socialBack")
        m_screen->Form()->socialBackButton->click();
    else
        Click(c.click);
    ASSERT_TRUE(WaitFor([&] { return !IsSigningIn(c.network); }));
    ASSERT_TRUE(Settle());  // whatever else the ended sign-in had on its way has come
    EXPECT_EQ(BoxTexts(), QStringList());
    EXPECT_EQ(Status(c.network), kNotSignedIn);
    EXPECT_FALSE(m_screen->KeepBox(c.network)->isChecked());
    EXPECT_EQ(m_screen->Form()->screens->currentIndex(), 0);
    EXPECT_EQ(m_control.returns, c.returns);
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr}) {
        EXPECT_TRUE(m_screen->LoginButton(network)->isEnabled());
        EXPECT_EQ(m_screen->LoginButton(network)->text(), "SIGN IN");
    }
    EXPECT_TRUE(m_screen->GetSocialTokens().empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, SocialRefusal,
                         testing::Values(RefusalCase{"facebook_cancel", kSocialFacebook, "cancel", 0},
                                         RefusalCase{"twitter_cancel_post", kSocialTwitter, "cancel", 0},
                                         RefusalCase{"google_deny", kSocialYouTube, "deny", 0},
                                         RefusalCase{"tumblr_deny", kSocialTumblr, "deny", 0},
                                         RefusalCase{"screen_cancel", kSocialTwitter, "CANCEL", 0},
                                         RefusalCase{"web_page_back", kSocialFacebook, "oAuthBack", 0},
                                         RefusalCase{"list_back", kSocialYouTube, "socialBack", 1}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// -- every error number -------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    int network;
    const char* path;
    const char* members;
    const char* text;
};

class SocialError : public SocialFixture, public testing::WithParamInterface<ErrorCase> {};

TEST_P(SocialError, ShowsItsNumberAndEndsTheSignIn)
{
    const ErrorCase& c = GetParam();
    Override(c.path, c.members);
    m_screen->KeepBox(c.network)->setChecked(true);
    ASSERT_TRUE(Drive(c.network));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(m_boxes[0].title, "Login Failed");
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(Status(c.network), kNotSignedIn);
    EXPECT_FALSE(m_screen->KeepBox(c.network)->isChecked());
    EXPECT_EQ(m_screen->Form()->screens->currentIndex(), 0);
    EXPECT_TRUE(m_screen->GetSocialTokens().empty());
}

#define FB "There was an error logging in to Facebook. "
#define TW "There was an error logging in to Twitter. "
#define YT "There was an error logging in to YouTube. "
#define TB "There was an error logging in to Tumblr. "

INSTANTIATE_TEST_SUITE_P(
    Errors, SocialError,
    testing::Values(
        ErrorCase{"e2030_graph_fails", kSocialFacebook, "/graph/me", R"("status": 500, "body": "{}")",
                  "Your login request could not be completed at this time. Please try again later. (Error #2030)"},
        ErrorCase{"e2030_request_token_fails", kSocialTumblr, "/tumblr/oauth/request_token", R"("status": 503)",
                  "Your login request could not be completed at this time. Please try again later. (Error #2030)"},
        ErrorCase{"e2031_error", kSocialFacebook, "/facebook/dialog/oauth", R"("error": "server_error")",
                  FB "(Error #2031:server_error)"},
        ErrorCase{"e2031_state", kSocialFacebook, "/facebook/dialog/oauth", R"("state": "forged")",
                  FB "(Error #2031:invalid_state)"},
        ErrorCase{"e2032", kSocialFacebook, "/graph/me", R"("body": "{\"id\": \"1\"}")", FB "(Error #2032)"},
        ErrorCase{"e2033", kSocialTwitter, "/twitter/oauth/authorize", R"("callback_token": "other")",
                  TW "(Error #2033)"},
        ErrorCase{"e2034", kSocialTwitter, "/twitter/oauth/request_token", R"("body": "oauth_token=t")",
                  TW "(Error #2034)"},
        ErrorCase{"e2035", kSocialTwitter, "/twitter/oauth/access_token", R"("screen_name": "")", TW "(Error #2035)"},
        ErrorCase{"e2036_error", kSocialYouTube, "/google/o/oauth2/auth", R"("error": "server_error")",
                  YT "(Error #2036:server_error)"},
        ErrorCase{"e2036_state", kSocialYouTube, "/google/o/oauth2/auth", R"("state": "forged")",
                  YT "(Error #2036:invalid_state)"},
        ErrorCase{"e2038", kSocialYouTube, "/google/o/oauth2/token", R"("omit": ["refresh_token"])",
                  YT "(Error #2038)"},
        ErrorCase{"e2038_not_object", kSocialYouTube, "/google/o/oauth2/token", R"("body": "42")", YT "(Error #2038)"},
        ErrorCase{"e2039", kSocialYouTube, "/gdata/feeds/api/users/default", R"("body": "<entry/>")",
                  YT "(Error #2039)"},
        ErrorCase{"e2040", kSocialTumblr, "/tumblr/oauth/authorize", R"("callback_token": "other")",
                  TB "(Error #2040)"},
        ErrorCase{"e2041", kSocialTumblr, "/tumblr/oauth/request_token", R"("body": "oauth_token_secret=s")",
                  TB "(Error #2041)"},
        ErrorCase{"e2042", kSocialTumblr, "/tumblr/oauth/access_token", R"("body": "oauth_token=a")",
                  TB "(Error #2042)"},
        ErrorCase{"e2043", kSocialTumblr, "/tumblrapi/v2/user/info",
                  R"("blogs": [{"name": "a"}, {"name": "b", "primary": false}])", TB "(Error #2043)"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

#undef FB
#undef TW
#undef YT
#undef TB

TEST_F(SocialFixture, AnUntrustedCertificateFailsTheRequestAndThePage)
{
    // The API request: Error #2030.
    LauncherServices services = LauncherServices::Current();
    services.SetValue(LauncherServices::kFacebookGraphUrl, m_server.HttpsBadUrl("/graph"));
    LauncherServices::SetCurrent(services);
    ASSERT_TRUE(Drive(kSocialFacebook));
    EXPECT_EQ(BoxTexts(), QStringList({"Your login request could not be completed at this time. Please try again "
                                       "later. (Error #2030)"}));
    EXPECT_TRUE(m_screen->GetSocialTokens().empty());

    // The network's page: it does not load, so the web page never shows.
    services.SetValue(LauncherServices::kGoogleAccountsUrl, m_server.HttpsBadUrl("/google"));
    LauncherServices::SetCurrent(services);
    const int loads = Loads();
    PressLogin(kSocialYouTube);
    ASSERT_TRUE(WaitFor([&] { return Loads() > loads; }));
    EXPECT_EQ(m_screen->Form()->screens->currentIndex(), 0);
    EXPECT_TRUE(RequestsUnder("/google").empty());
    PressLogin(kSocialYouTube);  // CANCEL
    EXPECT_FALSE(IsSigningIn(kSocialYouTube));
}

// -- replies of an ended sign-in ----------------------------------------------------------------

TEST_F(SocialFixture, RepliesOfAnEndedSignInAreDropped)
{
    // Cancelled while its temporary credentials were on the way: the late reply opens no page.
    Override("/twitter/oauth/request_token", R"("hold": 30)");
    PressLogin(kSocialTwitter);
    ASSERT_TRUE(WaitFor([&] { return m_server.HeldCount() == 1; }));
    PressLogin(kSocialTwitter);  // CANCEL
    ASSERT_FALSE(IsSigningIn(kSocialTwitter));

    // Another network's sign-in runs when the late reply arrives: it is not read as Tumblr's.
    Override("/tumblr/oauth/request_token", R"("hold": 30)");
    PressLogin(kSocialTumblr);
    ASSERT_TRUE(WaitFor([&] { return m_server.HeldCount() == 2; }));
    const int loads = Loads();
    ASSERT_EQ(m_server.Release("/twitter/oauth/request_token"), 1);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<test::ServerRequest> answered = RequestsUnder("/twitter/oauth/request_token");
        return answered.size() == 1 && answered[0].status == 200;
    }));
    ASSERT_TRUE(Settle("/tumblr/oauth/request_token"));  // Twitter's reply has been handled
    EXPECT_EQ(Loads(), loads);                           // no authorisation page loaded for Twitter's token
    EXPECT_TRUE(RequestsUnder("/twitter/oauth/authorize").empty());
    EXPECT_TRUE(IsSigningIn(kSocialTumblr));
    EXPECT_EQ(BoxTexts(), QStringList());

    // Tumblr's own reply goes on to its pages and the sign-in completes.
    ASSERT_EQ(m_server.Release("/tumblr/oauth/request_token"), 1);
    int handled = Loads();
    ASSERT_TRUE(WaitFor([&] {
        if (Loads() != handled && HasElement("allow")) {
            handled = Loads();
            Click("allow");
        }
        return !IsSigningIn(kSocialTumblr);
    }));
    EXPECT_EQ(Status(kSocialTumblr), SignedInAs("vesk-blog"));
    EXPECT_EQ(BoxTexts(), QStringList());
}

// -- the web view -----------------------------------------------------------------------------

TEST_F(SocialFixture, TheWebViewIsSilentOpensOnlyWebLinksAndForgetsItsCookies)
{
    // Tumblr: the login page sets a session cookie; the authorisation page's scripts ran
    // silently, confirm and prompt answering false and null.
    m_control.language = QStringLiteral("fr");
    PressLogin(kSocialTumblr);
    ASSERT_TRUE(WaitFor([&] { return HasElement("allow") && !HasElement("deny"); }));  // the login page
    Click("allow");
    ASSERT_TRUE(WaitFor([&] { return HasElement("deny"); }));
    EXPECT_EQ(m_screen->WebView()->title(), "Authorize c=false p=null");
    auto* jar = dynamic_cast<SocialMedia::SocialLoginNetworkAccessManager::EphemeralCookieJar*>(
        m_screen->WebNetworkManager()->cookieJar());
    ASSERT_NE(jar, nullptr);
    EXPECT_EQ(jar->All().size(), 1);
    EXPECT_NEAR(m_screen->WebView()->zoomFactor(), 0.6, 1e-6);  // the authorisation page's

    // Links: a web address opens in the desktop's browser, another scheme nowhere; the view stays.
    const QUrl before = m_screen->WebView()->url();
    Click("help");
    Click("mail");
    // Each link is either opened or refused with a warning: once the mail link's warning is
    // there, whatever the two clicks opened has been opened.
    const auto warned = [&] {
        for (const auto& line : m_log->lines)
            if (line.text == "A link of scheme mailto was not opened")
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return warned() && !m_links.urls.isEmpty(); }));
    EXPECT_EQ(m_links.urls, QList<QUrl>({QUrl("https://localhost/help")}));
    EXPECT_EQ(m_screen->WebView()->url(), before);
    EXPECT_TRUE(HasElement("deny"));
    EXPECT_TRUE(warned());

    // Every request of the view carried the language it had when it went out.
    for (const test::ServerRequest& request : RequestsUnder("/tumblr/")) {
        if (!IsApiRequest(request)) {
            EXPECT_EQ(request.headers.at("Accept-Language"), "fr") << request.path;
        }
    }

    // Cancelled: the cookie is gone, so the next sign-in asks for the login again.
    PressLogin(kSocialTumblr);
    EXPECT_TRUE(jar->All().isEmpty());
    m_control.language = QStringLiteral("ko");
    PressLogin(kSocialTumblr);
    // The view can still show the cancelled sign-in's authorisation page (allow and deny) until
    // the new login page has loaded: only allow without deny is the login page.
    ASSERT_TRUE(WaitFor(
        [&] { return m_screen->Form()->screens->currentIndex() == 1 && HasElement("allow") && !HasElement("deny"); }));
    EXPECT_NEAR(m_screen->WebView()->zoomFactor(), 0.4, 1e-6);  // the login page's
    const std::vector<test::ServerRequest> logins = RequestsUnder("/tumblr/login");
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.back().headers.at("Accept-Language"), "ko");
    EXPECT_EQ(logins.back().cookie, "");
    PressLogin(kSocialTumblr);
}

// -- the screen's own rules -------------------------------------------------------------------

TEST_F(SocialFixture, KeepMeSignedInFollowsTheBox)
{
    // Ticked while not signed in: nothing is stored.
    m_screen->KeepBox(kSocialFacebook)->setChecked(true);
    EXPECT_EQ(m_store.Get("Facebook"), QString());
    // Unticked before the sign-in completes: the record is not kept.
    m_screen->KeepBox(kSocialFacebook)->setChecked(false);
    ASSERT_TRUE(Drive(kSocialFacebook));
    EXPECT_EQ(m_store.Get("Facebook"), QString());
    EXPECT_FALSE(m_screen->KeepBox(kSocialFacebook)->isChecked());
    // Ticked while signed in: stored; unticked: removed.
    m_screen->KeepBox(kSocialFacebook)->setChecked(true);
    EXPECT_EQ(m_store.Get("Facebook").toStdString(), Record(kSocialFacebook));
    m_screen->KeepBox(kSocialFacebook)->setChecked(false);
    EXPECT_EQ(m_store.Get("Facebook"), QString());
    // Signing out of a kept network clears its box and removes the record.
    m_screen->KeepBox(kSocialFacebook)->setChecked(true);
    PressLogin(kSocialFacebook);  // SIGN OUT
    EXPECT_EQ(Status(kSocialFacebook), kNotSignedIn);
    EXPECT_FALSE(m_screen->KeepBox(kSocialFacebook)->isChecked());
    EXPECT_EQ(m_store.Get("Facebook"), QString());
    EXPECT_TRUE(m_screen->GetSocialTokens().empty());
}

// A network this launcher has no credentials for cannot sign anyone in: SIGN IN says so and
// stays SIGN IN, and nothing is asked of the network.
TEST_F(SocialFixture, ANetworkWithoutCredentialsSaysSoAndStaysSignedOut)
{
    const struct {
        int network;
        const char* key;  // the credential left out
        const char* name;
    } rows[] = {
        {kSocialFacebook, LauncherServices::kFacebookAppId, "Facebook"},
        {kSocialYouTube, LauncherServices::kGoogleClientId, "YouTube"},
        {kSocialTwitter, LauncherServices::kTwitterConsumerKey, "Twitter"},
        {kSocialTumblr, LauncherServices::kTumblrConsumerSecret, "Tumblr"},
    };
    const LauncherServices configured = LauncherServices::Current();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LauncherServices services = configured;
        services.SetValue(row.key, "");
        LauncherServices::SetCurrent(services);
        m_boxes.clear();
        m_server.Clear();
        SetSocialStandIns(m_server);
        PressLogin(row.network);
        QCoreApplication::processEvents();
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_EQ(QMessageBox::Information, m_boxes[0].icon);
        EXPECT_EQ(QStringLiteral("VESKCONNECT"), m_boxes[0].title);
        EXPECT_EQ(QStringLiteral("Signing in with %1 is not set up for this launcher.").arg(row.name), m_boxes[0].text);
        EXPECT_FALSE(IsSigningIn(row.network));
        for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr}) {
            EXPECT_EQ(m_screen->LoginButton(network)->text(), "SIGN IN");
            EXPECT_TRUE(m_screen->LoginButton(network)->isEnabled());
        }
        EXPECT_EQ(0, m_screen->Form()->screens->currentIndex());
        EXPECT_TRUE(m_server.Requests().empty());
    }
    LauncherServices::SetCurrent(configured);
}

TEST_F(SocialFixture, TheFormHasItsNamesTextsAndPictures)
{
    Ui::SocialMedia* form = m_screen->Form();
    EXPECT_EQ(form->screens->currentIndex(), 0);
    EXPECT_EQ(form->socialTitle->text(), "VESKCONNECT");
    EXPECT_EQ(form->socialTitle->geometry(), QRect(30, 18, 171, 31));
    EXPECT_EQ(form->tumblrLoginButton->geometry(), QRect(320, 246, 160, 23));
    // The sign-in view and its frame sit below the window's ribbon, which lies over the page's top.
    EXPECT_EQ(form->oAuthWebview->geometry(), QRect(11, 30, 492, 282));
    EXPECT_EQ(form->oAuthOverlay->geometry(), QRect(1, 21, 512, 302));
    EXPECT_TRUE(form->oAuthOverlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(form->socialBackButton->focusPolicy(), Qt::NoFocus);
    for (QLabel* picture : {form->facebookLabel, form->youtubeLabel, form->twitterLabel, form->tumblrLabel,
                            form->headerDivider, form->oAuthOverlay})
        EXPECT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull()) << picture->objectName().toStdString();
    // Two networks begin with the same letter: each row names its network.
    const std::pair<QLabel*, const char*> names[] = {{form->facebookLabel, "Facebook"},
                                                     {form->youtubeLabel, "YouTube"},
                                                     {form->twitterLabel, "Twitter"},
                                                     {form->tumblrLabel, "Tumblr"}};
    for (const auto& [picture, name] : names) {
        EXPECT_EQ(name, picture->toolTip().toStdString());
        EXPECT_EQ(name, picture->accessibleName().toStdString());
    }
    for (int network : {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr}) {
        EXPECT_EQ(m_screen->KeepBox(network)->text(), "Keep me signed in");
        EXPECT_EQ(m_screen->LoginButton(network)->text(), "SIGN IN");
        EXPECT_NE(m_screen->StatusLabel(network)->graphicsEffect(), nullptr);  // the drop shadow
    }
    EXPECT_EQ(m_screen->WebPage()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    EXPECT_EQ(m_screen->WebPage()->networkAccessManager(), m_screen->WebNetworkManager());
    test::SaveScreenshot(*m_screen, "social-signed-out");
}

}  // namespace
}  // namespace ZEL
