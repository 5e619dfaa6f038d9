/*
 * Talks to the account server. BuildRequestBody makes the login form, ParseResponse reads the
 * ticket from the authInfo document after the reply's first line and the patch cookie from a reply
 * header, and HandleHttpError turns a status and the error header into a result. A guest sign-in
 * builds an address from the anonymous id, pairs it with a secret of this user, and creates the
 * account at the commerce server with an XML request; an address that already exists counts as
 * success. UseAlternateDepot picks between a depot's guest and account variants by whether a login
 * is stored, importing one from the persistent key store when none is.
 */
#include "cinder/cinderui/accounts/GameAuthMorva.h"

#include "cinder/cinderui/accounts/AuthHttp.h"
#include "cinder/cinderui/accounts/UserSecrets.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/net/SettingsPaths.h"
#include "log/Logger.h"
#include "os/KeyStore.h"
#include "text/FormatText.h"

#include <QCoreApplication>
#include <QSettings>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZEL {
namespace {

// The error prefix ends in a space, so what follows it is exactly the value looked up in
// HandleHttpError's table.
const char kErrorHeader[] = "X-morvastudios-error: ";
const char kCookieHeader[] = "X-morvastudios-patch-cookie: ";
// The guest accounts' addresses live under the reserved top-level domain "invalid": they
// can never receive mail.
const char kGuestEmailTemplate[] = "fake{0}email@guest.vesk.invalid";
// HasStoredLogin reads this key and ImportAnonymousUpgrade writes it, so a successful import makes
// HasStoredLogin true from then on.
const QString kLoginKey = QStringLiteral("Patcher/Login");

bool StartsWith(const std::string& text, const char* prefix)
{
    // Text shorter than the prefix never compares equal, so a short header line is skipped.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsTrue(const char* value)
{
    // Case is ignored: "TRUE" counts as true, while a missing attribute or "1" counts as false.
    return value != nullptr && QString::fromUtf8(value).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Escapes all five XML special characters, so an account field holding "<" or "&" cannot change
// the structure of the request.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

const TiXmlElement* Child(const TiXmlElement* parent, const char* name)
{
    // A null parent gives null, so calls can be chained, as in Child(Child(account, "errors"),
    // "error"), without checking each level.
    return parent ? parent->FirstChildElement(name) : nullptr;
}

// The ticket of a reply (one first line, then the authInfo document), parsed into `document`;
// null when the reply has no line end, the document does not parse or holds no ticket.
const TiXmlElement* ReadTicket(TiXmlDocument& document, const std::string& reply)
{
    // The first line of the reply is skipped. A reply that is a single line with no "\n" has no
    // document.
    const size_t lineEnd = reply.find('\n');
    if (lineEnd == std::string::npos)
        return nullptr;
    document.Parse(reply.c_str() + lineEnd + 1, nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || root == nullptr || root->ValueStr() != "authInfo")
        return nullptr;
    // The element belongs to `document`, so the caller must keep that document alive for as long
    // as it uses the pointer.
    return root->FirstChildElement("ticket");
}

}  // namespace

GameAuthMorva::GameAuthMorva()
{
    m_loginPath = "/auth";
    m_touchPath = "/touch";
}

void GameAuthMorva::BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                                     const std::string& token)
{
    char buffer[4096];
    // The token field appears only when a token is stored, and every form asks for the patch URL.
    if (m_token.empty())
        std::snprintf(buffer, sizeof buffer, "username=%s&password=%s&channel=%d&sendPatchURL", user.c_str(),
                      password.c_str(), m_channel);
    else
        std::snprintf(buffer, sizeof buffer, "username=%s&password=%s&token=%s&channel=%d&sendPatchURL", user.c_str(),
                      password.c_str(), token.c_str(), m_channel);
    body = buffer;
}

int GameAuthMorva::ParseResponse(const std::string& reply, const std::vector<std::string>& headers)
{
    TiXmlDocument document;
    const TiXmlElement* ticket = ReadTicket(document, reply);
    const char* expiration = ticket ? ticket->Attribute("expirationDate") : nullptr;
    if (expiration == nullptr)
        return GameAuthResult::InvalidResponse;
    // The second-factor check comes before the date is read: a ticket with a mobile key available
    // but not used stops here, and no expiry or token is stored.
    if (IsTrue(ticket->Attribute("mobileKeyAvailable")) && !IsTrue(ticket->Attribute("authenticatedWithMobileKey")))
        return GameAuthResult::SecondFactorRequired;
    QDateTime expiry = QDateTime::fromString(QString::fromUtf8(expiration), Qt::ISODate);
    expiry.setTimeSpec(Qt::UTC);
    if (!expiry.isValid())
        return GameAuthResult::InvalidResponse;
    m_response.ticketExpiry = expiry;
    // The whole reply, first line included, becomes the token, which is why ReadTicketFlags can
    // run it through ReadTicket again later.
    m_response.authToken = reply;

    for (const std::string& line : headers) {
        if (!StartsWith(line, kCookieHeader))
            continue;
        std::string cookie = line.substr(std::strlen(kCookieHeader));
        // The cookie is cut at the first quote and then has trailing blanks and line ends removed.
        // "a=b;expires=42\r" becomes "a=b;expires=42", and its expiry is 42 seconds after the
        // epoch.
        size_t quote = cookie.find('"');
        if (quote != std::string::npos)
            cookie.resize(quote);
        while (!cookie.empty() && std::strchr(" \t\r\n\b", cookie.back()) != nullptr)
            cookie.pop_back();
        // A cookie header without "expires=" is passed over, and the first one that has it wins.
        // With no such header, success is returned with no patch cookie.
        size_t expires = cookie.find("expires=");
        if (expires == std::string::npos)
            continue;
        m_response.patchCookie = cookie;
        // Seconds past 2038 do not fit an int: read them whole.
        const long long seconds = std::strtoll(cookie.c_str() + expires + 8, nullptr, 10);
        m_response.cookieExpiry = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        break;
    }
    return GameAuthResult::Success;
}

// Reads only the two flags and skips the expiry and second-factor checks that ParseResponse makes.
bool GameAuthMorva::ReadTicketFlags(const std::string& authToken, TicketFlags& flags)
{
    TiXmlDocument document;
    const TiXmlElement* ticket = ReadTicket(document, authToken);
    if (ticket == nullptr)
        return false;
    flags.mobileKeyAvailable = IsTrue(ticket->Attribute("mobileKeyAvailable"));
    flags.authenticatedWithMobileKey = IsTrue(ticket->Attribute("authenticatedWithMobileKey"));
    return true;
}

int GameAuthMorva::HandleHttpError(const std::vector<std::string>& headers, int httpStatus, int transferErrorKind)
{
    std::string value;
    for (const std::string& line : headers) {
        if (StartsWith(line, kErrorHeader)) {
            value = line.substr(std::strlen(kErrorHeader));
            // Only the first error header counts, and only one trailing "\r" or "\n" is removed
            // from it.
            if (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
                value.pop_back();
            break;
        }
    }
    struct Row {
        int status;
        const char* value;
        int result;
    };
    // A row matches only when both status and value match. A 403 with "TICKET_EXPIRED", for
    // example, finds no row and falls through to the generic mapping below.
    static const Row kRows[] = {
        {403, "ACCOUNT_BANNED", GameAuthResult::AccountBanned},
        {403, "ACCESS_DENIED", GameAuthResult::AccessDenied},
        {403, "RATE_LIMITED", GameAuthResult::RateLimited},
        {401, "TICKET_CORRUPT", GameAuthResult::TicketCorrupt},
        {401, "TICKET_EXPIRED", GameAuthResult::TicketExpired},
        {401, "TICKET_MAX_ LIFETIME_EXCEEDED", GameAuthResult::TicketLifetimeExceeded},
        {401, "PASSWORD_CHANGED", GameAuthResult::PasswordChanged},
        {401, "LOGIN_FAILED", GameAuthResult::LoginFailed},
        {400, "CLIENT_ERROR", GameAuthResult::ClientError},
        {400, "SERVER_ERROR", GameAuthResult::ServerError},
    };
    for (const Row& row : kRows)
        if (row.status == httpStatus && value == row.value)
            return row.result;
    return MapHttpFailure(httpStatus, transferErrorKind);
}

std::string GameAuthMorva::GuestEmail(const std::string& anonymousId)
{
    char email[512];
    // Puts the id in place of the template's {0}, within a 512-byte buffer.
    FormatText(email, sizeof email, kGuestEmailTemplate, anonymousId.c_str());
    return email;
}

std::string GameAuthMorva::BuildAccountCreateRequest(const std::string& email, const std::string& password,
                                                     const std::string& countryCode, const std::string& languageTag,
                                                     const std::string& affiliateId)
{
    // Version and channel are fixed. Email, password and country always appear, even when empty,
    // while the language and affiliate elements are left out when empty.
    std::string xml = "<accountCreateRequest version=\"1.2\" channel=\"VESK\"><account>";
    xml += "<emailAddress>" + XmlEscape(email) + "</emailAddress>";
    xml += "<password>" + XmlEscape(password) + "</password>";
    xml += "<countryCode>" + XmlEscape(countryCode) + "</countryCode>";
    if (!languageTag.empty())
        xml += "<languageCode>" + XmlEscape(languageTag) + "</languageCode>";
    if (!affiliateId.empty())
        xml += "<affiliateId>" + XmlEscape(affiliateId) + "</affiliateId>";
    xml += "</account></accountCreateRequest>";
    return xml;
}

bool GameAuthMorva::AuthenticateDelayed(const std::string& anonymousId, const std::string& commerceUrl,
                                        const std::string& countryCode, const std::string& languageTag)
{
    // The guest's password is a secret of this user, never the anonymous id (which others
    // can learn): whoever knows the id must not be able to sign in as the guest.
    const std::string email = GuestEmail(anonymousId);
    // An empty secret skips account creation and takes the failure path below, with its dialog.
    const std::string secret = ReadOrCreateUserSecret("GuestSecret");
    GetLogger()->Log(LogLevelInfo, 0, 0, "Using anonymous account id {0}", email.c_str());
    // On success the guest's address and secret become the stored credentials, and the token is
    // cleared so the next login form sends no token.
    if (!secret.empty() && CreateAnonymousAccount(email, secret, commerceUrl, countryCode, languageTag)) {
        SetUsername(email.c_str());
        SetPassword(secret.c_str());
        SetToken("");
        return true;
    }
    // Any failure, whether no secret, a failed request or a refused account, ends in the same log
    // entry and a modal dialog for the user.
    GetLogger()->Log(LogLevelError, 2030, 0, "Failed to connect to commerce server.");
    ShowMessageBox(
        nullptr, QMessageBox::Information, QCoreApplication::translate("ZEL::GameAuthMorva", "Authentication"),
        QCoreApplication::translate("ZEL::GameAuthMorva",
                                    "Failed to login as a guest account. Please wait a few minutes and try again."),
        QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

bool GameAuthMorva::CreateAnonymousAccount(const std::string& email, const std::string& password,
                                           const std::string& commerceUrl, const std::string& countryCode,
                                           const std::string& languageTag)
{
    std::string affiliateId;
    {
        // The affiliate id comes from the patcher's settings file; when the key is missing it is
        // empty and the request leaves the element out.
        QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
        affiliateId = settings.value(QStringLiteral("Patcher/AffiliateId")).toString().toStdString();
    }
    const std::string body = BuildAccountCreateRequest(email, password, countryCode, languageTag, affiliateId);
    AuthHttpRequest request;
    request.proxy = m_proxy;
    request.noProxy = m_noProxy;
    request.url = commerceUrl;
    // The request holds pointers to body and hostOverrides, so both must outlive
    // PerformAuthRequest, as they do within this scope.
    request.body = &body;
    request.hostOverrides = &m_hostOverrides;
    std::string reply;
    std::vector<std::string> headers{"Content-Type: application/binary"};
    if (!PerformAuthRequest(request, reply, headers).succeeded)
        return false;

    // Parsing starts at the response element, so anything before it in the reply is ignored.
    const size_t start = reply.find("<accountCreateResponse");
    if (start == std::string::npos)
        return false;
    TiXmlDocument document;
    document.Parse(reply.c_str() + start, nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || root == nullptr)
        return false;
    const TiXmlElement* account = Child(root, "account");
    const TiXmlElement* status = Child(account, "status");
    // Success when the account's status text is exactly "Created"; otherwise only the first error
    // element is checked.
    if (status && status->GetText() && std::strcmp(status->GetText(), "Created") == 0)
        return true;
    const TiXmlElement* error = Child(Child(account, "errors"), "error");
    if (error == nullptr)
        return false;
    const char* type = error->Attribute("type");
    const char* code = error->Attribute("code");
    if (type && code && std::strcmp(type, "account") == 0 && std::strcmp(code, "emailAddress_duplicate") == 0)
        return true;  // made by an earlier guest sign-in of this user
    GetLogger()->Log(LogLevelError, 2031, 0, "Anonymous account creation failure: {0}/{1}", type ? type : "",
                     code ? code : "");
    return false;
}

bool GameAuthMorva::UseAlternateDepot(const PatchDepotConfig& depot)
{
    // A depot with a delayed-auth URL is the guest variant.
    const bool anonymousDepot = !depot.DelayedAuthUrl.empty();
    // The import runs only when no login is stored, and as it writes the login, it changes what
    // HasStoredLogin reports from then on.
    const bool knownPlayer = HasStoredLogin() || ImportAnonymousUpgrade();
    // A known player gets true for a guest depot, and a guest gets true for an account depot; the
    // two other cases give false.
    return knownPlayer ? anonymousDepot : !anonymousDepot;
}

bool GameAuthMorva::HasStoredLogin()
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    // Any non-empty value counts as a stored login.
    return !settings.value(kLoginKey).toString().isEmpty();
}

bool GameAuthMorva::ImportAnonymousUpgrade()
{
    os::KeyRecord record;
    // Only the current user's persistent store is read. With no key there, nothing is written to
    // the settings.
    if (!os::KeyStore::CurrentUserPersistent().ReadKey(kVeskRegistryKey, record))
        return false;
    const os::KeyRecord::Value* value = record.Find("AnonymousUpgrade");
    // The registry read gives up on a value larger than its 512-byte buffer.
    if (value == nullptr || value->type != os::KeyRecord::kText || value->data.size() > 512)
        return false;
    std::string login(value->data.begin(), value->data.end());
    // Only the text up to the first NUL is kept, so a stored terminator or any trailing bytes are
    // dropped.
    login.resize(std::strlen(login.c_str()));  // up to a terminating NUL, if stored with one
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    // Overwrites any login already in the settings file; here it runs only when none is stored.
    settings.setValue(kLoginKey, QString::fromUtf8(login.c_str()));
    return true;
}

}  // namespace ZEL
