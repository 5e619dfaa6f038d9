/*
 * Copies each outgoing request from the view and rewrites the copy before the base class sends it,
 * using the WebRequestSource set with SetSource; without a source requests go out unchanged.
 */
#include "cinder/cinderui/window/ZelNetworkAccessManager.h"

#include <QNetworkRequest>
#include <QUrl>

#include "cinder/cinderui/window/WebRequestSource.h"

namespace ZEL {

ZelNetworkAccessManager::ZelNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
}

bool ZelNetworkAccessManager::CookieAllowed(const QUrl& url, const QString& depotUrl)
{
    const QUrl depot(depotUrl);
    return url.scheme() == QLatin1String("https") && !depot.host().isEmpty() &&
           url.host().compare(depot.host(), Qt::CaseInsensitive) == 0;
}

QNetworkReply* ZelNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                      QIODevice* data)
{
    QNetworkRequest changed(request);
    if (m_source) {
        changed.setRawHeader("Accept-Language", m_source->WebLanguage().toLocal8Bit());
        if (m_source->WebPatchAuthentication() != 0) {
            // Always fetched from the network, so pages for a signed-in depot are not served from
            // the cache.
            changed.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            // The cookie opens the depot's downloads: it goes to the depot's host over TLS only,
            // never to a page's other hosts or in the clear.
            const std::string cookie = m_source->WebPatchCookie();
            // The check uses the request's own address, so each request of a page is judged on its
            // own host.
            if (!cookie.empty() && CookieAllowed(request.url(), QString::fromStdString(m_source->WebDepotUrl())))
                changed.setRawHeader("Cookie", QByteArray::fromStdString(cookie));
        }
    }
    return QNetworkAccessManager::createRequest(operation, changed, data);
}

}  // namespace ZEL
