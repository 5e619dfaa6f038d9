/*
 * Signs in locally with no server: the typed name becomes both the account and the token, with
 * success and both expiries set a year ahead.
 */
#include "cinder/cinderui/accounts/GameAuthNoAuth.h"

namespace ZEL {

int GameAuthNoAuth::Authenticate()
{
    m_response.accountName = m_username;
    m_response.authToken = m_username;
    m_response.result = GameAuthResult::Success;
    const QDateTime inAYear = QDateTime::currentDateTimeUtc().addYears(1);
    m_response.ticketExpiry = inAYear;
    m_response.cookieExpiry = inAYear;
    return GameAuthResult::Success;
}

}  // namespace ZEL
