// The window's side of signing in: the login page's slots, the back end of the selected depot
// run as the sign-in task, the guest sign-in, and what each result tells the player.
#include <QLocale>
#include <QSettings>

#include <curl/curl.h>

#include "cinder/cinderui/accounts/AuthTokenDownloader.h"
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/ConfiguredSigningConstants.h"
#include "cinder/cinderui/window/PatchResultInfoFromSignIn.h"
#include "cinder/cinderui/window/SignInQuery.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "log/Logger.h"
#include "os/SystemInfo.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// The balloons of a failed sign-in point up at their field from below its middle.
constexpr int kBalloonPointerPosition = 3;
// Every sign-in balloon, on the password field and on the code field alike, passes these two
// numbers and the offset unchanged to VeskTooltip::Show.
constexpr int kBalloonAnchorPoint = 7;
const QPoint kBalloonOffset(0, -1);

// One failed result: its error number, whether a box shows it, its message.
struct SignInFailure {
    // The GameAuthResult value that FailureOf compares against.
    int result;
    // The error number given to ReportError. Results 6, 7 and 8 share 2011.
    int number;
    // Used as ReportError's last argument only in the default branch of slot_authToken. The ticket
    // and second-factor cases pass their own value.
    bool box;
    // QT_TRANSLATE_NOOP leaves the text untranslated in the table. slot_authToken passes it
    // through tr when the message is shown.
    const char* message;
};

// FailureOf searches this table from the top, so the first row with a matching result wins. Any
// result not listed here, such as 0, 1 or 5, gets kUnknownFailure instead.
const SignInFailure kSignInFailures[] = {
    {2, 2005, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "Failed to connect to the authentication server. (Error #2005)")},
    {3, 2001, false,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "Authentication Failed. Please check your email address and password, and if enabled, your "
                       "authentication code. (Error #2001)")},
    {4, 2004, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "An Invalid Response was received from the server. (Error #2004)")},
    {6, 2011, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "There was an error with your authentication ticket. Please log in again. (Error #2011)")},
    {7, 2011, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "There was an error with your authentication ticket. Please log in again. (Error #2011)")},
    {8, 2011, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "There was an error with your authentication ticket. Please log in again. (Error #2011)")},
    {9, 2010, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "Your password has been changed since you logged in. Please log in again. (Error #2010)")},
    {10, 2012, true,
     QT_TRANSLATE_NOOP(
         "ZEL::VeskPatchUI",
         "Your account has been blocked from making further login requests. Please try again later. (Error #2012)")},
    {11, 2014, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "The server received an invalid login request. Please try again later. (Error #2014)")},
    {12, 2015, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "The server had an error and was unable to process this login request. Please try again later. "
                       "(Error #2015)")},
    {13, 2013, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "Your account has been rate-limited for exceeding the number of bad login attempts in a short "
                       "period. Please try again later. (Error #2013)")},
    {14, 2022, true,
     QT_TRANSLATE_NOOP(
         "ZEL::VeskPatchUI",
         "Could not connect to authentication server. Please check your network settings. (Error #2022)")},
    {15, 2023, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "Cannot connect to authentication server. Please try again in a few minutes. (Error #2023)")},
    {16, 2024, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "There was an error receiving data. Please try again. (Error #2024)")},
    {17, 2025, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "Network operation timed out. Please check your connection. (Error #2025)")},
    {18, 2016, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "The login request was not valid. Please try again later. (Error #2016)")},
    {19, 2017, true,
     QT_TRANSLATE_NOOP(
         "ZEL::VeskPatchUI",
         "Your client was not authorized to make a login request. Please try again later. (Error #2017)")},
    {20, 2018, true,
     QT_TRANSLATE_NOOP(
         "ZEL::VeskPatchUI",
         "Your client was forbidden from accessing the login server. Please try again later. (Error #2018)")},
    {21, 2026, false,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI",
                       "Your account requires the use of an authentication code. Please provide your current "
                       "authentication code and try again. (Error #2026)")},
    {22, 2027, true,
     QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "An error occurred in the authentication framework. (Error #2027)")},
};
// Its result field is never compared. FailureOf returns it for every unlisted result, so result 5
// shows error 2006 in a box.
const SignInFailure kUnknownFailure = {
    0, 2006, true, QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "Unknown error during authentication. (Error #2006)")};

// The transfer library's codes of a failed TLS handshake or certificate check.
bool IsCertificateFailure(int32_t code)
{
    // These are a subset of IsSecureConnectionFailure. When one of them matches, the player is
    // told that the certificate was refused rather than that the connection failed.
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// Everything that failed while the TLS connection was being set up, including the certificate
// codes above.
bool IsSecureConnectionFailure(int32_t code)
{
    return IsCertificateFailure(code) || code == CURLE_SSL_CONNECT_ERROR || code == CURLE_SSL_ENGINE_NOTFOUND ||
           code == CURLE_SSL_ENGINE_SETFAILED || code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_CIPHER ||
           code == CURLE_USE_SSL_FAILED || code == CURLE_SSL_ENGINE_INITFAILED || code == CURLE_SSL_SHUTDOWN_FAILED ||
           code == CURLE_SSL_CRL_BADFILE || code == CURLE_SSL_INVALIDCERTSTATUS;
}

// Returns a reference into static storage, so the caller may keep it. For example, FailureOf(13)
// gives error 2013 (rate-limited), and FailureOf(1) gives kUnknownFailure.
const SignInFailure& FailureOf(int result)
{
    for (const SignInFailure& failure : kSignInFailures)
        if (failure.result == result)
            return failure;
    return kUnknownFailure;
}

}  // namespace

// A sign-in runs only when the depot asks for patch or game authentication. With both set to 0, no
// network request is made and the window goes straight to OnSignedIn.
void VeskPatchUI::on_loginButton_clicked()
{
    if (m_depotConfig.PatchAuthentication != 0 || m_depotConfig.GameAuthentication != 0)
        StartAuthentication(TaskSignIn);
    else
        OnSignedIn();
}

// Pressing Return in the password field or the code field goes through the same checks as the
// button.
void VeskPatchUI::on_password_returnPressed()
{
    on_loginButton_clicked();
}

void VeskPatchUI::on_secondFactor_returnPressed()
{
    on_loginButton_clicked();
}

// The first edit after a failed sign-in removes the field's balloon. An id of 0 means no balloon
// is shown, so the slot then does nothing.
void VeskPatchUI::on_password_textEdited(const QString&)
{
    if (m_passwordTipId != 0) {
        VeskTooltip::Instance()->Dismiss(m_passwordTipId);
        m_passwordTipId = 0;
    }
}

void VeskPatchUI::on_secondFactor_textEdited(const QString&)
{
    if (m_codeTipId != 0) {
        VeskTooltip::Instance()->Dismiss(m_codeTipId);
        m_codeTipId = 0;
    }
}

// Every toggle is saved at once. StartVersionList blocks this box's signals while it loads the
// stored value, so loading does not save it back.
void VeskPatchUI::on_checkBoxEnableP2P_stateChanged(int)
{
    m_settings->SetAllowP2P(m_ui->checkBoxEnableP2P->isChecked());
    m_settings->Save();
}

// Both guest-page buttons lead to the same switch.
void VeskPatchUI::on_anonPage1_clicked()
{
    on_anonPage2_clicked();
}

// Switches to the depot named by DelayedAuthDepot, and does nothing if no such depot exists.
// m_depotConfig is replaced even when the depot's PatchName is not in the combo, in which case the
// combo keeps its selection.
void VeskPatchUI::on_anonPage2_clicked()
{
    const int index = FindDepot(m_depotConfig.DelayedAuthDepot.c_str());
    if (index < 0)
        return;
    m_depotConfig = m_depots[static_cast<size_t>(index)];
    const int entry = m_ui->combo_patches->findText(QString::fromUtf8(m_depotConfig.PatchName.c_str()),
                                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        m_ui->combo_patches->setCurrentIndex(entry);
    SetupCurrentPatchUI();
}

// The out parameter may be nullptr. When it is given, it receives the depot's DelayedAuthUrl
// whether or not the mode is delayed.
bool VeskPatchUI::IsCurrentAuthModeDelayed(std::string* commerceUrl) const
{
    if (commerceUrl != nullptr)
        *commerceUrl = m_depotConfig.DelayedAuthUrl.c_str();
    return IsCurrentAuthModeDelayed();
}

// The guest account is tied to the operating system's user account id.
std::string VeskPatchUI::GetAnonymousAccountId()
{
    return os::GetUserAccountId();
}

// Reads the fields, builds a GameAuth, wraps it in an AuthTokenDownloader and starts that as the
// running task. On every early return no task is started and the player is shown no message.
void VeskPatchUI::StartAuthentication(int taskType)
{
    // The name is kept in a member, which ClearSignIn empties. The password only lives for the
    // length of this call.
    m_loginName = m_ui->username->text().toUtf8();
    const QByteArray password = m_ui->password->text().toUtf8();
    // Codes are shown in groups separated by dashes; the server wants the digits.
    const QByteArray code = QString(m_ui->secondFactor->text()).remove(QLatin1Char('-')).toUtf8();

    // The depot's AuthAPI name selects the scheme before the GameAuth is created.
    AuthSchemeFromName(m_depotConfig.AuthAPI.c_str());
    GameAuth* auth = GameAuth::Create(ConfiguredSigningConstants());
    // If Create fails, nothing is started and nothing is reported.
    if (auth == nullptr)
        return;
    auth->SetMainWindow(static_cast<uint64_t>(winId()));
    auto* task = new AuthTokenDownloader(auth);

    std::string commerceUrl;
    if (IsCurrentAuthModeDelayed(&commerceUrl)) {
        // The guest account is made for this player's language and country, which the
        // system's locale names ("C" names no country).
        const QLocale locale = QLocale::system();
        // For example, "en_US" splits into "en" and "US", giving language "en-US" and country
        // "US". "C" has one part, so both stay empty.
        const QStringList parts = locale.name().split(QLatin1Char('_'));
        const QString language = parts.size() == 2 ? parts[0] + QLatin1Char('-') + parts[1] : QString();
        const QString country = parts.size() == 2 ? parts[1].toUpper() : QString();
        // The country must be exactly two letters. "es_419" yields "419" and fails here, as does
        // "C". The failure is logged as 2037 and the sign-in is dropped.
        if (country.size() != 2) {
            GetLogger()->Log(LogLevelError, 2037, 0, "Failed to determine country code.");
            delete task;
            return;
        }
        // The language tag is cut to at most 10 characters. If the guest sign-in cannot be set up,
        // the task is deleted and nothing starts.
        if (!auth->AuthenticateDelayed(GetAnonymousAccountId(), commerceUrl, country.toStdString(),
                                       language.left(10).toStdString())) {
            delete task;
            return;
        }
    } else {
        // A normal sign-in sends the typed name, the password and the code with its dashes
        // removed.
        auth->SetUsername(m_loginName.constData());
        auth->SetPassword(password.constData());
        auth->SetToken(code.constData());
    }
    auth->SetProxy("");
    auth->SetNoProxy("");
    auth->SetHost(m_depotConfig.AuthUrl.c_str());
    auth->SetLauncherCommandLine(m_settings->CommandLine().toStdU16String(), m_settings->UsesCachedCommandLine());
    // The window's own host overrides come first, followed by the depot's hosts.
    std::vector<std::string> hosts = m_hosts;
    for (const zel::string& host : m_depotConfig.Hosts)
        hosts.push_back(host.c_str());
    auth->SetHostOverrides(hosts);
    // ReceiveAuthToken only re-emits the result as signal_authToken, so slot_authToken does the
    // real handling.
    task->SetRecipient(this);

    GetLogger()->Log(LogLevelInfo, 0, 0, "Getting auth token");
    // SetRunningTask starts the downloader's thread.
    SetRunningTask(taskType, task);
}

void VeskPatchUI::ReceiveAuthToken(GameAuthResult::ResponseData token, int result)
{
    emit signal_authToken(token, result);
}

// The token is taken by value so that an older patch cookie can be copied into it before it is
// stored.
void VeskPatchUI::slot_authToken(GameAuthResult::ResponseData token, int result)
{
    // An earlier patch cookie survives a sign-in that brings none.
    if (token.patchCookie.empty() && !m_signIn.patchCookie.empty()) {
        token.patchCookie = m_signIn.patchCookie;
        token.cookieExpiry = m_signIn.cookieExpiry;
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Auth token received with result {0}", result);
    // The response is stored whatever the result, so a failed sign-in replaces the earlier
    // response too.
    m_signIn = token;

    if (result == GameAuthResult::Success) {
        OnSignInSucceeded();
        return;
    }
    // The table is consulted first. AccountBanned then overrides both the message and the number
    // with 2003.
    const SignInFailure& failure = FailureOf(result);
    const QString title = tr("Authentication failed", "Authentication");
    QString message = tr(failure.message, "Authentication");
    if (result == GameAuthResult::AccountBanned)
        message = tr("Your account has been suspended or banned.  Please check your registered email for a message "
                     "regarding this action, or contact customer support at %1. (Error #2003)",
                     "Authentication")
                      .arg(QString::fromStdString(LauncherServices::Current().Value(LauncherServices::kSupportEmail)));
    // This number reaches only the ReportError calls in the switch. A refused login reports 2001
    // through OnSignInRefused.
    const int number = result == GameAuthResult::AccountBanned ? 2003 : failure.number;
    // A request that failed in the secure connection never reached the server: saying that it
    // was not valid would send the player looking in the wrong place.
    if (result == GameAuthResult::BadRequest && IsSecureConnectionFailure(token.transferError)) {
        GetLogger()->Log(LogLevelError, 0, 0, "The secure connection to the authentication server failed: {0}",
                         token.transferErrorText.c_str());
        message = IsCertificateFailure(token.transferError)
                      ? tr("Could not make a secure connection to the authentication server: its certificate was "
                           "not accepted. Please check your computer's date and time, then try again. (Error #2016)",
                           "Authentication")
                      : tr("Could not make a secure connection to the authentication server. Please check your "
                           "network and your computer's date and time, then try again. (Error #2016)",
                           "Authentication");
    }
    // The report carries what the transfer said (its code, text, status and server).
    const PatchResultInfo report = PatchResultInfoFromSignIn(token);

    switch (result) {
    // A refusal shows no report. OnSignInRefused either switches a guest to the account depot or
    // shows a balloon at the password field.
    case GameAuthResult::LoginFailed: OnSignInRefused(title, message); break;
    case GameAuthResult::SecondFactorRequired:
        // The error is given without a box, because the balloon at the code field carries the
        // request. ShowSignInBalloon also empties the code field.
        ReportError(title, message, report, number, false);
        ShowSignInBalloon(m_ui->secondFactor, m_codeTipId,
                          tr("Your account requires the use of an authentication code. Please provide your current "
                             "authentication code and try again."));
        break;
    case GameAuthResult::TicketCorrupt:
    case GameAuthResult::TicketExpired:
    case GameAuthResult::TicketLifetimeExceeded:
    case GameAuthResult::PasswordChanged:
        // For a ticket or password problem, the stored sign-in and the typed fields are wiped and
        // the player goes back to the home screen to sign in again.
        ReportError(title, message, report, number, true);
        ClearSignIn();
        ShowHomeScreen();
        break;
    // Every other result uses the table's box flag, or the unknown-failure entry.
    default: ReportError(title, message, report, number, failure.box); break;
    }

    // A launcher started only to hand credentials on has nothing to offer after a failure.
    if (m_simpleMode && (m_depotConfig.PatchAuthentication == 3 || m_depotConfig.GameAuthentication == 3))
        close();
}

// The web query is refreshed before the token is checked, so even an empty token updates it.
void VeskPatchUI::OnSignInSucceeded()
{
    // Whether a cookie came, and until when; the cookie itself stays out of the log.
    slot_addLog(LogLevelDebug, QStringLiteral("AuthToken and cookie received"));
    slot_addLog(LogLevelDebug,
                m_signIn.patchCookie.empty()
                    ? QStringLiteral("Cookie: none")
                    : QStringLiteral("Cookie: present, expires %1").arg(m_signIn.cookieExpiry.toString(Qt::ISODate)));
    UpdateWebQuery(m_signIn);
    // An empty token is reported as 2004 and the method returns, so OnSignedIn is not reached.
    if (m_signIn.authToken.empty()) {
        // A success without a token cannot patch or play: the player must not be left waiting.
        ReportError(tr("Authentication failed", "Authentication"),
                    tr("An Invalid Response was received from the server. (Error #2004)", "Authentication"),
                    PatchResultInfo(), 2004, true);
        return;
    }
    // Only the sign-in task leads on to OnSignedIn. Under any other task type a success refreshes
    // the query and leaves the task slot as it is.
    if (m_taskType == TaskSignIn) {
        SetRunningTask(TaskNone, nullptr);
        OnSignedIn();
    }
}

// The ad view reloads only when the query text actually changes. Repeated sign-ins that yield the
// same query leave the view alone.
void VeskPatchUI::UpdateWebQuery(const GameAuthResult::ResponseData& signIn)
{
    const QString query = SignInQueryText(SignInQueryItems(CurrentAuthScheme(), signIn.authToken));
    if (query == m_webQuery)
        return;
    m_webQuery = query;
    RefreshAdView();
}

void VeskPatchUI::OnSignInRefused(const QString& title, const QString& message)
{
    if (IsCurrentAuthModeDelayed()) {
        // A guest whose account sign-in is refused goes on with the depot's account variant.
        const int index = FindDepot(m_depotConfig.DelayedAuthDepot.c_str());
        // Gives -1 when the depot is missing or its PatchName is not in the combo.
        const int entry = index < 0 ? -1
                                    : m_ui->combo_patches->findText(
                                          QString::fromUtf8(m_depots[static_cast<size_t>(index)].PatchName.c_str()),
                                          Qt::MatchExactly | Qt::MatchCaseSensitive);
        // If the account variant cannot be found, or this is not the sign-in task, the refusal is
        // reported without a balloon and the fields are left untouched.
        if (entry < 0 || m_taskType != TaskSignIn) {
            ReportError(title, message, PatchResultInfo(), 2001, false);
            return;
        }
        m_ui->combo_patches->setCurrentIndex(entry);
        // The sign-in task is cleared before the combo handler is called directly. CheckVersions,
        // for one, does nothing while a task is running.
        SetRunningTask(TaskNone, nullptr);
        on_combo_patches_currentIndexChanged(entry);
        return;
    }
    ReportError(title, message, PatchResultInfo(), 2001, false);
    ShowSignInBalloon(m_ui->password, m_passwordTipId,
                      tr("Authentication failed.\nPlease check your email address and password, and if enabled, "
                         "your authentication code."));
    // The password is cleared. ShowSignInBalloon has already emptied the code field.
    m_ui->password->clear();
}

// tipId is the caller's member, so the field's earlier balloon is dismissed, and the new id is
// written back where the textEdited slots can find it. The code field is emptied whichever field
// gets the balloon.
void VeskPatchUI::ShowSignInBalloon(QLineEdit* field, int& tipId, const QString& text)
{
    if (tipId != 0)
        VeskTooltip::Instance()->Dismiss(tipId);
    tipId = VeskTooltip::Instance()->Show(QString(), text, field, kBalloonPointerPosition, kBalloonAnchorPoint,
                                          kBalloonOffset);
    VeskTooltip::Instance()->Promote(tipId);
    m_ui->secondFactor->clear();
    field->setFocus(Qt::OtherFocusReason);
}

}  // namespace ZEL
