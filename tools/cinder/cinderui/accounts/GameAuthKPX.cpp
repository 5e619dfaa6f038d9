/*
 * Signs in to a service that takes a signed form. BuildRequestBody takes the current UTC date and
 * the first resolved address of this machine, and BuildBody turns them and the credentials into
 * the form. Authenticate refuses to go on without a 25-character signing constant and otherwise
 * defers to GameAuth::Authenticate. ParseResponse accepts only an authResponse document with
 * userid, username, token and code children, maps the numeric code to a result and, on success,
 * sets both expiries. The host name used for the address lookup is process-wide state behind a
 * mutex, so tests can replace it.
 */
#include "cinder/cinderui/accounts/GameAuthKPX.h"

#include "cinder/cinderui/accounts/codec/AuthDigests.h"
#include "cinder/cinderui/accounts/codec/OAuthSigning.h"
#include "log/Logger.h"

#include <QHostAddress>
#include <QHostInfo>

#include <tinyxml.h>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace ZEL {
namespace {

// BuildBody and Authenticate both need exactly this length; a constant one character short or long
// counts as missing.
constexpr size_t kSigningConstantSize = 25;

// The name the local address is looked up by, when not the machine's own.
std::mutex g_localHostNameLock;
// Shared by every instance. An empty value means the machine's own host name is looked up.
std::string g_localHostName;

// The decimal value of an element's text, -1 without text (as atoi reads it).
int CodeOf(const TiXmlElement* element)
{
    // An element with no text gives -1, which matches no case in ParseResponse's switch and so
    // becomes ServerError.
    const char* text = element->GetText();
    return text ? std::atoi(text) : -1;
}

}  // namespace

GameAuthKPX::GameAuthKPX(std::string signingConstant) : m_signingConstant(std::move(signingConstant))
{
    m_loginPath = "/api";
    m_touchPath = "/api";
}

std::string GameAuthKPX::LocalAddress()
{
    std::string name;
    {
        // Only the copy of the name is made under the lock. The name lookup below runs after the
        // lock is released, so a slow resolve does not block SetLocalHostName.
        std::lock_guard<std::mutex> lock(g_localHostNameLock);
        name = g_localHostName;
    }
    return FirstAddressOf(name.empty() ? QHostInfo::localHostName().toStdString() : name);
}

std::string GameAuthKPX::FirstAddressOf(const std::string& hostName)
{
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(hostName));
    const QList<QHostAddress> addresses = info.addresses();
    // The first address in the order the lookup returns them; a name that does not resolve gives
    // an empty string, which still goes into the body and the signature.
    return addresses.isEmpty() ? std::string() : addresses.first().toString().toStdString();
}

void GameAuthKPX::SetLocalHostName(const std::string& hostName)
{
    std::lock_guard<std::mutex> lock(g_localHostNameLock);
    g_localHostName = hostName;
}

std::string GameAuthKPX::BuildBody(const std::string& user, const std::string& password, const std::string& address,
                                   const std::string& date, const std::string& constant)
{
    // An empty body here matches the refusal in Authenticate, which stops the request before a
    // body is built.
    if (constant.size() != kSigningConstantSize)
        return std::string();
    const std::string digest = Md5Hex(password);
    // The service checks the signature over the values as typed; in the body each value is
    // form-encoded, so a name holding "&" or "=" cannot break the form.
    const std::string signature = Sha256Hex(user + digest + address + constant + date);
    // The password field carries only the hex digest, and the signature is hex; the other values
    // are encoded. The date string that is signed is the same one sent, so the service can check
    // both.
    return "username=" + FormEncode(user) + "&password=" + digest + "&user_ip=" + FormEncode(address) +
           "&date=" + FormEncode(date) + "&signature=" + signature + "&request=auth";
}

int GameAuthKPX::Authenticate()
{
    // Without the constant the service would refuse every request: nothing is sent.
    if (m_signingConstant.size() != kSigningConstantSize) {
        // The response is cleared first so that no data from an earlier sign-in stays next to the
        // FrameworkError result.
        m_response.Reset();
        GetLogger()->Log(LogLevelError, 2027, 0, "KPX Auth: the service's signing constant is not configured.");
        m_response.result = GameAuthResult::FrameworkError;
        return m_response.result;
    }
    return GameAuth::Authenticate();
}

void GameAuthKPX::BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                                   const std::string&)
{
    // One ISO-format UTC timestamp, taken once, so the signed and the sent dates cannot differ.
    const std::string date = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    body = BuildBody(user, password, LocalAddress(), date, m_signingConstant);
}

int GameAuthKPX::HandleHttpError(const std::vector<std::string>&, int httpStatus, int transferErrorKind)
{
    return MapHttpFailure(httpStatus, transferErrorKind);
}

int GameAuthKPX::ParseResponse(const std::string& reply, const std::vector<std::string>&)
{
    // The whole reply is stored before any check, so it stays in authToken even when the reply is
    // rejected below.
    m_response.authToken = reply;
    TiXmlDocument document;
    document.Parse(reply.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || root == nullptr || root->ValueStr() != "authResponse")
        return GameAuthResult::InvalidResponse;
    // All four children must exist, even though only code is read here.
    for (const char* name : {"userid", "username", "token", "code"})
        if (root->FirstChildElement(name) == nullptr)
            return GameAuthResult::InvalidResponse;

    int result;
    // Code text "5" gives AccountBanned, "1" or "3" gives TicketExpired, and "101" gives
    // ServerUnavailable.
    switch (CodeOf(root->FirstChildElement("code"))) {
    case 0: result = GameAuthResult::Success; break;
    case 1:
    case 3: result = GameAuthResult::TicketExpired; break;
    case 2: result = GameAuthResult::LoginFailed; break;
    case 5: result = GameAuthResult::AccountBanned; break;
    case 101: result = GameAuthResult::ServerUnavailable; break;
    default: result = GameAuthResult::ServerError; break;
    }
    if (result != GameAuthResult::Success)
        return result;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An expirationDate element overrides the default ticket life of 28800 seconds, which is eight
    // hours from now.
    if (const TiXmlElement* expiration = root->FirstChildElement("expirationDate")) {
        const char* text = expiration->GetText();
        // Text that is not an ISO date gives an invalid QDateTime, which the check below turns
        // into InvalidResponse.
        QDateTime expiry = QDateTime::fromString(QString::fromUtf8(text ? text : ""), Qt::ISODate);
        expiry.setTimeSpec(Qt::UTC);
        m_response.ticketExpiry = expiry;
    } else {
        m_response.ticketExpiry = now.addSecs(28800);
    }
    // The cookie gets the largest int number of seconds from now.
    m_response.cookieExpiry = now.addSecs(2147483647);
    if (!m_response.ticketExpiry.isValid() || !m_response.cookieExpiry.isValid())
        return GameAuthResult::InvalidResponse;
    return result;
}

}  // namespace ZEL
