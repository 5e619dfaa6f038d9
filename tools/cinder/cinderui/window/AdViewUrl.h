#pragma once
// The advertising view's address: the configured one with its "/en/" path in the launcher's
// language, the European ad server for the region "europe", and the query items "lang",
// "region" and (when the configuration says so) those of the sign-in, appended in this order.
#include <QString>
#include <QUrl>

namespace ZEL {

QUrl AdViewUrl(const QString& configured, const QString& languageCode, const QString& region, bool carriesSignInQuery,
               const QString& signInQuery);

}  // namespace ZEL
