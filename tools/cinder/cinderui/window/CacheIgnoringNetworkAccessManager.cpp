/*
 * Rewrites each outgoing request before the base manager sends it. When a source is set, the
 * source's web language goes into the Accept-Language header. Every request is also forced to load
 * from the network.
 */
#include "cinder/cinderui/window/CacheIgnoringNetworkAccessManager.h"

#include <QNetworkRequest>

#include "cinder/cinderui/window/WebRequestSource.h"

namespace ZEL {

CacheIgnoringNetworkAccessManager::CacheIgnoringNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
}

QNetworkReply* CacheIgnoringNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest& request,
                                                                QIODevice* data)
{
    // The incoming request is const, so a changed copy goes on. Without a source the request keeps
    // the Accept-Language it came with.
    QNetworkRequest changed(request);
    if (m_source)
        changed.setRawHeader("Accept-Language", m_source->WebLanguage().toLocal8Bit());
    changed.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return QNetworkAccessManager::createRequest(operation, changed, data);
}

}  // namespace ZEL
