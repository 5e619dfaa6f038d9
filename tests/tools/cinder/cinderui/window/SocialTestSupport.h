#pragma once
// What the social screen's tests share: the screen on its own over a settings folder of the
// test, every network pointed at the stand-ins of the loopback server ("localhost", each under
// a path of its own) with the redirect on "127.0.0.1", the test CA trusted, message boxes and
// balloons recorded, and a driver that clicks through the networks' pages by script (also on
// the screen inside a launcher window).
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/SocialControl.h"
#include "cinder/cinderui/window/SocialMedia.h"
#include "support/RecordingLogger.h"
#include "support/TestServer.h"

namespace ZEL::test {

class RecordingSocialControl : public SocialControl {
public:
    void ReturnFromSocialPage() override { ++returns; }
    void ShowTooltip(const QString& key, const QString& text) override
    {
        keys.append(key);
        tooltips.append(text);
    }
    QString GetLanguage() const override { return language; }

    int returns = 0;
    QStringList keys;
    QStringList tooltips;
    QString language = QStringLiteral("de");
};

// Takes the links the desktop would open (http and https, for the fixture's life).
class UrlRecorder : public QObject {
    Q_OBJECT

public slots:
    void Open(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// The networks' addresses of `services` pointed at the stand-ins of `server`, with the
// application credentials the stand-ins check.
LauncherServices SocialServicesAt(const TestServer& server, LauncherServices services);
// The stand-ins' rules: path -> the members of its JSON rule.
const std::map<std::string, std::string>& SocialStandInRules();
void SetSocialStandIns(TestServer& server);

// Drives a social screen's sign-ins through the stand-in pages in its web view.
class SocialPageDriver {
public:
    // `server` only names the requests it saw when a sign-in does not end.
    SocialPageDriver(SocialMedia& screen, const TestServer& server);
    ~SocialPageDriver();
    SocialPageDriver(const SocialPageDriver&) = delete;
    SocialPageDriver& operator=(const SocialPageDriver&) = delete;

    // Whether the web view's page holds an element with this id.
    bool HasElement(const char* id) const;
    // Clicks an element of the view's page by script.
    void Click(const char* id);
    void Tick(const char* id);
    // Presses the network's login button ("SIGN IN", "SIGN OUT" or "CANCEL").
    void PressLogin(int network);
    bool IsSigningIn(int network) const;
    // Presses the network's button and clicks "allow" on every page the view finishes loading
    // (after `onPage` ran on it), until the sign-in ends; false when it never ended.
    bool Drive(int network, const std::function<void()>& onPage = nullptr);
    // Pages the view finished loading so far.
    int Loads() const { return m_loads; }

private:
    SocialMedia& m_screen;
    const TestServer& m_server;
    int m_loads = 0;
    QMetaObject::Connection m_counting;
};

class SocialFixture : public testing::Test {
protected:
    SocialFixture();
    ~SocialFixture() override;

    // Sets the path's stand-in rule again with extra JSON members ("\"status\": 500").
    void Override(const std::string& path, const std::string& members);
    // Runs the event loop until the condition holds (at most 60 s).
    static bool WaitFor(const std::function<bool()>& condition);
    // Runs the event loop until what the screen has set going has come back: no request of its
    // network managers (the web view's, the sign-in's, the kept sign-ins' checks) is on its way,
    // save those to paths beginning with `held` (requests the server holds), and whatever was
    // queued before has run. A late reply, step or box shows by then; false after 60 s.
    bool Settle(const std::string& held = std::string());
    // The driver's steps on the fixture's screen.
    bool HasElement(const char* id) const { return m_driver->HasElement(id); }
    void Click(const char* id) { m_driver->Click(id); }
    void Tick(const char* id) { m_driver->Tick(id); }
    void PressLogin(int network) { m_driver->PressLogin(network); }
    bool Drive(int network, const std::function<void()>& onPage = nullptr) { return m_driver->Drive(network, onPage); }
    bool IsSigningIn(int network) const { return m_driver->IsSigningIn(network); }
    int Loads() const { return m_driver->Loads(); }
    QString Status(int network) const;
    std::string Record(int network) const;
    // Requests the server saw at paths beginning with prefix.
    std::vector<ServerRequest> RequestsUnder(const std::string& prefix) const;
    QStringList BoxTexts() const;

    WindowEnvironment m_environment;
    ScopedRecordingLogger m_log;
    TestServer m_server;
    RecordingSocialControl m_control;
    std::vector<MessageBoxRecord> m_boxes;
    UrlRecorder m_links;
    std::unique_ptr<SocialMedia> m_screen;
    std::unique_ptr<SocialPageDriver> m_driver;

    // The test's own store, opened for the account "player" with the password "secret".
    CredentialStore m_store;

private:
    LauncherServices m_savedServices;
    QSslConfiguration m_savedTls;
};

}  // namespace ZEL::test
