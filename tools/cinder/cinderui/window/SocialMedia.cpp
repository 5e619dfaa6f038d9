/*
 * Runs the social sign-in screen: a list page with a status label, a "keep signed in" box and a
 * button for each of four networks, plus a web page where a network's sign-in runs in an embedded
 * view. A sign-in starts with BeginSignIn and ends through CompleteSignIn or AbortSignIn, both of
 * which finish in CancelSignIn. CancelSignIn closes the web page, empties its cookies and redraws
 * every row from the session's tokens and the credential store. The live network and serial tell
 * which replies still belong to a running sign-in. Row texts double as button state, so every
 * redraw uses the current language.
 */
#include "cinder/cinderui/window/SocialMedia.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSslError>
#include <QWebFrame>
#include <QWebView>

#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/codec/SocialReplies.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/MobileBrowserImpersonatingWebPage.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/SocialControl.h"
#include "cinder/cinderui/window/SocialLoginNetworkAccessManager.h"
#include "log/Logger.h"
#include "ui_SocialMedia.h"

namespace ZEL {
namespace {

// Disambiguation for the screen's translated texts, so that "SIGN IN" here is translated
// separately from the same text elsewhere.
const char kSocial[] = "Social";
// Indexes of the list page and the web page in the screens stack.
const int kListPage = 0;
const int kWebPage = 1;
// The order in which the screen draws and reloads the networks.
const int kScreenOrder[] = {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr};

}  // namespace

SocialMedia::SocialMedia(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::SocialMedia>())
{
    ui->setupUi(this);
    ui->screens->setCurrentIndex(kListPage);

    // The sign-in view's manager; the token check and the sign-in API requests each get a manager
    // of their own below.
    m_webManager = new SocialLoginNetworkAccessManager(this);
    // The page is owned here rather than by the view, which is why the destructor detaches it from
    // the view first.
    m_page = std::make_unique<MobileBrowserImpersonatingWebPage>();
    ui->oAuthWebview->setPage(m_page.get());
    m_page->setNetworkAccessManager(m_webManager);
    connect(m_webManager, &QNetworkAccessManager::sslErrors, this, &SocialMedia::slot_sslErrors);
    // The view stops once the event loop runs, unless a new sign-in has begun loading by then.
    connect(
        this, &SocialMedia::signal_socialLoginFinished, this,
        [this] {
            if (m_currentNetwork == kSocialNone)
                ui->oAuthWebview->stop();
        },
        Qt::QueuedConnection);

    for (int network : kScreenOrder) {
        AddDropShadow(StatusLabel(network));
        AddDropShadow(KeepBox(network));
    }
    // Twitter and Tumblr share their first letter: each row's picture carries its network's name.
    const std::pair<QLabel*, int> pictures[] = {{ui->facebookLabel, kSocialFacebook},
                                                {ui->youtubeLabel, kSocialYouTube},
                                                {ui->twitterLabel, kSocialTwitter},
                                                {ui->tumblrLabel, kSocialTumblr}};
    for (const auto& [picture, network] : pictures) {
        const QString name = QString::fromStdString(SocialNetworkName(network));
        picture->setToolTip(name);
        picture->setAccessibleName(name);
    }
    // Mouse clicks pass through the overlay to the widgets beneath it.
    ui->oAuthOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The view follows no clicked link itself: every clicked link goes to webLinkClicked instead
    // of loading in the view.
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(m_page.get(), &QWebPage::linkClicked, this, &SocialMedia::webLinkClicked);
    // The view's load signals reach the slots named after it through the form's binding.

    m_tokenTestManager = new QNetworkAccessManager(this);
    connect(m_tokenTestManager, &QNetworkAccessManager::finished, this, &SocialMedia::slot_socialTokenTested);
    connect(m_tokenTestManager, &QNetworkAccessManager::sslErrors, this, &SocialMedia::slot_sslErrors);
    m_oauthManager = new QNetworkAccessManager(this);
    connect(m_oauthManager, &QNetworkAccessManager::finished, this, &SocialMedia::slot_oauthNetworkReply);
    connect(m_oauthManager, &QNetworkAccessManager::sslErrors, this, &SocialMedia::slot_sslErrors);
}

// The override cursor is a stack in QApplication, so a load still running at destruction would
// otherwise leave the busy cursor in place.
SocialMedia::~SocialMedia()
{
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
    // The view still shows the page: let it go before the page is deleted.
    ui->oAuthWebview->setPage(nullptr);
}

QWebView* SocialMedia::WebView() const
{
    return ui->oAuthWebview;
}

// These map a network to its row's widgets and give nullptr for any other value. Only AbortSignIn
// checks for nullptr; the other callers pass only the networks of kScreenOrder.
QLabel* SocialMedia::StatusLabel(int network) const
{
    switch (network) {
    case kSocialFacebook: return ui->facebookStatusText;
    case kSocialTwitter: return ui->twitterStatusText;
    case kSocialYouTube: return ui->youtubeStatusText;
    case kSocialTumblr: return ui->tumblrStatusText;
    default: return nullptr;
    }
}

QCheckBox* SocialMedia::KeepBox(int network) const
{
    switch (network) {
    case kSocialFacebook: return ui->facebookCheckbox;
    case kSocialTwitter: return ui->twitterCheckbox;
    case kSocialYouTube: return ui->youtubeCheckbox;
    case kSocialTumblr: return ui->tumblrCheckbox;
    default: return nullptr;
    }
}

QPushButton* SocialMedia::LoginButton(int network) const
{
    switch (network) {
    case kSocialFacebook: return ui->facebookLoginButton;
    case kSocialTwitter: return ui->twitterLoginButton;
    case kSocialYouTube: return ui->youtubeLoginButton;
    case kSocialTumblr: return ui->tumblrLoginButton;
    default: return nullptr;
    }
}

QString SocialMedia::Tr(const char* text, const char* comment)
{
    return tr(text, comment);
}

// The language the sign-in view's requests announce; empty without a social control.
QString SocialMedia::Language() const
{
    return m_socialControl ? m_socialControl->GetLanguage() : QString();
}

// A row counts as signed in when this session holds a token for it, and as remembered when the
// credential store has a non-empty entry under the network's name.
void SocialMedia::RefreshView()
{
    for (int network : kScreenOrder) {
        const auto found = m_tokens.find(network);
        const bool signedIn = found != m_tokens.end();
        const bool remembered =
            m_credentialStore && !m_credentialStore->Get(QString::fromStdString(SocialNetworkName(network))).isEmpty();
        ShowNetworkStatus(signedIn, remembered, signedIn ? found->second : SocialCredential(), network);
    }
}

// setChecked fires the box's stateChanged only when the state actually changes. Unticking runs
// ForgetToken for the network; ticking with a session token runs RememberToken. Example: signing
// out a remembered network unticks its box and so forgets the stored token. The shown name is
// HTML-escaped because the label renders rich text.
void SocialMedia::ShowNetworkStatus(bool signedIn, bool remembered, const SocialCredential& record, int network)
{
    // Setting a box runs the "Keep me signed in" rule through its signal.
    if (signedIn) {
        const QString name = QString::fromStdString(SocialShownName(record.toStdString()));
        KeepBox(network)->setChecked(remembered);
        StatusLabel(network)->setText(
            Tr("<font color=\"white\">SIGNED IN AS</font> <font color=\"#21e500\">%1</font>", kSocial)
                .arg(name.toHtmlEscaped()));
        LoginButton(network)->setText(Tr("SIGN OUT", kSocial));
    } else {
        KeepBox(network)->setChecked(false);
        StatusLabel(network)->setText(Tr("STATUS: <font color=\"white\">NOT SIGNED IN</font>", kSocial));
        LoginButton(network)->setText(Tr("SIGN IN", kSocial));
    }
}

// Dispatches on the button's current text, compared against the same translation that set it. Any
// text other than SIGN IN or SIGN OUT is the CANCEL of a running sign-in.
void SocialMedia::OnLoginButton(int network)
{
    const QString text = LoginButton(network)->text();
    if (text == Tr("SIGN IN", kSocial)) {
        if (!HasCredentials(network)) {
            // Without the launcher's own credentials at the network no sign-in can succeed.
            ShowMessageBox(window(), QMessageBox::Information, ui->socialTitle->text(),
                           Tr("Signing in with %1 is not set up for this launcher.")
                               .arg(QString::fromStdString(SocialNetworkName(network))),
                           QMessageBox::Ok);
            return;
        }
        StartSignIn(network);
    } else if (text == Tr("SIGN OUT", kSocial))
        SignOut(network);
    else
        CancelSignIn();  // "CANCEL" while its sign-in runs
}

void SocialMedia::OnKeepSignedInChanged(int network, bool ticked)
{
    if (!ticked)
        ForgetToken(network);
    else if (const auto found = m_tokens.find(network); found != m_tokens.end())
        RememberToken(network, found->second);
    // Ticked before signing in: read again when the sign-in completes.
}

// Each sign-in gets a fresh serial, so replies carrying an older serial no longer match the live
// one. Tokens from an earlier attempt are cleared. Every button except this network's is disabled,
// so only one sign-in runs at a time, and this network's button becomes CANCEL.
void SocialMedia::BeginSignIn(int network)
{
    m_currentNetwork = network;
    m_liveNetwork = network;
    m_liveSerial = ++m_signInSerial;
    m_requestToken.clear();
    m_requestTokenSecret.clear();
    m_accessToken.clear();
    m_accessTokenSecret.clear();
    m_refreshToken.clear();
    for (int each : kScreenOrder)
        LoginButton(each)->setEnabled(false);
    LoginButton(network)->setEnabled(true);
    LoginButton(network)->setText(Tr("CANCEL", kSocial));
    GetLogger()->Log(LogLevelInfo, 0, 0, "Social sign-in to {0} started", SocialNetworkName(network));
}

// The token is kept for the session whether or not it is remembered; CancelSignIn then closes the
// page and redraws the row as signed in.
void SocialMedia::CompleteSignIn(int network, const SocialCredential& record, bool remember)
{
    m_tokens[network] = record;
    if (remember)
        RememberToken(network, record);
    GetLogger()->Log(LogLevelInfo, 0, 0, "Social sign-in to {0} completed", SocialNetworkName(network));
    CancelSignIn();
}

// A network without a row is only cancelled. One with a row loses its session token, and if its
// box was ticked, unticking it forgets the stored token through the box's signal.
void SocialMedia::AbortSignIn(int network)
{
    if (KeepBox(network) != nullptr) {
        m_tokens.erase(network);
        KeepBox(network)->setChecked(false);
    }
    CancelSignIn();
}

void SocialMedia::CancelSignIn()
{
    // Replies of the sign-in that still arrive are dropped from now on.
    m_liveSerial = 0;
    m_liveNetwork = kSocialNone;
    CloseWebPage();
    // The buttons that BeginSignIn disabled are enabled again before the redraw resets their
    // texts.
    for (int network : kScreenOrder)
        LoginButton(network)->setEnabled(true);
    RefreshView();
}

void SocialMedia::CloseWebPage()
{
    // Cleared before the signal is emitted, because the signal's queued handler stops the view
    // only if no new sign-in has set the network again by the time it runs. Cookies are emptied at
    // every close, so the next sign-in starts with none.
    m_currentNetwork = kSocialNone;
    emit signal_socialLoginFinished();
    SocialLoginNetworkAccessManager::ClearCookies(m_webManager);
    ui->screens->setCurrentIndex(kListPage);
}

// Drops only the session token; the redraw then unticks the box, which forgets a stored token if
// the box was ticked.
void SocialMedia::SignOut(int network)
{
    m_tokens.erase(network);
    RefreshView();
}

void SocialMedia::ShowLoginFailed(const QString& text)
{
    // Plain text: the message may carry a value the network's redirect chose.
    ShowMessageBox(window(), QMessageBox::Critical, Tr("Login Failed"), text, QMessageBox::Ok, QMessageBox::NoButton,
                   Qt::PlainText);
}

void SocialMedia::slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // Not ignored: the request fails (an API request with Error #2030, a page does not load).
    for (const QSslError& error : errors)
        GetLogger()->Log(LogLevelWarning, 0, 0, "Certificate refused for {0}: {1}", reply->url().host().toStdString(),
                         error.errorString().toStdString());
}

void SocialMedia::on_oAuthWebview_loadStarted()
{
    // The flag keeps the override cursor pushed once per load, so the single restore in
    // loadFinished undoes it even when loads start again before finishing.
    if (!m_busyCursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
}

void SocialMedia::on_oAuthWebview_loadFinished(bool ok)
{
    // The cursor is restored for failed loads too.
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    // The network's page shows once its first page has loaded, never the final redirect nor a
    // page that did not load (a refused certificate).
    if (ok && m_currentNetwork != kSocialNone && ui->screens->currentIndex() != kWebPage &&
        !IsRedirect(ui->oAuthWebview->url()))
        ui->screens->setCurrentIndex(kWebPage);
}

void SocialMedia::on_oAuthBackButton_clicked()
{
    CancelSignIn();
}

void SocialMedia::on_socialBackButton_clicked()
{
    // Any running sign-in ends before the window leaves this screen.
    CancelSignIn();
    if (m_socialControl)
        m_socialControl->ReturnFromSocialPage();
}

void SocialMedia::on_facebookCheckbox_stateChanged(int state)
{
    // Only Qt::Checked counts as ticked; a partial state counts as unticked.
    OnKeepSignedInChanged(kSocialFacebook, state == Qt::Checked);
}

void SocialMedia::on_twitterCheckbox_stateChanged(int state)
{
    OnKeepSignedInChanged(kSocialTwitter, state == Qt::Checked);
}

void SocialMedia::on_youtubeCheckbox_stateChanged(int state)
{
    OnKeepSignedInChanged(kSocialYouTube, state == Qt::Checked);
}

void SocialMedia::on_tumblrCheckbox_stateChanged(int state)
{
    OnKeepSignedInChanged(kSocialTumblr, state == Qt::Checked);
}

void SocialMedia::on_facebookLoginButton_clicked()
{
    // Each row's button goes through OnLoginButton with its network.
    OnLoginButton(kSocialFacebook);
}

void SocialMedia::on_twitterLoginButton_clicked()
{
    OnLoginButton(kSocialTwitter);
}

void SocialMedia::on_youtubeLoginButton_clicked()
{
    OnLoginButton(kSocialYouTube);
}

void SocialMedia::on_tumblrLoginButton_clicked()
{
    OnLoginButton(kSocialTumblr);
}

void SocialMedia::webLinkClicked(const QUrl& url)
{
    // Only web addresses leave the launcher: a page's link must not start other programs.
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes too; other schemes are only logged.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
    else
        GetLogger()->Log(LogLevelWarning, 0, 0, "A link of scheme {0} was not opened", scheme.toStdString());
}

void SocialMedia::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi rewrites the form's texts; RefreshView then writes the rows' texts in the
        // new language, so OnLoginButton's text comparisons keep matching.
        ui->retranslateUi(this);
        RefreshView();
        // RefreshView showed SIGN IN or SIGN OUT on the running sign-in's button, so it is set
        // back to CANCEL.
        if (m_currentNetwork != kSocialNone)
            LoginButton(m_currentNetwork)->setText(Tr("CANCEL", kSocial));
    }
    QWidget::changeEvent(event);
}

}  // namespace ZEL
