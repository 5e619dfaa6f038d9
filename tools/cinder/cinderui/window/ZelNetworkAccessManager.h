#pragma once
// The network access manager of the window's news view: every request carries the launcher's
// language; for depots that need a sign-in it bypasses the cache and carries the patch cookie,
// but only over https to the depot's own host.
#include <QNetworkAccessManager>

namespace ZEL {

class WebRequestSource;

class ZelNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit ZelNetworkAccessManager(QObject* parent = nullptr);
    void SetSource(const WebRequestSource* source) { m_source = source; }

    // Whether a request to `url` may carry the depot's cookie: https, to the host of `depotUrl`.
    static bool CookieAllowed(const QUrl& url, const QString& depotUrl);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override;

private:
    const WebRequestSource* m_source = nullptr;  // the window: not owned
};

}  // namespace ZEL
