/*
 * Turns a sign-in's auth token into numbered query items, and turns those items into the query
 * text that the web views carry.
 */
#include "cinder/cinderui/window/SignInQuery.h"

#include <QStringList>

#include <algorithm>

#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/GameAuthMorva.h"

namespace ZEL {

std::vector<std::pair<int, int>> SignInQueryItems(int32_t scheme, const std::string& authToken)
{
    GameAuthMorva::TicketFlags flags;
    // A scheme other than Morva, or a token whose ticket flags cannot be read, gives no items.
    if (scheme != kAuthSchemeMorva || !GameAuthMorva::ReadTicketFlags(authToken, flags))
        return {};
    return {{kQueryMobileKeyAvailable, flags.mobileKeyAvailable ? 1 : 0},
            {kQueryAuthenticatedWithMobileKey, flags.authenticatedWithMobileKey ? 1 : 0}};
}

QString SignInQueryText(std::vector<std::pair<int, int>> items)
{
    // Sorted by key, then by value: {{2,1},{1,0}} gives "1=0&2=1", and no items give an empty
    // text.
    std::sort(items.begin(), items.end());
    QStringList parts;
    for (const auto& [key, value] : items)
        parts.append(QStringLiteral("%1=%2").arg(key).arg(value));
    return parts.join(QLatin1Char('&'));
}

}  // namespace ZEL
