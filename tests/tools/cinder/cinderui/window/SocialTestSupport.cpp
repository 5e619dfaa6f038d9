/*
 * Builds the shared harness for the social screen's tests. SocialServicesAt points every network
 * address at a path of the loopback server and sets the app keys that the rules from
 * SocialStandInRules check; SetSocialStandIns and Override install those rules as JSON objects.
 * SocialFixture's constructor trusts the test CA, installs services and rules, captures desktop
 * links and message boxes, opens the store, and only then creates the screen and its driver; the
 * destructor drops the driver and screen before restoring the process-wide settings.
 * SocialPageDriver counts the web view's finished loads so it clicks "allow" once per new page.
 * Settle waits until no reply is running and queued work has run.
 */
#include "SocialTestSupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSslCertificate>
#include <QTest>
#include <QWebFrame>
#include <QWebView>

#include "ui_SocialMedia.h"

namespace ZEL::test {
namespace {

const char kTwitterKeys[] = R"("consumer_key": "tw-key", "consumer_secret": "tw-secret")";
const char kTumblrKeys[] = R"("consumer_key": "tb-key", "consumer_secret": "tb-secret")";

}  // namespace

LauncherServices SocialServicesAt(const TestServer& server, LauncherServices services)
{
    const auto at = [&server](const char* path) { return server.HttpsUrl(path); };
    services.SetValue(LauncherServices::kSocialRedirectUrl, server.HttpsUrl("", "127.0.0.1"));
    services.SetValue(LauncherServices::kFacebookWebUrl, at("/facebook"));
    services.SetValue(LauncherServices::kFacebookGraphUrl, at("/graph"));
    services.SetValue(LauncherServices::kTwitterApiUrl, at("/twitter"));
    services.SetValue(LauncherServices::kGoogleAccountsUrl, at("/google"));
    services.SetValue(LauncherServices::kGoogleApiUrl, at("/googleapis"));
    services.SetValue(LauncherServices::kYouTubeDataUrl, at("/gdata"));
    services.SetValue(LauncherServices::kTumblrWebUrl, at("/tumblr"));
    services.SetValue(LauncherServices::kTumblrApiUrl, at("/tumblrapi"));
    // The app credentials must match the members of SocialStandInRules, e.g. "fb-app" equals the
    // Facebook dialog rule's client_id.
    services.SetValue(LauncherServices::kFacebookAppId, "fb-app");
    services.SetValue(LauncherServices::kTwitterConsumerKey, "tw-key");
    services.SetValue(LauncherServices::kTwitterConsumerSecret, "tw-secret");
    services.SetValue(LauncherServices::kGoogleClientId, "g-client");
    services.SetValue(LauncherServices::kGoogleClientSecret, "g-secret");
    services.SetValue(LauncherServices::kTumblrConsumerKey, "tb-key");
    services.SetValue(LauncherServices::kTumblrConsumerSecret, "tb-secret");
    return services;
}

const std::map<std::string, std::string>& SocialStandInRules()
{
    // Built once as a function-local static. Each value is a list of members without braces, so
    // Override can append further members before the object is closed.
    static const std::map<std::string, std::string> rules = {
        {"/facebook/dialog/oauth", R"("handler": "facebook_dialog", "client_id": "fb-app")"},
        {"/graph/me", R"("handler": "facebook_me", "name": "Fay Player")"},
        {"/twitter/oauth/request_token", std::string(R"("handler": "oauth1_request_token", )") + kTwitterKeys},
        {"/twitter/oauth/authorize", R"("handler": "oauth1_authorize")"},
        {"/twitter/oauth/access_token",
         std::string(R"("handler": "oauth1_access_token", "screen_name": "vesk_player", )") + kTwitterKeys},
        {"/twitter/1/account/verify_credentials.json",
         std::string(R"("handler": "twitter_verify_credentials", )") + kTwitterKeys},
        {"/google/o/oauth2/auth", R"("handler": "google_auth", "client_id": "g-client")"},
        {"/google/o/oauth2/token",
         R"("handler": "google_token", "client_id": "g-client", "client_secret": "g-secret")"},
        {"/googleapis/oauth2/v1/tokeninfo", R"("handler": "google_tokeninfo")"},
        {"/gdata/feeds/api/users/default", R"("handler": "gdata_user", "username": "vesktuber")"},
        {"/tumblr/oauth/request_token", std::string(R"("handler": "oauth1_request_token", )") + kTumblrKeys},
        {"/tumblr/oauth/authorize", R"("handler": "oauth1_authorize", "login": "/tumblr/login", "cancel_key": "deny")"},
        {"/tumblr/login", R"("handler": "oauth1_login")"},
        {"/tumblr/oauth/access_token", std::string(R"("handler": "oauth1_access_token", )") + kTumblrKeys},
        {"/tumblrapi/v2/user/info", std::string(R"("handler": "tumblr_user_info", )") + kTumblrKeys},
    };
    return rules;
}

void SetSocialStandIns(TestServer& server)
{
    // Each member list becomes one JSON object, e.g. {"handler": "google_tokeninfo"}.
    for (const auto& [path, members] : SocialStandInRules())
        server.SetRule(path, "{" + members + "}");
}

SocialPageDriver::SocialPageDriver(SocialMedia& screen, const TestServer& server) : m_screen(screen), m_server(server)
{
    // Counts every finished load, successful or not. The connection is kept so the destructor can
    // cut it: the lambda captures the driver, and the screen may outlive it.
    m_counting = QObject::connect(m_screen.WebView(), &QWebView::loadFinished, [this](bool) { ++m_loads; });
}

SocialPageDriver::~SocialPageDriver()
{
    // Without this, a later loadFinished would increment a destroyed driver's counter.
    QObject::disconnect(m_counting);
}

bool SocialPageDriver::HasElement(const char* id) const
{
    // The id is placed into the script text unchanged, so it must be a plain id without quotes. A
    // missing element yields false.
    return m_screen.WebView()
        ->page()
        ->mainFrame()
        ->evaluateJavaScript(QStringLiteral("document.getElementById('%1') != null").arg(QLatin1String(id)))
        .toBool();
}

void SocialPageDriver::Click(const char* id)
{
    // Drive checks HasElement first; calling this for a missing element does nothing useful in the
    // page.
    m_screen.WebView()->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
}

void SocialPageDriver::Tick(const char* id)
{
    // Sets the property directly; unlike a user's click, this fires no click or change event.
    m_screen.WebView()->page()->mainFrame()->evaluateJavaScript(
        QStringLiteral("document.getElementById('%1').checked = true").arg(QLatin1String(id)));
}

void SocialPageDriver::PressLogin(int network)
{
    m_screen.LoginButton(network)->click();
}

bool SocialPageDriver::IsSigningIn(int network) const
{
    // The button reads "CANCEL" only while a sign-in is under way; Drive stops once that changes.
    return m_screen.LoginButton(network)->text() == QLatin1String("CANCEL");
}

bool SocialPageDriver::Drive(int network, const std::function<void()>& onPage)
{
    PressLogin(network);
    // The count is taken after the press, so only loads that finish afterwards are handled.
    int handled = m_loads;
    const bool ended = QTest::qWaitFor(
        [&] {
            // Only this sign-in's pages: the web page shows once the first of them has loaded.
            if (m_loads != handled && m_screen.CurrentNetwork() == network &&
                m_screen.Form()->screens->currentIndex() == 1 && HasElement("allow")) {
                // Moving the mark means each finished page gets at most one onPage call and one
                // click, although qWaitFor polls the lambda repeatedly.
                handled = m_loads;
                if (onPage)
                    onPage();
                Click("allow");
            }
            return !IsSigningIn(network);
        },
        60000);
    // On a timeout, every request the server saw is listed with its status, to show where the
    // sign-in stopped.
    if (!ended) {
        std::string seen;
        for (const ServerRequest& request : m_server.Requests())
            seen += "\n  " + request.method + " " + request.path + "?" + request.query + " -> " +
                    std::to_string(request.status);
        ADD_FAILURE() << "the sign-in did not end; the view shows "
                      << m_screen.WebView()->url().toString().toStdString() << "; requests:" << seen;
    }
    return ended;
}

// Members are built in declaration order, not in this list's order: the environment, server,
// control, boxes and links come before the store and the saved settings. The server and store both
// use the environment's folder.
SocialFixture::SocialFixture()
    : m_server(m_environment.Folder() / "www"),
      m_store(QString::fromStdString(m_environment.Folder() / "veskconnect.cfg")),
      m_savedServices(LauncherServices::Current()),
      m_savedTls(QSslConfiguration::defaultConfiguration())
{
    // The CA is added to the process default before any request is sent, so HTTPS to the test
    // server verifies. The saved copy is put back in the destructor.
    QSslConfiguration tls = m_savedTls;
    tls.setCaCertificates(tls.caCertificates() +
                          QSslCertificate::fromPath(QString::fromStdString(TestServer::CaFile()), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(tls);
    LauncherServices::SetCurrent(SocialServicesAt(m_server, LauncherServices()));
    SetSocialStandIns(m_server);

    // openUrl calls for http and https go to UrlRecorder::Open by slot name instead of the
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_links, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_links, "Open");
    // Every message box is recorded and answered Ok without being shown.
    SetMessageBoxScript([this](const MessageBoxRecord& box) {
        m_boxes.push_back(box);
        return QMessageBox::Ok;
    });
    // This is the account and password the tests pass to TestStoredTokens. The result is not
    // checked here.
    m_store.Open("player", "secret");
    m_screen = std::make_unique<SocialMedia>();
    // The screen keeps pointers to the fixture's control and store. Both outlive it, because the
    // destructor resets the screen first.
    m_screen->SetSocialControl(&m_control);
    m_screen->SetCredentialStore(&m_store);
    m_screen->resize(510, 408);
    m_driver = std::make_unique<SocialPageDriver>(*m_screen, m_server);
}

SocialFixture::~SocialFixture()
{
    // The driver goes before the screen it references, and the screen goes before the handlers,
    // services and TLS settings it may use are restored.
    m_driver.reset();
    m_screen.reset();
    SetMessageBoxScript(nullptr);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    LauncherServices::SetCurrent(m_savedServices);
    QSslConfiguration::setDefaultConfiguration(m_savedTls);
}

void SocialFixture::Override(const std::string& path, const std::string& members)
{
    m_server.SetRule(path, "{" + SocialStandInRules().at(path) + ", " + members + "}");
}

bool SocialFixture::WaitFor(const std::function<bool()>& condition)
{
    // Processes events while polling; false if the condition still fails after 60000 ms.
    return QTest::qWaitFor(condition, 60000);
}

bool SocialFixture::Settle(const std::string& held)
{
    const QString heldPath = QString::fromStdString(held);
    // Looks at every network manager anywhere under the screen (findChildren is recursive) and
    // each reply under it. Replies whose path starts with a non-empty `held` are skipped.
    const auto busy = [&] {
        for (const QNetworkAccessManager* manager : m_screen->findChildren<QNetworkAccessManager*>())
            for (const QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
                if (reply->isRunning() && (heldPath.isEmpty() || !reply->url().path().startsWith(heldPath)))
                    return true;
        return false;
    };
    // A step queued before the sentinel runs before it, and may send a request of its own.
    for (;;) {
        // A pass can wait up to 60 s for idle managers and again for the sentinel. The loop ends
        // only when the managers are idle after the sentinel has run.
        if (!WaitFor([&] { return !busy(); }))
            return false;
        bool sentinel = false;
        // A queued call is posted behind the events already waiting, so when it sets the flag,
        // everything queued before it has run.
        QMetaObject::invokeMethod(
            m_screen.get(), [&sentinel] { sentinel = true; }, Qt::QueuedConnection);
        if (!WaitFor([&] { return sentinel; }))
            return false;
        // Work that ran before the sentinel may have started a request; if so, wait again.
        if (!busy())
            return true;
    }
}

QString SocialFixture::Status(int network) const
{
    return m_screen->StatusLabel(network)->text();
}

std::string SocialFixture::Record(int network) const
{
    const std::map<int, SocialCredential> tokens = m_screen->GetSocialTokens();
    const auto found = tokens.find(network);
    // Empty when the screen holds no sign-in for the network.
    return found == tokens.end() ? std::string() : found->second.toStdString();
}

std::vector<ServerRequest> SocialFixture::RequestsUnder(const std::string& prefix) const
{
    std::vector<ServerRequest> chosen;
    for (const ServerRequest& request : m_server.Requests())
        if (request.path.rfind(prefix, 0) == 0)
            chosen.push_back(request);
    return chosen;
}

QStringList SocialFixture::BoxTexts() const
{
    QStringList texts;
    // In the order the boxes were shown.
    for (const MessageBoxRecord& box : m_boxes)
        texts.append(box.text);
    return texts;
}

}  // namespace ZEL::test
