// Kept social sign-ins: reloaded from the credential store after each game sign-in and checked
// with each network; records a network rejects are signed out and removed.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/codec/SocialReplies.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/window/SocialControl.h"
#include "cinder/cinderui/window/SocialLoginNetworkReplyContext.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "log/Logger.h"

namespace ZEL {
namespace {

// Networks are reloaded and tested in this order; a network missing from this list is never
// reloaded, even if the store holds a record for it.
const int kReloadOrder[] = {kSocialFacebook, kSocialTwitter, kSocialYouTube, kSocialTumblr};

// The store key is the network's name from SocialNetworkName, so RememberToken, ForgetToken and
// TestStoredTokens all use the same entry for a network.
QString StoreName(int network)
{
    return QString::fromStdString(SocialNetworkName(network));
}

}  // namespace

void SocialMedia::TestStoredTokens(const QByteArray& accountName, const QByteArray& password)
{
    // The kept records are dropped before the store is opened, so after a failed open no network
    // keeps a record from an earlier sign-in.
    m_tokens.clear();
    ++m_tokenTestSerial;  // replies of an earlier round are no longer counted
    if (m_credentialStore != nullptr && m_credentialStore->Open(accountName, password)) {
        // Both counts restart for this round. m_pendingTokenTests then rises once for each request
        // that SendTokenTest actually sends.
        m_expiredTokenCount = 0;
        m_pendingTokenTests = 0;
        for (int network : kReloadOrder) {
            const SocialCredential record = m_credentialStore->Get(StoreName(network));
            if (record.isEmpty())
                continue;
            // The record is kept in m_tokens before its test goes out, so it is there when the
            // reply comes back.
            m_tokens[network] = record;
            SendTokenTest(network, record);
        }
    } else {
        // A null store is treated like a failed open: nothing is tested, and the sign-out tooltip
        // is shown.
        m_pendingTokenTests = 0;
        if (m_socialControl)
            m_socialControl->ShowTooltip(
                QString(), Tr("You have been signed out from all social networks because your stored credentials "
                              "were not valid. Please log in from the <b>VESKconnect</b> screen again."));
    }
    RefreshView();
}

void SocialMedia::SendTokenTest(int network, const SocialCredential& record)
{
    const std::vector<std::string> parts = SplitSocialRecord(record.toUtf8().toStdString());
    // Parts missing from a short record read as empty strings, so a request is still built instead
    // of reading past the vector.
    const auto part = [&parts](size_t index) { return index < parts.size() ? parts[index] : std::string(); };
    const auto encoded = [](const std::string& value) {
        // Tokens are percent-encoded before they go into a query string, so a token holding & or =
        // cannot split the query.
        return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(value)));
    };
    const auto url = &SocialMedia::ServiceUrl;

    QNetworkRequest request;
    bool post = false;
    switch (network) {
    case kSocialFacebook:
        request.setUrl(
            url(LauncherServices::kFacebookGraphUrl, QStringLiteral("/me?access_token=") + encoded(part(0))));
        break;
    case kSocialTwitter:
        request = OAuth1Request(
            "GET", url(LauncherServices::kTwitterApiUrl, QStringLiteral("/1/account/verify_credentials.json")),
            OAuth1Consumer(kSocialTwitter), part(0), part(1));
        break;
    case kSocialYouTube:
        request.setUrl(url(LauncherServices::kGoogleApiUrl,
                           QStringLiteral("/oauth2/v1/tokeninfo?access_token=") + encoded(part(1))));
        break;
    case kSocialTumblr:
        request = OAuth1Request("POST", url(LauncherServices::kTumblrApiUrl, QStringLiteral("/v2/user/info")),
                                OAuth1Consumer(kSocialTumblr), part(0), part(1));
        post = true;
        break;
    // An unknown network sends nothing and is not counted, so it cannot keep FinishTokenTests from
    // running.
    default: return;
    }
    // The context carries the network and the round's serial to slot_socialTokenTested, which
    // schedules it for deletion.
    request.setOriginatingObject(new SocialLoginNetworkReplyContext(network, m_tokenTestSerial));
    ++m_pendingTokenTests;
    if (post)
        m_tokenTestManager->post(request, QByteArray());
    else
        m_tokenTestManager->get(request);
}

void SocialMedia::slot_socialTokenTested(QNetworkReply* reply)
{
    auto* context = dynamic_cast<SocialLoginNetworkReplyContext*>(reply->request().originatingObject());
    // Reply and context are queued for deletion before the serial check, so replies from earlier
    // rounds are freed too.
    reply->deleteLater();
    if (context != nullptr)
        context->deleteLater();
    if (context == nullptr || context->Serial() != m_tokenTestSerial)
        return;  // a reply of an earlier round
    // The body is read whatever the reply's state: a network says "rejected" with an error
    // status, and a reply without any mark (no connection at all) leaves the sign-in alone.
    const int network = context->Network();
    if (IsSocialTokenRejected(network, reply->readAll().toStdString())) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "The kept sign-in to {0} has expired", SocialNetworkName(network));
        SignOut(network);
        ++m_expiredTokenCount;
    }
    // The last reply of the round to arrive reports the round's expired sign-ins.
    if (--m_pendingTokenTests == 0)
        FinishTokenTests();
}

void SocialMedia::FinishTokenTests()
{
    if (m_expiredTokenCount == 0)
        return;
    if (m_socialControl)
        m_socialControl->ShowTooltip(QString(), Tr("Some of your saved social network logins have expired. Please log "
                                                   "in from the <b>VESKconnect</b> screen again."));
    RefreshView();
}

void SocialMedia::RememberToken(int network, const SocialCredential& record)
{
    // Without a store, nothing is kept or removed.
    if (m_credentialStore != nullptr)
        m_credentialStore->Set(StoreName(network), record);
}

void SocialMedia::ForgetToken(int network)
{
    if (m_credentialStore != nullptr)
        m_credentialStore->Remove(StoreName(network));
}

}  // namespace ZEL
