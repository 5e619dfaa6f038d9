#pragma once
// The network manager of the social sign-in view. Every request of the view carries the
// launcher's language; the screen sees every navigation (GET) and every posted form before the
// request goes out, and never stops one. Cookies live in memory only and the screen empties
// them after every sign-in, so one sign-in never sees another's.
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include "cinder/cinderui/window/SocialMedia.h"

namespace ZEL {

class SocialMedia::SocialLoginNetworkAccessManager : public QNetworkAccessManager {
public:
    class EphemeralCookieJar : public QNetworkCookieJar {
    public:
        using QNetworkCookieJar::QNetworkCookieJar;
        ~EphemeralCookieJar() override;
        void ReplaceAll(const QList<QNetworkCookie>& cookies) { setAllCookies(cookies); }
        QList<QNetworkCookie> All() const { return allCookies(); }
    };

    explicit SocialLoginNetworkAccessManager(SocialMedia* screen);
    ~SocialLoginNetworkAccessManager() override;

    // Drops every cookie of the manager's jar.
    static void ClearCookies(QNetworkAccessManager* manager);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    SocialMedia* m_screen;
};

}  // namespace ZEL
