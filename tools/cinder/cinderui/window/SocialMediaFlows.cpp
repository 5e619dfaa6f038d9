// The four networks' sign-ins: the authorisation page in the screen's web view, the watched
// navigations and form posts, the API requests on the screen's own manager and their replies.
#include <QCheckBox>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebView>

#include <string_view>
#include <utility>

#include "cinder/cinderui/accounts/codec/OAuthSigning.h"
#include "cinder/cinderui/accounts/codec/SocialReplies.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/window/SocialLoginNetworkReplyContext.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "log/Logger.h"

namespace ZEL {
namespace {

// Content type for the form-encoded POST bodies: OAuth 1.0a requests and Google's token exchange.
const char kFormType[] = "application/x-www-form-urlencoded";
const char kYouTubeScope[] = "https://gdata.youtube.com";

// The path of an address relative to the service's own path (the whole path for a service
// configured without one).
QString ServicePath(const char* key, const QUrl& url)
{
    // The configured service address reduced to its path, with trailing slashes chopped below.
    // Example: a path "/api/" becomes "/api", so a navigation to "/api/login" yields "/login".
    QString base = QUrl(QString::fromStdString(LauncherServices::Current().Value(key))).path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = url.path();
    // An empty base (the service has no path of its own) leaves the whole path. A path outside the
    // base is also returned whole.
    return !base.isEmpty() && path.startsWith(base) ? path.mid(base.size()) : path;
}

QString Encoded(const QString& value)
{
    // toPercentEncoding escapes everything but unreserved characters, so '&', '=' or '%' in a
    // token cannot break the query it is put into. The result is plain ASCII, so fromLatin1 is
    // exact.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString RedirectText()
{
    // Round-tripping through QUrl gives one normalised text. The same text goes into every
    // redirect_uri and callback, so Google's authorisation and token-exchange requests name an
    // identical redirect.
    return QUrl(QString::fromStdString(LauncherServices::Current().Value(LauncherServices::kSocialRedirectUrl)))
        .toString();
}

QString RandomState()
{
    // Four 32-bit words from the system generator.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString state;
    // Each word becomes eight zero-padded hex digits, so the state is always 32 characters.
    // Example: a word of 0x1f gives "0000001f".
    for (quint32 word : words)
        state += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return state;
}

std::string Utf8(const QString& text)
{
    // UTF-8 bytes as std::string, the form the signing and reply codecs and the logger take.
    return text.toUtf8().toStdString();
}

// A field of a form-encoded reply body (empty when absent).
QString FormValue(const std::map<std::string, std::string>& form, const char* key)
{
    const auto found = form.find(key);
    // An absent field and an empty one both give an empty string, and callers treat both as
    // missing.
    return found == form.end() ? QString() : QString::fromStdString(found->second);
}

// Where Twitter and Tumblr sign a player in with OAuth 1.0a: the service whose address the
// token requests and the authorisation page share.
const char* OAuth1SignInService(int network)
{
    // Any network other than Twitter falls to Tumblr's web address; callers pass only these two
    // networks.
    return network == kSocialTwitter ? LauncherServices::kTwitterApiUrl : LauncherServices::kTumblrWebUrl;
}

}  // namespace

std::string SocialMedia::Service(const char* key)
{
    // HasCredentials counts an empty value as not configured.
    return LauncherServices::Current().Value(key);
}

QUrl SocialMedia::ServiceUrl(const char* key, const QString& pathAndQuery)
{
    // Joined by plain concatenation, so every pathAndQuery passed here begins with '/'.
    return QUrl(QString::fromStdString(Service(key)) + pathAndQuery);
}

bool SocialMedia::IsRedirect(const QUrl& url) const
{
    const QUrl redirect(QString::fromStdString(Service(LauncherServices::kSocialRedirectUrl)));
    // Only the host is compared, without regard to case, so any path or query on the redirect host
    // counts. An address with no host (such as a blank page) never matches.
    return !url.host().isEmpty() && url.host().compare(redirect.host(), Qt::CaseInsensitive) == 0;
}

bool SocialMedia::HasCredentials(int network)
{
    // Facebook's implicit grant needs only the app id, while Google's code exchange also posts the
    // client secret, so YouTube needs both.
    const auto has = [](const char* key) { return !Service(key).empty(); };
    switch (network) {
    case kSocialFacebook: return has(LauncherServices::kFacebookAppId);
    case kSocialYouTube: return has(LauncherServices::kGoogleClientId) && has(LauncherServices::kGoogleClientSecret);
    case kSocialTwitter:
        return has(LauncherServices::kTwitterConsumerKey) && has(LauncherServices::kTwitterConsumerSecret);
    case kSocialTumblr:
        return has(LauncherServices::kTumblrConsumerKey) && has(LauncherServices::kTumblrConsumerSecret);
    default: return false;
    }
}

void SocialMedia::StartSignIn(int network)
{
    switch (network) {
    case kSocialFacebook: {
        // A fresh state for each sign-in; HandleFacebookRedirect compares the returned "state"
        // with it.
        m_state = RandomState();
        // response_type=token makes Facebook return the access token in the redirect's fragment,
        // not its query. The multi-argument arg substitutes %1 to %3 in one pass, so percent signs
        // inside the redirect text are not read as placeholders.
        const QUrl url = ServiceUrl(
            LauncherServices::kFacebookWebUrl,
            QStringLiteral("/dialog/oauth?display=popup&client_id=%1&redirect_uri=%2&response_type=token"
                           "&scope=publish_stream,offline_access&state=%3")
                .arg(QString::fromStdString(Service(LauncherServices::kFacebookAppId)), RedirectText(), m_state));
        // Each network's page gets its own zoom, set before the load so the first page already
        // shows at it.
        WebView()->setZoomFactor(0.85);
        StartWebSignIn(kSocialFacebook, url);
        break;
    }
    case kSocialYouTube: {
        // access_type=offline with approval_prompt=force asks Google for a refresh token as well.
        // HandleYouTubeReply puts that token into the record.
        m_state = RandomState();
        const QUrl url = ServiceUrl(
            LauncherServices::kGoogleAccountsUrl,
            QStringLiteral("/o/oauth2/auth?response_type=code&client_id=%1&redirect_uri=%2&access_type=offline"
                           "&approval_prompt=force&scope=%3&state=%4")
                .arg(QString::fromStdString(Service(LauncherServices::kGoogleClientId)), RedirectText(),
                     QLatin1String(kYouTubeScope), m_state));
        WebView()->setZoomFactor(0.75);
        StartWebSignIn(kSocialYouTube, url);
        break;
    }
    case kSocialTwitter:
    case kSocialTumblr: {
        const OAuthConsumer consumer = OAuth1Consumer(network);
        // No web page yet for OAuth 1.0a: the sign-in starts with the request-token POST. The
        // authorisation page loads only when its reply arrives.
        QNetworkRequest request =
            BuildRequestTokenRequest(network, consumer.key, consumer.secret,
                                     ServiceUrl(OAuth1SignInService(network), QStringLiteral("/oauth/request_token")));
        StartApiSignIn(network, QNetworkAccessManager::PostOperation, request, QByteArray());
        break;
    }
    // An unknown network begins no sign-in at all.
    default: break;
    }
}

void SocialMedia::StartWebSignIn(int network, const QUrl& url)
{
    // The sign-in is begun before the load, so the navigations the load causes are inspected for
    // this network.
    BeginSignIn(network);
    WebView()->load(url);
}

void SocialMedia::StartApiSignIn(int network, int operation, QNetworkRequest& request, const QByteArray& body)
{
    // BeginSignIn runs before ApiRequest reads m_liveSerial, so the reply context carries this
    // sign-in's serial. Only a POST is sent here.
    BeginSignIn(network);
    if (operation == QNetworkAccessManager::PostOperation)
        m_oauthManager->post(ApiRequest(network, request), body);
}

QNetworkRequest SocialMedia::ApiRequest(int network, const QNetworkRequest& request) const
{
    // The context is made as the request leaves, so that it carries the sign-in now running.
    QNetworkRequest copy(request);
    // Each reply's context is freed in slot_oauthNetworkReply with deleteLater.
    copy.setOriginatingObject(new SocialLoginNetworkReplyContext(network, m_liveSerial));
    return copy;
}

SocialMedia::OAuthConsumer SocialMedia::OAuth1Consumer(int network)
{
    if (network == kSocialTwitter)
        return {Service(LauncherServices::kTwitterConsumerKey), Service(LauncherServices::kTwitterConsumerSecret)};
    return {Service(LauncherServices::kTumblrConsumerKey), Service(LauncherServices::kTumblrConsumerSecret)};
}

QNetworkRequest SocialMedia::OAuth1Request(const char* method, const QUrl& url, const OAuthConsumer& consumer,
                                           const std::string& token, const std::string& tokenSecret,
                                           const std::string& callback, const std::string& verifier)
{
    QNetworkRequest request(url);
    // Only a POST gets the form content type; a GET carries just the Authorization header.
    if (std::string_view(method) == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kFormType));
    // The signature covers the full URL text, query included, so the URL signed must be the one
    // requested.
    request.setRawHeader("Authorization", QByteArray::fromStdString(OAuthAuthorizationHeader(
                                              consumer.key, consumer.secret, method, Utf8(url.toString()), token,
                                              tokenSecret, callback, verifier, {})));
    return request;
}

QNetworkRequest SocialMedia::BuildRequestTokenRequest(int, const std::string& consumerKey,
                                                      const std::string& consumerSecret, const QUrl& url)
{
    // No token exists yet. The callback is the redirect, so the authorisation page returns to an
    // address IsRedirect recognises.
    return OAuth1Request("POST", url, {consumerKey, consumerSecret}, "", "", Utf8(RedirectText()), "");
}

QNetworkRequest SocialMedia::BuildTokenExchangeRequest(int, const std::string& consumerKey,
                                                       const std::string& consumerSecret, const QString& verifier,
                                                       const QUrl& url)
{
    // Signed with the temporary token and secret from ReadTemporaryCredentials, plus the verifier
    // the callback brought.
    return OAuth1Request("POST", url, {consumerKey, consumerSecret}, Utf8(m_requestToken), Utf8(m_requestTokenSecret),
                         "", Utf8(verifier));
}

void SocialMedia::FinishSignIn(int network, bool read, const QString& failure, const QString& record)
{
    if (!read) {
        FailSignIn(network, failure);
        return;
    }
    // The keep choice is read at the end, so a box ticked during the sign-in by InspectFormPost
    // still counts.
    CompleteSignIn(network, record, KeepBox(network)->isChecked());
}

void SocialMedia::InSignInLater(std::function<void(int network)> step)
{
    // Navigations and form posts outside a sign-in are ignored.
    if (m_currentNetwork == kSocialNone)
        return;
    // Handled once the view's request has gone out: a message box must not open inside the
    // view's request machinery, and a sign-in ended meanwhile makes the step moot.
    const int network = m_currentNetwork;
    const quint64 serial = m_liveSerial;
    QMetaObject::invokeMethod(
        this,
        [this, network, serial, step = std::move(step)] {
            // Both the network and the serial must still match. A sign-in cancelled and restarted
            // on the same network has a new serial, so its predecessor's queued steps do nothing.
            if (m_currentNetwork == network && m_liveSerial == serial)
                step(network);
        },
        Qt::QueuedConnection);
}

void SocialMedia::InspectNavigation(const QUrl& url)
{
    // The URL is captured by value, because the step runs after this call returns.
    InSignInLater([this, url](int network) { HandleNavigation(network, url); });
}

void SocialMedia::InspectFormPost(const std::map<std::string, std::string>& form)
{
    // The form is copied into the lambda, because the caller's map may be gone when the step runs.
    InSignInLater([this, form](int network) {
        const auto has = [&form](const char* key) { return form.find(key) != form.end(); };
        switch (network) {
        case kSocialTwitter: {
            const auto remember = form.find("remember_me");
            // Only the value "1" ticks the box, and nothing here ever unticks it.
            if (remember != form.end() && remember->second == "1")
                KeepBox(kSocialTwitter)->setChecked(true);
            // The presence of a "cancel" field means the player declined on the page, so the
            // sign-in ends without an error message.
            if (has("cancel"))
                AbortSignIn(kSocialTwitter);
            break;
        }
        case kSocialTumblr:
            if (has("deny"))
                AbortSignIn(kSocialTumblr);
            break;
        case kSocialYouTube:
            // For Google, the field's mere presence ticks the box, whatever its value.
            if (has("PersistentCookie"))
                KeepBox(kSocialYouTube)->setChecked(true);
            if (has("deny"))
                AbortSignIn(kSocialYouTube);
            break;
        default: break;
        }
    });
}

void SocialMedia::HandleNavigation(int network, const QUrl& url)
{
    // Facebook and YouTube also receive non-redirect navigations here; their handlers ignore or
    // zoom those.
    switch (network) {
    case kSocialTwitter: HandleTwitterRedirect(url); break;
    case kSocialTumblr: HandleTumblrRedirect(url); break;
    case kSocialFacebook: HandleFacebookRedirect(url); break;
    case kSocialYouTube: HandleYouTubeRedirect(url); break;
    default: break;
    }
}

void SocialMedia::FailSignIn(int network, const QString& text)
{
    // The warning is logged, then the message is shown, then the sign-in is torn down.
    GetLogger()->Log(LogLevelWarning, 0, 0, "Social sign-in to {0} failed: {1}", SocialNetworkName(network),
                     Utf8(text));
    ShowLoginFailed(text);
    AbortSignIn(network);
}

void SocialMedia::slot_oauthNetworkReply(QNetworkReply* reply)
{
    // A request not made through ApiRequest has no context and its reply is dropped.
    auto* context = dynamic_cast<SocialLoginNetworkReplyContext*>(reply->request().originatingObject());
    // The reply and context are freed before any early return, so dropped stale replies are freed
    // too.
    reply->deleteLater();
    if (context != nullptr)
        context->deleteLater();
    // A reply of a sign-in that has ended, or of another network's, is not this sign-in's.
    if (context == nullptr || context->Serial() != m_liveSerial || context->Network() != m_liveNetwork)
        return;
    const int network = context->Network();
    if (reply->error() != QNetworkReply::NoError) {
        // Any transport or HTTP error, including a certificate error, ends the sign-in with this
        // one message.
        FailSignIn(network, Tr("Your login request could not be completed at this time. Please try again later. "
                               "(Error #2030)"));
        return;
    }
    // Each handler works out its stage from which tokens are already set, not from the reply.
    const std::string body = reply->readAll().toStdString();
    switch (network) {
    case kSocialTwitter: HandleTwitterReply(body); break;
    case kSocialTumblr: HandleTumblrReply(body); break;
    case kSocialFacebook: HandleFacebookReply(body); break;
    case kSocialYouTube: HandleYouTubeReply(body); break;
    default: break;
    }
}

// Facebook: implicit grant in the view, then the user's name from the Graph API.

void SocialMedia::HandleFacebookRedirect(const QUrl& url)
{
    if (!IsRedirect(url))
        return;
    // The token comes in the fragment (implicit grant); FullyEncoded keeps its escapes for the
    // codec to read.
    const std::string fragment = Utf8(url.fragment(QUrl::FullyEncoded));
    std::string token;
    if (ReadFragmentAccessToken(fragment, token)) {
        // A token is accepted only with the state this sign-in sent; a missing or different state
        // fails it.
        if (ReadFragmentItem(fragment, "state") != Utf8(m_state)) {
            FailSignIn(
                kSocialFacebook,
                Tr("There was an error logging in to Facebook. (Error #2031:%1)").arg(QStringLiteral("invalid_state")));
            return;
        }
        m_accessToken = QString::fromStdString(token);
        QNetworkRequest request(ServiceUrl(LauncherServices::kFacebookGraphUrl,
                                           QStringLiteral("/me?access_token=%1").arg(Encoded(m_accessToken))));
        // The name request goes out before the page closes; its reply reaches HandleFacebookReply.
        m_oauthManager->get(ApiRequest(kSocialFacebook, request));
        CloseWebPage();
        return;
    }
    // Errors come in the query. A redirect with neither a token nor an error also fails, with an
    // empty detail.
    const QString error = QUrlQuery(url).queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (error != QLatin1String("access_denied")) {
        FailSignIn(kSocialFacebook, Tr("There was an error logging in to Facebook. (Error #2031:%1)").arg(error));
        return;
    }
    // "access_denied" means the player declined, so the sign-in ends quietly.
    AbortSignIn(kSocialFacebook);
}

void SocialMedia::HandleFacebookReply(const std::string& body)
{
    std::string name;
    const bool read = ReadFacebookName(body, name);
    // Record "token&name". The name is the last field, the one the screen shows.
    FinishSignIn(kSocialFacebook, read, Tr("There was an error logging in to Facebook. (Error #2032)"),
                 QStringLiteral("%1&%2").arg(m_accessToken, QString::fromStdString(name)));
}

// Twitter and Tumblr: OAuth 1.0a.

bool SocialMedia::ReadTemporaryCredentials(const std::string& body)
{
    const std::map<std::string, std::string> form = ParseFormBody(body);
    m_requestToken = FormValue(form, "oauth_token");
    m_requestTokenSecret = FormValue(form, "oauth_token_secret");
    // Both values are stored even when one is missing, but a sign-in goes on only with both.
    return !m_requestToken.isEmpty() && !m_requestTokenSecret.isEmpty();
}

void SocialMedia::HandleOAuth1Callback(int network, const QUrl& url)
{
    const bool twitter = network == kSocialTwitter;
    const QUrlQuery query(url);
    const QString verifier = query.queryItemValue(QStringLiteral("oauth_verifier"), QUrl::FullyDecoded);
    const QString token = query.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
    // The callback must name the temporary token this sign-in received. An empty token, or a
    // callback before the request-token reply, fails.
    if (m_requestToken.isEmpty() || token != m_requestToken) {
        FailSignIn(network, twitter ? Tr("There was an error logging in to Twitter. (Error #2033)")
                                    : Tr("There was an error logging in to Tumblr. (Error #2040)"));
        return;
    }
    const OAuthConsumer consumer = OAuth1Consumer(network);
    const QNetworkRequest request =
        BuildTokenExchangeRequest(network, consumer.key, consumer.secret, verifier,
                                  ServiceUrl(OAuth1SignInService(network), QStringLiteral("/oauth/access_token")));
    // The exchange's reply reaches the same network's reply handler, now with m_requestToken set.
    m_oauthManager->post(ApiRequest(network, request), QByteArray());
    CloseWebPage();
}

void SocialMedia::HandleTwitterRedirect(const QUrl& url)
{
    if (IsRedirect(url))
        HandleOAuth1Callback(kSocialTwitter, url);
}

void SocialMedia::HandleTwitterReply(const std::string& body)
{
    // An empty m_requestToken marks the first reply, the temporary credentials. Any later reply is
    // the access-token exchange.
    if (m_requestToken.isEmpty()) {
        if (!ReadTemporaryCredentials(body)) {
            FailSignIn(kSocialTwitter, Tr("There was an error logging in to Twitter. (Error #2034)"));
            return;
        }
        WebView()->setZoomFactor(0.6);
        // The authorisation page is loaded into the view that the sign-in started.
        WebView()->load(ServiceUrl(LauncherServices::kTwitterApiUrl,
                                   QStringLiteral("/oauth/authorize?oauth_token=%1").arg(Encoded(m_requestToken))));
        return;
    }
    const std::map<std::string, std::string> form = ParseFormBody(body);
    const QString token = FormValue(form, "oauth_token");
    const QString secret = FormValue(form, "oauth_token_secret");
    const QString name = FormValue(form, "screen_name");
    // Twitter's access-token reply carries the screen name too, so no further request is needed.
    // Record "token&secret&name".
    FinishSignIn(kSocialTwitter, !token.isEmpty() && !secret.isEmpty() && !name.isEmpty(),
                 Tr("There was an error logging in to Twitter. (Error #2035)"),
                 QStringLiteral("%1&%2&%3").arg(token, secret, name));
}

void SocialMedia::HandleTumblrRedirect(const QUrl& url)
{
    if (IsRedirect(url)) {
        HandleOAuth1Callback(kSocialTumblr, url);
        return;
    }
    // Non-redirect pages only change the zoom, matched by path relative to Tumblr's web address.
    const QString path = ServicePath(LauncherServices::kTumblrWebUrl, url);
    if (path == QLatin1String("/login"))
        WebView()->setZoomFactor(0.4);
    else if (path == QLatin1String("/oauth/authorize"))
        WebView()->setZoomFactor(0.6);
}

void SocialMedia::HandleTumblrReply(const std::string& body)
{
    // Tumblr has three replies, told apart by which tokens are set: temporary credentials, then
    // access token, then user info.
    if (m_requestToken.isEmpty()) {
        if (!ReadTemporaryCredentials(body)) {
            FailSignIn(kSocialTumblr, Tr("There was an error logging in to Tumblr. (Error #2041)"));
            return;
        }
        WebView()->load(ServiceUrl(LauncherServices::kTumblrWebUrl,
                                   QStringLiteral("/oauth/authorize?oauth_token=%1").arg(Encoded(m_requestToken))));
        return;
    }
    if (m_accessToken.isEmpty()) {
        const std::map<std::string, std::string> form = ParseFormBody(body);
        m_accessToken = FormValue(form, "oauth_token");
        m_accessTokenSecret = FormValue(form, "oauth_token_secret");
        // Both must be present before the user-info request can be signed.
        if (m_accessToken.isEmpty() || m_accessTokenSecret.isEmpty()) {
            FailSignIn(kSocialTumblr, Tr("There was an error logging in to Tumblr. (Error #2042)"));
            return;
        }
        // The user-info POST is signed with the access token and secret, not the temporary ones.
        const QNetworkRequest request =
            OAuth1Request("POST", ServiceUrl(LauncherServices::kTumblrApiUrl, QStringLiteral("/v2/user/info")),
                          OAuth1Consumer(kSocialTumblr), Utf8(m_accessToken), Utf8(m_accessTokenSecret));
        m_oauthManager->post(ApiRequest(kSocialTumblr, request), QByteArray());
        return;
    }
    std::string blog;
    const bool read = ReadTumblrPrimaryBlog(body, blog);
    // Record "token&secret&blog", with the primary blog's name shown.
    FinishSignIn(kSocialTumblr, read, Tr("There was an error logging in to Tumblr. (Error #2043)"),
                 QStringLiteral("%1&%2&%3").arg(m_accessToken, m_accessTokenSecret, QString::fromStdString(blog)));
}

// YouTube: Google's authorisation-code grant, then the user name from the GData feed.

void SocialMedia::HandleYouTubeRedirect(const QUrl& url)
{
    // Before the redirect, the Google page's path only picks a zoom.
    if (!IsRedirect(url)) {
        const QString path = ServicePath(LauncherServices::kGoogleAccountsUrl, url);
        if (path == QLatin1String("/SmsAuth"))
            WebView()->setZoomFactor(0.9);
        else if (path == QLatin1String("/o/oauth2/auth"))
            WebView()->setZoomFactor(0.8);
        return;
    }
    const QUrlQuery query(url);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    // "access_denied" ends quietly even if a code came too.
    if (code.isEmpty() || error == QLatin1String("access_denied")) {
        if (error != QLatin1String("access_denied")) {
            // A missing code without a denial fails, showing whatever error text came (possibly
            // none).
            FailSignIn(kSocialYouTube, Tr("There was an error logging in to YouTube. (Error #2036:%1)").arg(error));
            return;
        }
        AbortSignIn(kSocialYouTube);
        return;
    }
    // The state is checked only once a code is present; a mismatch rejects the code.
    if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        FailSignIn(
            kSocialYouTube,
            Tr("There was an error logging in to YouTube. (Error #2036:%1)").arg(QStringLiteral("invalid_state")));
        return;
    }
    QNetworkRequest request(ServiceUrl(LauncherServices::kGoogleAccountsUrl, QStringLiteral("/o/oauth2/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(kFormType));
    // Every value is percent-encoded, so the body is pure ASCII and toLatin1 loses nothing.
    const QString body =
        QStringLiteral("code=%1&client_id=%2&client_secret=%3&redirect_uri=%4&grant_type=authorization_code")
            .arg(Encoded(code), Encoded(QString::fromStdString(Service(LauncherServices::kGoogleClientId))),
                 Encoded(QString::fromStdString(Service(LauncherServices::kGoogleClientSecret))),
                 Encoded(RedirectText()));
    m_oauthManager->post(ApiRequest(kSocialYouTube, request), body.toLatin1());
    CloseWebPage();
}

void SocialMedia::HandleYouTubeReply(const std::string& body)
{
    // An empty m_accessToken marks the token-exchange reply; the next reply is the user feed.
    if (m_accessToken.isEmpty()) {
        std::string access;
        std::string refresh;
        // The refresh token may be needed here, as the record stores it.
        if (!ReadGoogleTokens(body, access, refresh)) {
            FailSignIn(kSocialYouTube, Tr("There was an error logging in to YouTube. (Error #2038)"));
            return;
        }
        m_accessToken = QString::fromStdString(access);
        m_refreshToken = QString::fromStdString(refresh);
        QNetworkRequest request(
            ServiceUrl(LauncherServices::kYouTubeDataUrl,
                       QStringLiteral("/feeds/api/users/default?access_token=%1").arg(Encoded(m_accessToken))));
        m_oauthManager->get(ApiRequest(kSocialYouTube, request));
        return;
    }
    std::string name;
    const bool read = ReadYouTubeUserName(body, name);
    // Record "OAuth&access&refresh&name": a leading literal field, with the name last as in every
    // record.
    FinishSignIn(kSocialYouTube, read, Tr("There was an error logging in to YouTube. (Error #2039)"),
                 QStringLiteral("OAuth&%1&%2&%3").arg(m_accessToken, m_refreshToken, QString::fromStdString(name)));
}

}  // namespace ZEL
