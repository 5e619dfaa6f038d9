#pragma once
// The VESKCONNECT screen: the player links Facebook, Twitter, YouTube (through Google) and
// Tumblr accounts, whose credential records the game client receives at launch. Each network
// shows whether it is signed in and as whom; a sign-in runs in the screen's web view (page 1),
// the networks' API requests on the screen's own network manager. "Keep me signed in" keeps a
// network's record, encrypted, in the main window's credential store; after each game sign-in
// TestStoredTokens reloads the kept records and asks each network whether they still work.
//
// Every request of a sign-in carries a reply context with its network and the sign-in's serial:
// a reply of a sign-in that has ended (cancelled, or another network's) is dropped unread. The
// networks must return the random "state" of a Facebook or Google sign-in. Certificate errors
// are never ignored: the request fails.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cinder/cinderui/accounts/codec/SocialNetwork.h"

class QCheckBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QPushButton;
class QSslError;
class QWebView;
namespace Ui {
class SocialMedia;
}

namespace ZEL {

class CredentialStore;
class MobileBrowserImpersonatingWebPage;
class SocialControl;

// A network's credential record: fields joined by "&", the last one the name shown.
using SocialCredential = QString;

class SocialMedia : public QWidget {
    Q_OBJECT

public:
    class SocialLoginNetworkAccessManager;
    class SocialLoginNetworkReplyContext;

    explicit SocialMedia(QWidget* parent = nullptr);
    ~SocialMedia() override;

    void SetSocialControl(SocialControl* control) { m_socialControl = control; }
    void SetCredentialStore(CredentialStore* store) { m_credentialStore = store; }

    // Reloads the kept sign-ins of this game account and verifies them (after a game sign-in).
    void TestStoredTokens(const QByteArray& accountName, const QByteArray& password);
    // The networks signed in to, in key order (the order of the game's records).
    std::map<int, SocialCredential> GetSocialTokens() const { return m_tokens; }

    // What the web view's network manager reports (it runs on the GUI thread).
    void InspectNavigation(const QUrl& url);
    void InspectFormPost(const std::map<std::string, std::string>& form);
    QString Language() const;

    // Read access for tests.
    Ui::SocialMedia* Form() const { return ui.get(); }
    QWebView* WebView() const;
    MobileBrowserImpersonatingWebPage* WebPage() const { return m_page.get(); }
    SocialLoginNetworkAccessManager* WebNetworkManager() const { return m_webManager; }
    int CurrentNetwork() const { return m_currentNetwork; }
    int PendingTokenTests() const { return m_pendingTokenTests; }

    // The network's widgets, by SocialNetwork value (null for another value).
    QLabel* StatusLabel(int network) const;
    QCheckBox* KeepBox(int network) const;
    QPushButton* LoginButton(int network) const;

signals:
    void signal_socialLoginFinished();

private slots:
    void slot_sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void slot_oauthNetworkReply(QNetworkReply* reply);
    void on_oAuthWebview_loadStarted();
    void on_oAuthWebview_loadFinished(bool ok);
    void on_oAuthBackButton_clicked();
    void slot_socialTokenTested(QNetworkReply* reply);
    void on_socialBackButton_clicked();
    void on_facebookCheckbox_stateChanged(int state);
    void on_twitterCheckbox_stateChanged(int state);
    void on_youtubeCheckbox_stateChanged(int state);
    void on_tumblrCheckbox_stateChanged(int state);
    void on_facebookLoginButton_clicked();
    void on_twitterLoginButton_clicked();
    void on_youtubeLoginButton_clicked();
    void on_tumblrLoginButton_clicked();
    void webLinkClicked(const QUrl& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The screen (SocialMedia.cpp).
    void RefreshView();
    void ShowNetworkStatus(bool signedIn, bool remembered, const SocialCredential& record, int network);
    void OnLoginButton(int network);
    void OnKeepSignedInChanged(int network, bool ticked);
    void BeginSignIn(int network);
    void CompleteSignIn(int network, const SocialCredential& record, bool remember);
    void AbortSignIn(int network);
    void CancelSignIn();
    void CloseWebPage();
    void SignOut(int network);
    void ShowLoginFailed(const QString& text);
    static QString Tr(const char* text, const char* comment = nullptr);

    // The networks' sign-in flows (SocialMediaFlows.cpp).
    void StartSignIn(int network);
    // Whether the configuration names the launcher's own credentials at the network.
    static bool HasCredentials(int network);
    void StartWebSignIn(int network, const QUrl& url);
    void StartApiSignIn(int network, int operation, QNetworkRequest& request, const QByteArray& body);
    QNetworkRequest BuildRequestTokenRequest(int network, const std::string& consumerKey,
                                             const std::string& consumerSecret, const QUrl& url);
    QNetworkRequest BuildTokenExchangeRequest(int network, const std::string& consumerKey,
                                              const std::string& consumerSecret, const QString& verifier,
                                              const QUrl& url);
    // The request with a reply context of the network and the running sign-in.
    QNetworkRequest ApiRequest(int network, const QNetworkRequest& request) const;
    // The consumer key and secret of an OAuth 1.0a network (Twitter, Tumblr) from the services
    // table.
    struct OAuthConsumer {
        std::string key;
        std::string secret;
    };
    static OAuthConsumer OAuth1Consumer(int network);
    // A request to `url` with its OAuth 1.0a Authorization header for `method` ("GET", or "POST"
    // with a form body), signed by the consumer with the token (none before one is issued) and
    // the callback or verifier of a sign-in's step.
    static QNetworkRequest OAuth1Request(const char* method, const QUrl& url, const OAuthConsumer& consumer,
                                         const std::string& token, const std::string& tokenSecret,
                                         const std::string& callback = "", const std::string& verifier = "");
    // The end of a sign-in: when its last reply could be read (`read`) the record is signed in
    // (and kept if the player ticked the box); otherwise the failure is shown.
    void FinishSignIn(int network, bool read, const QString& failure, const QString& record);
    // Runs the step for the sign-in now running, later from the event loop, unless that sign-in
    // has ended by then; nothing without a sign-in.
    void InSignInLater(std::function<void(int network)> step);
    void HandleNavigation(int network, const QUrl& url);
    void HandleFacebookRedirect(const QUrl& url);
    void HandleTwitterRedirect(const QUrl& url);
    void HandleYouTubeRedirect(const QUrl& url);
    void HandleTumblrRedirect(const QUrl& url);
    void HandleOAuth1Callback(int network, const QUrl& url);
    void HandleFacebookReply(const std::string& body);
    void HandleTwitterReply(const std::string& body);
    void HandleYouTubeReply(const std::string& body);
    void HandleTumblrReply(const std::string& body);
    bool ReadTemporaryCredentials(const std::string& body);
    bool IsRedirect(const QUrl& url) const;
    // A value of the services table, and a service's address followed by one of its paths.
    static std::string Service(const char* key);
    static QUrl ServiceUrl(const char* key, const QString& pathAndQuery);
    void FailSignIn(int network, const QString& text);

    // Kept sign-ins (SocialMediaStored.cpp).
    void SendTokenTest(int network, const SocialCredential& record);
    void FinishTokenTests();
    void RememberToken(int network, const SocialCredential& record);
    void ForgetToken(int network);

    std::map<int, SocialCredential> m_tokens;
    QNetworkAccessManager* m_tokenTestManager = nullptr;
    QNetworkAccessManager* m_oauthManager = nullptr;
    SocialLoginNetworkAccessManager* m_webManager = nullptr;
    std::unique_ptr<MobileBrowserImpersonatingWebPage> m_page;
    int m_currentNetwork = kSocialNone;
    int m_pendingTokenTests = 0;
    int m_expiredTokenCount = 0;
    QString m_requestToken;
    QString m_requestTokenSecret;
    QString m_accessToken;
    QString m_accessTokenSecret;
    QString m_refreshToken;
    QString m_state;             // the random "state" a Facebook or Google redirect must return
    quint64 m_signInSerial = 0;  // the last sign-in begun
    quint64 m_liveSerial = 0;    // the sign-in whose replies are read; 0 when none
    int m_liveNetwork = kSocialNone;
    quint64 m_tokenTestSerial = 0;  // the current round of token checks
    bool m_busyCursor = false;
    std::unique_ptr<Ui::SocialMedia> ui;
    CredentialStore* m_credentialStore = nullptr;
    SocialControl* m_socialControl = nullptr;
};

}  // namespace ZEL
