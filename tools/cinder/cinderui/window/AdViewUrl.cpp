/*
 * Builds the ad view's address from the configured one. Every case-sensitive "/en/" becomes the
 * language code, so "/en/ads" with "de" gives "/de/ads". The "lang" and "region" items are added
 * to whatever query the configured address already had.
 */
#include "cinder/cinderui/window/AdViewUrl.h"

#include <QUrlQuery>

namespace ZEL {

QUrl AdViewUrl(const QString& configured, const QString& languageCode, const QString& region, bool carriesSignInQuery,
               const QString& signInQuery)
{
    QString text = configured;
    text.replace(QStringLiteral("/en/"), QLatin1Char('/') + languageCode + QLatin1Char('/'), Qt::CaseSensitive);
    if (region == QLatin1String("europe"))
        text.replace(QStringLiteral("www."), QStringLiteral("eu."), Qt::CaseSensitive);
    QUrl url(text);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("lang"), languageCode);
    query.addQueryItem(QStringLiteral("region"), region);
    // The sign-in items come after "lang" and "region". addQueryItem never replaces a key, so a
    // repeated key appears twice in the result.
    if (carriesSignInQuery && !signInQuery.isEmpty()) {
        const QUrlQuery signIn(signInQuery);
        for (const auto& item : signIn.queryItems())
            query.addQueryItem(item.first, item.second);
    }
    url.setQuery(query);
    return url;
}

}  // namespace ZEL
