// The window's sign-in against the maker's account stand-in ("morva_auth" of the loopback
// server): what each result tells the player (box, balloon or nothing), signing out, the code
// without its dashes, a cookie kept across sign-ins, and the guest sign-in without a country.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include "WindowTestSupport.h"
#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/GameAuthKPX.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/window/VeskTooltipLabel.h"
#include "cinder/net/SettingsPaths.h"
#include "support/RecordingLogger.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

using namespace GameAuthResult;

// Builds the configuration text that each window parses. It has three depots that share one
// server, environment, AuthAPI and AuthUrl. "Account" has patch authentication 1 and game
// authentication 2. "Guest" has patch authentication 1 and a DelayedAuth whose URL is authUrl
// followed by "/commerce", falling back to the "Account" depot. "Outside" has patch authentication
// 3. The settings text is placed inside "Settings" as it is.
std::string SignInDocument(const std::string& authUrl, const std::string& settings, const std::string& scheme = "morva")
{
    const std::string common =
        "<PatchServerName>S</PatchServerName><EnvironmentName>E</EnvironmentName>"
        "<AuthAPI>" +
        scheme + "</AuthAPI><AuthUrl>" + authUrl + "</AuthUrl>";
    // Nothing is escaped while joining the pieces, so settings and authUrl must already be valid
    // XML text.
    return "<Config><Settings>" + settings +
           "</Settings><Depots>"
           "<Account Name=\"Account\">" +
           common +
           "<PatchName>Account</PatchName>"
           "<PatchAuthentication>1</PatchAuthentication><GameAuthentication>2</GameAuthentication></Account>"
           "<Guest Name=\"Guest\">" +
           common +
           "<PatchName>Guest</PatchName>"
           "<PatchAuthentication>1</PatchAuthentication>"
           "<DelayedAuth URL=\"" +
           authUrl +
           "/commerce\" AccountDepot=\"Account\"/></Guest>"
           "<Outside Name=\"Outside\">" +
           common +
           "<PatchName>Outside</PatchName><PatchAuthentication>3</PatchAuthentication></Outside>"
           "</Depots></Config>";
}

// Each test starts with a started window that has parsed SignInDocument and asked for the
// "Account" depot. Every message box is recorded in order and answered Ok. Patch runners come from
// the scripted factory, and the loopback server plays the account service.
class WindowSignInTest : public testing::Test {
protected:
    // The box script and the runner factory are installed before the window exists, because its
    // start can already show boxes. m_settingsElements and m_scheme are read here, so derived
    // fixtures set them before calling this SetUp.
    void SetUp() override
    {
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            m_boxes.push_back(box);
            return QMessageBox::Ok;
        });
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return m_runners.Create(director); });
        m_window = std::make_unique<VeskPatchUI>();
        m_window->ApplySettings();
        m_window->ParsePatchConfig(SignInDocument(m_server.HttpUrl(""), m_settingsElements, m_scheme).c_str());
        m_window->SetRequestedDepot("Account");
        // An ASSERT here stops the test before its body when the window does not start.
        ASSERT_TRUE(m_window->Start());
    }
    void TearDown() override
    {
        // A task still running would outlive the window. A timeout is reported as a failure but
        // teardown still goes on.
        EXPECT_TRUE(WaitIdle());
        // The window is destroyed while the scripted factory and box recording are still
        // installed; only then are the hooks cleared.
        m_window.reset();
        VeskPatchUI::SetPatchRunnerFactory(nullptr);
        SetMessageBoxScript(nullptr);
    }
    void Accounts(const std::string& json)
    {
        // Replaces the "/auth" rule wholesale. The json must be an object keyed by user name, with
        // fields such as password, token, cookies or error.
        m_server.SetRule("/auth", R"({"handler": "morva_auth", "accounts": )" + json + "}");
    }
    // Types the credentials and presses the login button; returns once the task has ended.
    void SignIn(const QString& user, const QString& password, const QString& code = QString())
    {
        // ASSERTs in this helper return only from the helper, so a disabled button leaves the test
        // running with the EXPECT failures that follow.
        Ui::veskpatchuiClass* ui = m_window->Form();
        ui->username->setText(user);
        ui->password->setText(password);
        ui->secondFactor->setText(code);
        ASSERT_TRUE(ui->loginButton->isEnabled());
        ui->loginButton->click();
        // Checked right after the click: the click starts the sign-in task before it returns.
        EXPECT_EQ(VeskPatchUI::TaskSignIn, m_window->TaskTypeRunning());
        ASSERT_TRUE(WaitIdle());
    }
    // A result as a back end would hand it over, then the queued slot.
    void Receive(int result, const std::string& token = "token")
    {
        // Skips the network entirely. The same result is placed in the response and passed as the
        // second argument.
        ResponseData response;
        response.authToken = token;
        response.result = result;
        m_window->ReceiveAuthToken(response, result);
        // Delivers the queued slot now, so its box, balloon or sign-out is visible when Receive
        // returns.
        QCoreApplication::sendPostedEvents();
    }
    bool WaitIdle()
    {
        // qWaitFor keeps processing events while polling, so the task's queued signals still
        // arrive. It returns false after 60000 ms.
        return QTest::qWaitFor([this] { return !m_window->IsTaskRunning(); }, 60000);
    }
    std::string LastBody() const
    {
        // Gives an empty string when the server recorded no "/auth" request.
        auto requests = m_server.RequestsFor("/auth");
        return requests.empty() ? std::string() : requests.back().body;
    }
    // Counts the tooltip singleton's queue, which is shared by every window, not just this one.
    int Balloons() const { return VeskTooltip::Instance()->Queue().size(); }

    std::string m_settingsElements;  // of the configuration's "Settings"
    std::string m_scheme = "morva";  // the depots' "AuthAPI"
    test::WindowEnvironment m_environment;
    test::TempFolder m_root;
    // m_root is declared first, so the folder exists before the server that serves from it is
    // built.
    test::TestServer m_server{m_root.Path().string()};
    test::ScriptedRunnerFactory m_runners;
    // Declared after the server and the runner factory, so it is destroyed before them.
    std::unique_ptr<VeskPatchUI> m_window;
    std::vector<MessageBoxRecord> m_boxes;
};

TEST_F(WindowSignInTest, ASuccessfulSignInKeepsTheResultAndMovesOn)
{
    // The cookie's expires value, 1900000000, is in seconds since the epoch.
    Accounts(R"({"bob@example.com": {"password": "pw", "cookies": ["sig=abc;expires=1900000000"]}})");
    SignIn("bob@example.com", "pw");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Success, m_window->SignIn().result);
    EXPECT_FALSE(m_window->SignIn().authToken.empty());
    EXPECT_EQ("sig=abc;expires=1900000000", m_window->SignIn().patchCookie);
    EXPECT_EQ(0, Balloons());
    // A successful sign-in empties the password field.
    EXPECT_TRUE(m_window->Form()->password->text().isEmpty());
    EXPECT_EQ("username=bob%40example.com&password=pw&channel=1&sendPatchURL", LastBody());

    // A later sign-in that brings no cookie keeps the earlier one and its expiry.
    Accounts(R"({"bob@example.com": {"password": "pw"}})");
    SignIn("bob@example.com", "pw");
    // The second answer has no cookies, so the result keeps both the cookie text and the expiry
    // read from it, 1900000000 seconds as a UTC time.
    EXPECT_EQ("sig=abc;expires=1900000000", m_window->SignIn().patchCookie);
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC), m_window->SignIn().cookieExpiry);
}

TEST_F(WindowSignInTest, ALanguageChangeKeepsWhatThePlayerTypedAndTheStoreOpensForIt)
{
    Accounts(R"({"carol@example.com": {"password": "pw"}})");
    Ui::veskpatchuiClass* ui = m_window->Form();
    ui->username->setText("carol@example.com");
    ui->password->setText("pw");
    ui->secondFactor->setText("12-34");
    // The form's retranslation (a language chosen, or the start's translators arriving late).
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the change synchronously, so the fields can be checked straight away.
    QCoreApplication::sendEvent(m_window.get(), &change);
    EXPECT_EQ("carol@example.com", ui->username->text());
    EXPECT_EQ("pw", ui->password->text());
    EXPECT_EQ("12-34", ui->secondFactor->text());

    // The code is cleared because this account has no token. The button is clicked directly,
    // without the SignIn helper's checks.
    ui->secondFactor->clear();
    ui->loginButton->click();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Success, m_window->SignIn().result);
    // The player's credential store (whose name goes to the game) is the account's.
    EXPECT_EQ("carol@example.com", m_window->Credentials()->Name());
}

TEST_F(WindowSignInTest, TheCodeIsSentWithoutItsDashes)
{
    Accounts(R"({"bob": {"password": "pw", "token": "123456"}})");
    // "12-34-56" loses its dashes to "123456". That matches the account's token, so the sign-in
    // succeeds and the body carries token=123456.
    SignIn("bob", "pw", "12-34-56");
    EXPECT_EQ(Success, m_window->SignIn().result);
    EXPECT_NE(std::string::npos, LastBody().find("token=123456"));
}

TEST_F(WindowSignInTest, ARefusedPasswordShowsABalloonThatEditingRemoves)
{
    Accounts(R"({"bob": {"password": "pw"}})");
    // A wrong password gives a balloon rather than a box. It also clears both the password and the
    // code that was typed.
    SignIn("bob", "wrong", "1-2");
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(1, Balloons());
    EXPECT_EQ(m_window->Form()->password, VeskTooltip::Instance()->Queue().first()->Anchor());
    EXPECT_TRUE(m_window->Form()->password->text().isEmpty());
    EXPECT_TRUE(m_window->Form()->secondFactor->text().isEmpty());
    // A second failure replaces the balloon.
    SignIn("bob", "wrong again");
    EXPECT_EQ(1, Balloons());
    // Any edit of the password field removes the balloon.
    QTest::keyClick(m_window->Form()->password, Qt::Key_A);
    EXPECT_EQ(0, Balloons());
}

TEST_F(WindowSignInTest, AMissingCodeShowsItsBalloonAtTheCodeField)
{
    // No server round trip: the result alone puts the balloon on the code field, not the password
    // field.
    Receive(SecondFactorRequired);
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(1, Balloons());
    EXPECT_EQ(m_window->Form()->secondFactor, VeskTooltip::Instance()->Queue().first()->Anchor());
}

// Results that the stand-in's error answers give, and the rest as a back end reports them.
struct ResultRow {
    // The value a back end reports.
    int result;
    // The number expected at the end of the box text, as "(Error #n)".
    int number;
    // Whether this failure clears the token kept from the earlier success.
    bool signsOut;
};

class WindowSignInResults : public WindowSignInTest, public testing::WithParamInterface<ResultRow> {};

TEST_P(WindowSignInResults, EachFailureShowsItsNumberInABox)
{
    const ResultRow& row = GetParam();
    // The default token "token" gives a sign-in that a failure can end. Any box it produced is
    // dropped next, so only the failure's box is counted.
    Receive(Success);  // an earlier sign-in, which some failures end
    m_boxes.clear();
    Receive(row.result);
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Authentication failed", m_boxes[0].title);
    EXPECT_TRUE(m_boxes[0].text.endsWith(QStringLiteral("(Error #%1)").arg(row.number)))
        << m_boxes[0].text.toStdString();
    // The token is empty exactly when the row says that result signs out. For example, row {6,
    // 2011, true} must clear it and row {2, 2005, false} must keep it.
    EXPECT_EQ(row.signsOut, m_window->SignIn().authToken.empty());
    EXPECT_EQ(0, Balloons());
}

// Results 6, 7 and 8 all show 2011, and 0, 23 and -1 all show 2006. Only 6, 7, 8 and 9 sign out.
INSTANTIATE_TEST_SUITE_P(Rows, WindowSignInResults,
                         testing::Values(ResultRow{2, 2005, false}, ResultRow{4, 2004, false},
                                         ResultRow{5, 2003, false}, ResultRow{6, 2011, true}, ResultRow{7, 2011, true},
                                         ResultRow{8, 2011, true}, ResultRow{9, 2010, true}, ResultRow{10, 2012, false},
                                         ResultRow{11, 2014, false}, ResultRow{12, 2015, false},
                                         ResultRow{13, 2013, false}, ResultRow{14, 2022, false},
                                         ResultRow{15, 2023, false}, ResultRow{16, 2024, false},
                                         ResultRow{17, 2025, false}, ResultRow{18, 2016, false},
                                         ResultRow{19, 2017, false}, ResultRow{20, 2018, false},
                                         ResultRow{22, 2027, false}, ResultRow{0, 2006, false},
                                         ResultRow{23, 2006, false}, ResultRow{-1, 2006, false}),
                         [](const testing::TestParamInfo<ResultRow>& info) {
                             // The index keeps names unique where numbers repeat. Row 0 is named
                             // Result0_2005, and the three 2011 rows differ only by index.
                             return "Result" + std::to_string(info.index) + "_" + std::to_string(info.param.number);
                         });

TEST_F(WindowSignInTest, TheStandInsErrorsReachTheirBoxes)
{
    Accounts(R"({"banned": {"password": "pw", "error": [403, "ACCOUNT_BANNED"]},
                 "expired": {"password": "pw", "error": [401, "TICKET_EXPIRED"]}})");
    SignIn("banned", "pw");
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(
        "Your account has been suspended or banned.  Please check your registered email for a message "
        "regarding this action, or contact customer support at support@vesk.example. (Error #2003)",
        m_boxes[0].text);
    // The button is still enabled after a failure, so a second attempt goes through.
    // TICKET_EXPIRED (401) gives 2011.
    SignIn("expired", "pw");
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_TRUE(m_boxes[1].text.endsWith("(Error #2011)"));
    // Page 0 of the screens is the login page, shown because the expired ticket signs the player
    // out.
    EXPECT_EQ(0, m_window->Form()->screens->currentIndex());  // signed out: the login page
}

// A server whose certificate is not trusted: the box says that the secure connection failed and
// why, not that the request was not valid, and the log keeps the transfer's own words.
TEST_F(WindowSignInTest, ATlsFailureSaysTheSecureConnectionFailed)
{
    // A rule is set even though the handshake fails. The empty request list checked later then
    // shows nothing got through, rather than that no rule matched.
    Accounts(R"({"grace": {"password": "pw"}})");
    // The fixture's window is destroyed before the new one is built, so only the window pointing
    // at the untrusted HTTPS address exists.
    m_window.reset();
    m_window = std::make_unique<VeskPatchUI>();
    m_window->ApplySettings();
    m_window->ParsePatchConfig(SignInDocument(m_server.HttpsBadUrl(""), m_settingsElements).c_str());
    m_window->SetRequestedDepot("Account");
    ASSERT_TRUE(m_window->Start());
    m_boxes.clear();  // the second window's start asks for the region
    // Scoped so that only lines logged during this sign-in are recorded.
    test::ScopedRecordingLogger logger;
    SignIn("grace", "pw");
    ASSERT_EQ(1u, m_boxes.size()) << m_boxes.back().title.toStdString() << ": " << m_boxes.back().text.toStdString();
    EXPECT_EQ("Authentication failed", m_boxes[0].title);
    const QString text = m_boxes[0].text;
    EXPECT_TRUE(text.startsWith("Could not make a secure connection to the authentication server"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("certificate")) << text.toStdString();  // the transfer's reason
    EXPECT_TRUE(text.endsWith("(Error #2016)")) << text.toStdString();
    // The handshake fails before any HTTP request exists, so the server records nothing.
    EXPECT_TRUE(m_server.RequestsFor("/auth").empty());  // nothing was sent to that server
    EXPECT_EQ(1, logger->Count([](const test::RecordingLogger::Line& line) {
        // rfind at position 0 tests for the prefix. The prefix is 59 characters, so the length
        // check (more than 60) needs at least two more characters of reason after it.
        return line.text.rfind("The secure connection to the authentication server failed: ", 0) == 0 &&
               line.text.size() > 60;
    }));
}

// A launcher handed its credentials from outside (the simple interface and a depot that signs
// in with them at once) closes after a refused sign-in: the player is told why, and not asked
// to cancel a patch that never ran while the sign-in's task was still ending.
TEST_F(WindowSignInTest, ARefusedSignInFromOutsideClosesWithoutAskingAboutAPatch)
{
    m_window.reset();
    m_window = std::make_unique<VeskPatchUI>();
    m_window->ApplySettings();
    m_window->ParsePatchConfig(SignInDocument(m_server.HttpsBadUrl(""), m_settingsElements).c_str());
    // Simple mode with the "Outside" depot (patch authentication 3) signs in during Start. The
    // sign-in then fails with 2016 against the untrusted address.
    m_window->SetSimpleMode(true);
    m_window->SetRequestedDepot("Outside");
    ASSERT_TRUE(m_window->Start());
    // The window is shown so that closing it can be seen in isVisible.
    m_window->show();
    m_boxes.clear();  // the second window's start asks for the region
    ASSERT_EQ(VeskPatchUI::TaskSignIn, m_window->TaskTypeRunning());
    ASSERT_TRUE(WaitIdle());
    // Checked before the count, so an unexpected "Cancel patch" box is named in the failure
    // output.
    for (const MessageBoxRecord& box : m_boxes)
        EXPECT_NE("Cancel patch", box.title) << box.text.toStdString();
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Authentication failed", m_boxes[0].title);
    EXPECT_TRUE(m_boxes[0].text.endsWith("(Error #2016)")) << m_boxes[0].text.toStdString();
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(WindowSignInTest, ASuccessWithoutATokenIsAnInvalidResponse)
{
    // An empty token turns Success into the invalid-response box, 2004.
    Receive(Success, "");
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("An Invalid Response was received from the server. (Error #2004)", m_boxes[0].text);
}

TEST_F(WindowSignInTest, AGuestWithoutACountryIsNotSignedIn)
{
    // Qt names a locale with a country as language_COUNTRY, for example en_US. The test needs a
    // system locale without one.
    if (QLocale::system().name().contains(QLatin1Char('_')))
        GTEST_SKIP() << "the system locale names a country";
    m_window->Form()->combo_patches->setCurrentText("Guest");
    test::ScopedRecordingLogger logger;
    // The EULA box is ticked so that only the missing country can stop the sign-in.
    m_window->Form()->EULACheckbox->setChecked(true);
    m_window->Form()->loginButton->click();
    // Nothing starts and no box is shown; the only trace is log entry 2037.
    EXPECT_FALSE(m_window->IsTaskRunning());
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_NE(nullptr, logger->Find(2037));
    EXPECT_EQ("Failed to determine country code.", logger->Find(2037)->text);
}

TEST_F(WindowSignInTest, ARefusedGuestGoesOnWithTheAccountDepot)
{
    m_window->Form()->combo_patches->setCurrentText("Guest");
    ASSERT_EQ("Guest", std::string(m_window->CurrentDepot().Name.c_str()));
    // A sign-in task still runs when the result arrives.
    m_runners.Add({test::script::WaitFor(test::RunnerCommand::Resume)});
    PatcherTask* task = m_runners.Create(nullptr);
    m_window->SetRunningTask(VeskPatchUI::TaskSignIn, task);
    Receive(LoginFailed);
    // A refused guest switches both the current depot and the combo box to the DelayedAuth's
    // AccountDepot, "Account". No box and no balloon are shown.
    EXPECT_EQ("Account", std::string(m_window->CurrentDepot().Name.c_str()));
    EXPECT_EQ("Account", m_window->Form()->combo_patches->currentText());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(0, Balloons());
    // The task is released so that TearDown's WaitIdle can finish.
    AsPatchRunner(task)->Resume();
}

// The web query a sign-in at the maker's account server gives: its ticket's mobile-key flags,
// on the advertising view's address when the configuration says so, and in the settings file.
struct QueryRow {
    // Used as the test name.
    const char* name;
    // The "/auth" accounts json.
    const char* accounts;
    // Typed into the code field; its dashes are removed before sending.
    const char* code;
    const char* carries;  // the configuration's "AdUrlSignInQuery"
    // Expected from WebQuery() after the sign-in.
    const char* webQuery;
    const char* items;  // the query after "lang" and "region"
    // Expected keys and values in the settings file's "SignInQuery" group.
    QMap<QString, QString> saved;
};

class WindowSignInQuery : public WindowSignInTest, public testing::WithParamInterface<QueryRow> {
protected:
    void SetUp() override
    {
        // The ad page is served as HTML from the temp folder, so the view's request reaches the
        // server and is recorded.
        m_server.SetRule("/en/ads.html", R"({"content_type": "text/html"})");
        m_root.Write("en/ads.html", "<html><body>Ad</body></html>");
        // Set before the base SetUp, which parses the configuration from these elements.
        m_settingsElements = "<AdUrl>" + m_server.HttpUrl("/en/ads.html") + "</AdUrl><AdUrlSignInQuery>" +
                             GetParam().carries + "</AdUrlSignInQuery>";
        WindowSignInTest::SetUp();
    }
};

TEST_P(WindowSignInQuery, TheTicketsFlagsReachTheAdViewAndTheSettings)
{
    const QueryRow& row = GetParam();
    Accounts(row.accounts);
    SignIn("bob", "pw", row.code);
    ASSERT_EQ(Success, m_window->SignIn().result);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(row.webQuery, m_window->WebQuery().toStdString());
    // With row WithTheMobileKey, the expected query is "lang=<code>&region=<region>&1=1&2=1". With
    // carries "0" the flags stay out and only lang and region remain.
    const std::string query = "lang=" + m_window->Settings()->LanguageCode().toStdString() +
                              "&region=" + m_window->Settings()->Region().toStdString() + row.items;
    const QUrl requested = m_window->Form()->webViewAds->page()->mainFrame()->requestedUrl();
    EXPECT_EQ(query, requested.query().toStdString());
    // The page is fetched with them.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Only an exact match of the whole query counts.
            for (const auto& request : m_server.RequestsFor("/en/ads.html"))
                if (request.query == query)
                    return true;
            return false;
        },
        60000));

    // The sign-in saved the login settings: the items are the group's keys.
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.beginGroup("SignInQuery");
    QMap<QString, QString> saved;
    for (const QString& key : settings.childKeys())
        saved[key] = settings.value(key).toString();
    EXPECT_EQ(row.saved, saved);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowSignInQuery,
                         testing::Values(QueryRow{"WithTheMobileKey",
                                                  R"({"bob": {"password": "pw", "token": "123456"}})",
                                                  "123-456",
                                                  "1",
                                                  "1=1&2=1",
                                                  "&1=1&2=1",
                                                  {{"1", "1"}, {"2", "1"}}},
                                         QueryRow{"WithoutAMobileKey",
                                                  R"({"bob": {"password": "pw"}})",
                                                  "",
                                                  "1",
                                                  "1=0&2=0",
                                                  "&1=0&2=0",
                                                  {{"1", "0"}, {"2", "0"}}},
                                         QueryRow{"NotCarriedByTheAdAddress",
                                                  R"({"bob": {"password": "pw", "token": "123456"}})",
                                                  "123456",
                                                  "0",
                                                  "1=1&2=1",
                                                  "",
                                                  {{"1", "1"}, {"2", "1"}}}),
                         [](const testing::TestParamInfo<QueryRow>& info) { return std::string(info.param.name); });

TEST_F(WindowSignInTest, ASuccessWithoutATicketEmptiesTheWebQuery)
{
    AuthSchemeFromName("morva");
    // The token is an "OK" line followed by authInfo, whose ticket has both mobileKeyAvailable and
    // authenticatedWithMobileKey true. That gives 1=1&2=1.
    Receive(Success,
            "OK\n<authInfo><ticket expirationDate=\"2030-01-01T00:00:00Z\" mobileKeyAvailable=\"true\" "
            "authenticatedWithMobileKey=\"true\"/></authInfo>");
    EXPECT_EQ("1=1&2=1", m_window->WebQuery());
    // A success with an empty token updates the query too (and is reported as 2004).
    Receive(Success, "");
    EXPECT_EQ("", m_window->WebQuery());
}

// A signed service's back end gets its constant from the launcher's services table: the
// window hands it in.
class WindowSignedSignInTest : public WindowSignInTest {
protected:
    static constexpr const char* kConstant = "0123456789abcdefghijklmno";  // 25 characters

    void SetUp() override
    {
        m_saved = LauncherServices::Current();
        LauncherServices services = m_saved;
        // Only the signing constant changes; the other services keep the saved values.
        services.SetValue(LauncherServices::kKpxSigningConstant, kConstant);
        LauncherServices::SetCurrent(services);
        // The machine's own name may not resolve on a build machine.
        GameAuthKPX::SetLocalHostName("localhost");
        // Set before the base SetUp, so SignInDocument writes "kpx" into each depot's AuthAPI.
        m_scheme = "kpx";
        WindowSignInTest::SetUp();
    }
    void TearDown() override
    {
        // The base TearDown runs first, so the window is gone before the host name and services
        // are reset.
        WindowSignInTest::TearDown();
        GameAuthKPX::SetLocalHostName("");
        LauncherServices::SetCurrent(m_saved);
    }
    LauncherServices m_saved;
};

TEST_F(WindowSignedSignInTest, TheConfiguredConstantSignsTheRequest)
{
    m_server.SetRule("/api", R"({"handler": "kpx_auth", "constant": ")" + std::string(kConstant) +
                                 R"(", "accounts": {"bob": {"password": "pw"}}})");
    SignIn("bob", "pw");
    EXPECT_EQ(Success, m_window->SignIn().result);
    ASSERT_EQ(1u, m_server.RequestsFor("/api").size());
    // Exactly one request was made, and the constant itself does not appear in its body.
    EXPECT_EQ(std::string::npos, m_server.RequestsFor("/api")[0].body.find(kConstant));
}

}  // namespace
}  // namespace ZEL
