/*
 * Implements the Tolva back end's hooks. Authenticate sends nothing unless a 9-character signing
 * constant is configured. BuildRequestBody signs and form-encodes the credentials. ParseResponse
 * hands the reply's authResponse document to TolvaResponseWalker, which fills m_response and maps
 * the service's number to a result code.
 */
#include "cinder/cinderui/accounts/GameAuthTolva.h"

#include <tinyxml.h>

#include <cstdio>

#include "cinder/cinderui/accounts/TolvaResponseWalker.h"
#include "cinder/cinderui/accounts/codec/AuthDigests.h"
#include "cinder/cinderui/accounts/codec/OAuthSigning.h"
#include "log/Logger.h"
#include "text/StringUtils.h"

namespace ZEL {

int GameAuthTolva::Authenticate()
{
    if (m_signingConstant.size() != kSigningConstantSize) {
        // Reset comes first, so that no token or cookie of an earlier sign-in survives next to the
        // FrameworkError result.
        m_response.Reset();
        GetLogger()->Log(LogLevelError, 2027, 0, "Tolva Auth: the service's signing constant is not configured.");
        m_response.result = GameAuthResult::FrameworkError;
        return m_response.result;
    }
    return GameAuth::Authenticate();
}

std::string GameAuthTolva::GetUsername()
{
    return m_username;
}

std::string GameAuthTolva::GetPassword()
{
    return m_password;
}

std::string GameAuthTolva::GetToken()
{
    return m_token;
}

std::string GameAuthTolva::FormatRequestDate(const QDateTime& utc)
{
    const QDate date = utc.date();
    const QTime time = utc.time();
    char text[64];
    // Zero-padded fields in a fixed layout, so 7:05:09 becomes "07:05:09". There are whole seconds
    // only and no zone, so the caller must pass UTC.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return text;
}

std::string GameAuthTolva::Signature(const std::string& user, const std::string& passwordDigest,
                                     const std::string& constant, const std::string& date)
{
    // The parts are joined without separators. The service must build the same string from the raw
    // values, not the form-encoded ones.
    return Sha256Hex(user + passwordDigest + constant + date);
}

void GameAuthTolva::BuildRequestBody(std::string& body, const std::string& user, const std::string& password,
                                     const std::string& code)
{
    const std::string passwordDigest = Md5Hex(password);
    const std::string date = FormatRequestDate(QDateTime::currentDateTimeUtc());
    const std::string signature = Signature(user, passwordDigest, m_signingConstant, date);
    std::string trimmedCode = code;
    Trim(trimmedCode);
    // The digest and the signature are hex, so they go in as they are. The other values are
    // form-encoded.
    body = "user_id=" + FormEncode(user) + "&user_pwd=" + passwordDigest + "&date=" + FormEncode(date) +
           "&signature=" + signature + "&auth_code=" + FormEncode(trimmedCode) + "&request=auth";
}

int GameAuthTolva::HandleHttpError(const std::vector<std::string>&, int httpStatus, int transferErrorKind)
{
    return MapHttpFailure(httpStatus, transferErrorKind);
}

int GameAuthTolva::ParseResponse(const std::string& reply, const std::vector<std::string>&)
{
    // The reply as text: up to its first NUL byte.
    const std::string text(reply.c_str());
    // Bytes before the document, such as an XML declaration, are skipped. A reply without the
    // document gives InvalidResponse and leaves m_response untouched.
    const size_t start = text.find("<authResponse");
    if (start == std::string::npos)
        return GameAuthResult::InvalidResponse;
    TiXmlDocument document;
    document.Parse(text.c_str() + start);  // a damaged tail is read as far as it goes
    Tolva_Internal::TolvaResponseWalker walker(m_response);
    document.Accept(&walker);
    // The token is the whole document text from its start, not one element of it.
    m_response.authToken = text.substr(start);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The cookie gets a year whatever the result.
    m_response.cookieExpiry = now.addYears(1);
    const int result = walker.MapResult();
    if (result == GameAuthResult::Success && !m_response.ticketExpiry.isValid())
        m_response.ticketExpiry = now.addSecs(kDefaultTicketSeconds);
    return result;
}

}  // namespace ZEL
