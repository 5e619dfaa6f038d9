#pragma once
// The network access manager of the window's advertising and announcement views: every request
// carries the launcher's language and is fetched from the network, never from a cache.
#include <QNetworkAccessManager>

namespace ZEL {

class WebRequestSource;

class CacheIgnoringNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit CacheIgnoringNetworkAccessManager(QObject* parent = nullptr);
    void SetSource(const WebRequestSource* source) { m_source = source; }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override;

private:
    const WebRequestSource* m_source = nullptr;  // the window: not owned
};

}  // namespace ZEL
