/*
 * Wraps the sign-in view's network manager. Each request is copied and given an Accept-Language
 * header from the screen. GETs go to the screen's navigation check and posted forms to its form
 * check, then pass on unchanged. The cookie jar is of a kind this file can empty.
 */
#include "cinder/cinderui/window/SocialLoginNetworkAccessManager.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "cinder/cinderui/accounts/codec/SocialReplies.h"

namespace ZEL {

SocialMedia::SocialLoginNetworkAccessManager::EphemeralCookieJar::~EphemeralCookieJar() = default;

SocialMedia::SocialLoginNetworkAccessManager::SocialLoginNetworkAccessManager(SocialMedia* screen)
    : QNetworkAccessManager(screen), m_screen(screen)
{
    // setCookieJar takes the jar as its own; the jar is also parented to the manager.
    setCookieJar(new EphemeralCookieJar(this));
}

SocialMedia::SocialLoginNetworkAccessManager::~SocialLoginNetworkAccessManager() = default;

void SocialMedia::SocialLoginNetworkAccessManager::ClearCookies(QNetworkAccessManager* manager)
{
    // Only a jar of this kind is emptied; a null manager or any other jar is left alone.
    if (auto* jar = dynamic_cast<EphemeralCookieJar*>(manager ? manager->cookieJar() : nullptr))
        jar->ReplaceAll(QList<QNetworkCookie>());
}

QNetworkReply* SocialMedia::SocialLoginNetworkAccessManager::createRequest(Operation operation,
                                                                           const QNetworkRequest& request,
                                                                           QIODevice* outgoingData)
{
    QNetworkRequest copy(request);
    // Without a social control the header goes out empty.
    copy.setRawHeader("Accept-Language", m_screen->Language().toLocal8Bit());

    QBuffer* replacement = nullptr;
    if (operation == GetOperation) {
        m_screen->InspectNavigation(copy.url());
    } else if (operation == PostOperation && outgoingData != nullptr) {
        // Reading the form consumes the view's data: the same bytes go out from a buffer of our
        // own, which the reply owns so that it lives as long as the upload may need it.
        const QByteArray body = outgoingData->readAll();
        m_screen->InspectFormPost(ParseFormBody(body.toStdString()));
        replacement = new QBuffer;
        replacement->setData(body);
        replacement->open(QIODevice::ReadOnly);
        outgoingData = replacement;
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, copy, outgoingData);
    // The buffer can only get its parent once the reply exists; after that, it is freed along with
    // the reply.
    if (replacement != nullptr)
        replacement->setParent(reply);
    return reply;
}

}  // namespace ZEL
