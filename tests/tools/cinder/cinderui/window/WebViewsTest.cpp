// The window's web views and chrome: the advertising address, the headers the views' managers
// add (recorded by the loopback server), links opened outside and only for web addresses, the
// button captions' shadow, and dragging the frameless window.
#include <gtest/gtest.h>

#include <filesystem>

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/AdViewUrl.h"
#include "cinder/cinderui/window/CacheIgnoringNetworkAccessManager.h"
#include "cinder/cinderui/window/LabelDropShadowStyle.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/WebRequestSource.h"
#include "cinder/cinderui/window/ZelNetworkAccessManager.h"
#include "cinder/net/SettingsPaths.h"
#include "support/ScriptedPatchRunner.h"
#include "support/TestServer.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// Each row is an advertising address as configured, the player's language and region, whether the
// sign-in query is carried, that query, and the address expected. For example, the first row's
// "/en/" path segment becomes "/de/" for German, while the second row's "/EN/" stays as written
// for French. The third row expects the host "www" to become "eu" for the region europe, and the
// fourth expects the host "ads" to stay unchanged. The last row has carries false, so "a=1" is
// dropped.
TEST(AdViewUrl, TheConfiguredAddressInLanguageRegionAndSignInQuery)
{
    const struct {
        const char* configured;
        const char* language;
        const char* region;
        // When true, the signIn text is appended after lang and region; the fifth row gives
        // "...?lang=en&region=ko&a=1&b=2".
        bool carries;
        const char* signIn;
        const char* expected;
    } rows[] = {
        {"https://www.vesk.example/en/ads", "de", "us", true, "", "https://www.vesk.example/de/ads?lang=de&region=us"},
        {"https://www.vesk.example/EN/ads", "fr", "us", true, "", "https://www.vesk.example/EN/ads?lang=fr&region=us"},
        {"https://www.vesk.example/en/ads?s=1", "en", "europe", true, "",
         "https://eu.vesk.example/en/ads?s=1&lang=en&region=europe"},
        {"https://ads.vesk.example/en/x", "en", "europe", true, "",
         "https://ads.vesk.example/en/x?lang=en&region=europe"},
        {"https://www.vesk.example/ads", "en", "ko", true, "a=1&b=2",
         "https://www.vesk.example/ads?lang=en&region=ko&a=1&b=2"},
        {"https://www.vesk.example/ads", "en", "us", false, "a=1", "https://www.vesk.example/ads?lang=en&region=us"},
    };
    for (const auto& row : rows) {
        // Several rows share a language and region, so the configured address is what tells a
        // failing row apart.
        SCOPED_TRACE(row.configured);
        // The comparison uses the percent-encoded form, so separators and case must match the
        // expected text exactly.
        EXPECT_EQ(row.expected, AdViewUrl(row.configured, row.language, row.region, row.carries, row.signIn)
                                    .toString(QUrl::FullyEncoded)
                                    .toStdString());
    }
}

// Stands in for the desktop's browser: the addresses it was asked to open.
class LinkRecorder : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices calls this slot by the name "Open" given to setUrlHandler, so renaming it
    // silently stops the recording. The moc include at the end of the file is what makes it a
    // slot.
    void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

public:
    // Kept in call order; the test compares the whole vector, so both order and count matter.
    std::vector<std::string> opened;
};

// Returns whatever the test sets in its public fields, so each table row can choose the
// authentication, cookie and depot address the managers see.
class StandInSource : public WebRequestSource {
public:
    // Defaults to "de", which is why the manager rows expect an Accept-Language of "de" on every
    // request.
    QString WebLanguage() const override { return language; }
    int WebPatchAuthentication() const override { return patchAuthentication; }
    std::string WebPatchCookie() const override { return cookie; }
    std::string WebDepotUrl() const override { return depotUrl; }
    QString language = QStringLiteral("de");
    int patchAuthentication = 0;
    std::string cookie;
    std::string depotUrl;
};

// Scripted runs stand in for the window's workers while it lives.
struct ScriptedRuns : test::ScriptedRunnerFactory {
    // Every VeskPatchUI built while this object lives gets its runner from Create, which plays
    // back the runs queued with Add.
    ScriptedRuns()
    {
        VeskPatchUI::SetPatchRunnerFactory([this](PatchingDirector* director) { return Create(director); });
    }
    // The installed lambda captures this, so the factory has to be cleared before the object is
    // gone or a later window would call into a destroyed factory.
    ~ScriptedRuns() { VeskPatchUI::SetPatchRunnerFactory(nullptr); }
};

class WebViewsTest : public testing::Test {
protected:
    // Gives the server a page to serve before any test adds its own files or rules.
    void SetUp() override { m_root.Write("page.html", "<html><body><h1>News</h1></body></html>"); }

    // One GET through the manager, to its end.
    void Get(QNetworkAccessManager& manager, const std::string& url)
    {
        QNetworkRequest request{QUrl(QString::fromStdString(url))};
        // The test server's certificate is signed by the test CA, so HTTPS requests would fail
        // verification without adding its certificate here.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(test::TestServer::CaFile())));
        request.setSslConfiguration(tls);
        QNetworkReply* reply = manager.get(request);
        // Spins the event loop for up to a minute, since the reply only advances while events are
        // processed.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 60000));
        EXPECT_EQ(QNetworkReply::NoError, reply->error()) << reply->errorString().toStdString();
        reply->readAll();
        // The caller owns a reply from QNetworkAccessManager::get; deleting it here keeps finished
        // replies from collecting under the manager across the two GETs.
        delete reply;
    }

    // A window on the depot "Live", installed in `install` and patched from this test's server.
    bool StartOnLiveDepot(VeskPatchUI& window, const std::filesystem::path& install)
    {
        // Settings are applied before the configuration is parsed and the window started, in the
        // same order every window test here uses.
        window.ApplySettings();
        // RemoteUrl is the server's plain HTTP address, so a relative release-notes address
        // resolves under it; the notes tests expect exactly HttpUrl(path).
        window.ParsePatchConfig(("<Config><Depots><Live Name=\"Live\"><SettingsDirectory>VESK</SettingsDirectory>"
                                 "<LocalDir>" +
                                 install.string() + "</LocalDir><RemoteUrl>" + m_server.HttpUrl() +
                                 "</RemoteUrl></Live></Depots></Config>")
                                    .c_str());
        return window.Start();
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_root;
    // Built from m_root's path, so it must stay declared after m_root; members are constructed in
    // declaration order.
    test::TestServer m_server{m_root.Path().string()};
};

// The cookie opens the depot's downloads: only the depot's host gets it, and only over TLS. A
// page the server allows to be cached comes from the managers' cache only for depots without a
// sign-in on the news view.
TEST_F(WebViewsTest, TheManagersAddLanguageCookieAndCacheBypass)
{
    // Same host and scheme as the page rows over HTTPS, so only those rows can count as the
    // depot's host.
    const std::string depot = m_server.HttpsUrl("/depot/");
    const struct {
        const char* name;
        bool cacheIgnoring;
        int patchAuthentication;
        const char* cookie;
        std::string url;
        const char* expectedCookie;  // null: no Cookie header
        // Worked through: in the first row, patchAuthentication is 0 and max-age is 600, so the
        // second GET is answered from disk and the server sees 1 request. The rows with sign-in,
        // and both rows using the cache-ignoring manager, expect 2.
        size_t requests;             // of two GETs: 1 when the second came from the cache
    } rows[] = {
        {"no sign-in", false, 0, "PATCH=1", m_server.HttpsUrl("/page.html"), nullptr, 1},
        {"depot host over https", false, 1, "PATCH=1", m_server.HttpsUrl("/page.html"), "PATCH=1", 2},
        {"empty cookie", false, 1, "", m_server.HttpsUrl("/page.html"), nullptr, 2},
        {"over http", false, 1, "PATCH=1", m_server.HttpUrl("/page.html"), nullptr, 2},
        {"another host", false, 1, "PATCH=1", m_server.HttpsUrl("/page.html", "127.0.0.1"), nullptr, 2},
        {"ads and announcements", true, 1, "PATCH=1", m_server.HttpsUrl("/page.html"), nullptr, 2},
        {"ads without sign-in", true, 0, "", m_server.HttpUrl("/page.html"), nullptr, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets earlier rows' requests, so the count below covers only this row's two GETs; the
        // rule is set again right after.
        m_server.Clear();
        m_server.SetRule("/page.html", R"({"body": "<html>news</html>", "headers": {"Cache-Control": "max-age=600"}})");
        // A fresh cache folder per row, so an entry stored by an earlier row cannot answer this
        // row's first GET.
        test::TempFolder cacheFolder;
        StandInSource source;
        source.patchAuthentication = row.patchAuthentication;
        source.cookie = row.cookie;
        source.depotUrl = depot;
        ZelNetworkAccessManager news;
        news.SetSource(&source);
        CacheIgnoringNetworkAccessManager ads;
        ads.SetSource(&source);
        // The static_cast gives both branches of the conditional the same type; only the chosen
        // manager gets a cache and carries the GETs.
        QNetworkAccessManager& manager = row.cacheIgnoring ? static_cast<QNetworkAccessManager&>(ads) : news;
        // Parented to the manager and handed to setCache, so it is freed with the manager at the
        // end of the row.
        auto* cache = new QNetworkDiskCache(&manager);
        cache->setCacheDirectory(QString::fromStdString(cacheFolder.Path().string()));
        manager.setCache(cache);
        Get(manager, row.url);
        Get(manager, row.url);
        const auto requests = m_server.RequestsFor("/page.html");
        ASSERT_EQ(row.requests, requests.size());
        // The count check makes a missing header compare as "" instead of letting at() throw.
        EXPECT_EQ("de", requests[0].headers.count("Accept-Language") ? requests[0].headers.at("Accept-Language") : "");
        // A request without a Cookie header must report hasCookie false; the value is compared
        // only when one is expected.
        EXPECT_EQ(row.expectedCookie != nullptr, requests[0].hasCookie);
        if (row.expectedCookie) {
            EXPECT_EQ(row.expectedCookie, requests[0].cookie);
        }
    }
}

// The window's views: the announcements page loads through its manager, the advertising view
// shows once its page loaded; links go to the desktop's browser for web addresses only.
TEST_F(WebViewsTest, TheWindowsViewsLoadAndHandOnlyWebLinksToTheBrowser)
{
    m_server.SetRule("/en/ads.html", R"({"content_type": "text/html"})");
    m_server.SetRule("/news.html", R"({"content_type": "text/html"})");
    m_root.Write("en/ads.html", "<html><body style='background:#402010;color:white'>Ad</body></html>");
    m_root.Write("news.html",
                 "<html><body style='color:white;font-size:20px'><h2>Patch notes</h2><p>The bridge of Vesk is open "
                 "again.</p><a href='http://example.invalid/more'>more</a></body></html>");
    // Stored before the window reads its settings; the ad request's query later expects region=us
    // from it.
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "us");
    VeskPatchUI window;
    window.ApplySettings();
    window.ParsePatchConfig(
        ("<Config><Settings><AdUrl>" + m_server.HttpUrl("/en/ads.html") +
         "</AdUrl></Settings><Depots><Live Name=\"Live\"><SettingsDirectory>VESK</SettingsDirectory><AnnouncementUrl>" +
         m_server.HttpUrl("/news.html") + "</AnnouncementUrl></Live></Depots></Config>")
            .c_str());
    Ui::veskpatchuiClass* ui = window.Form();
    // Hidden first, so isVisible after loading shows the window itself revealed the view once its
    // page finished.
    ui->webViewAds->hide();
    // Both spies exist before Start, so loads begun during start are recorded too.
    QSignalSpy news(ui->webViewAnnouncements, &QWebView::loadFinished);
    QSignalSpy adsLoaded(ui->webViewAds, &QWebView::loadFinished);
    ASSERT_TRUE(window.Start());
    window.show();
    // Waits on the last signal being a success, because an earlier load can end with false when a
    // later one replaces it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !news.isEmpty() && news.back()[0].toBool(); }, 60000));
    // A later refresh (the language applied at start) may cancel an earlier load.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !adsLoaded.isEmpty() && adsLoaded.back()[0].toBool(); }, 60000));
    EXPECT_TRUE(ui->webViewAds->isVisible());
    const auto ads = m_server.RequestsFor("/en/ads.html");
    ASSERT_FALSE(ads.empty());
    // The language is English because no language was stored; the query carries it together with
    // the stored region.
    EXPECT_EQ("lang=en&region=us", ads.back().query);
    EXPECT_EQ("en", ads.back().headers.at("Accept-Language"));
    ASSERT_FALSE(m_server.RequestsFor("/news.html").empty());
    EXPECT_EQ("en", m_server.RequestsFor("/news.html").back().headers.at("Accept-Language"));
    // Gives the views time to paint before the screenshot.
    QTest::qWait(200);  // the pages paint
    test::SaveScreenshot(window, "news");

    LinkRecorder handler;
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &handler, "Open");
    emit ui->webViewAnnouncements->linkClicked(QUrl("http://example.invalid/more"));
    emit ui->webView->linkClicked(QUrl("file:///etc/passwd"));
    emit ui->webViewAds->linkClicked(QUrl("mailto:someone@example.invalid"));
    ui->supportButton->click();
    // The support and account buttons open fixed addresses, expected below in the order they are
    // clicked.
    ui->accountButton->click();
    for (const char* scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // Of five links, only the http link and the two button addresses arrive; the file and mailto
    // links are not handed on.
    EXPECT_EQ((std::vector<std::string>{"http://example.invalid/more", "https://www.vesk.example/support/",
                                        "https://www.vesk.example/account/"}),
              handler.opened);
    // Links never navigate inside the launcher.
    EXPECT_EQ(QWebPage::DelegateAllLinks, ui->webViewAds->page()->linkDelegationPolicy());
}

// The release notes of the version chosen in a version list: the server builder's relative
// address, below the depot's server and in the player's language, is served as a web page and
// shown on the patch page.
TEST_F(WebViewsTest, TheChosenVersionsReleaseNotesLoadInTheNewsView)
{
    const struct {
        QLocale::Language language;
        // The versions line always names "notes/2.0_en.html"; the German row expects "_de" in its
        // place.
        const char* path;  // what the view asks the server for
        const char* heading;
        const char* text;
        const char* screenshot;
    } rows[] = {
        {QLocale::English, "/notes/2.0_en.html", "What is new in Vesk 2.0",
         "The bridge of Vesk is open again. Maps load faster.", "news_view"},
        {QLocale::German, "/notes/2.0_de.html", "Neu in Vesk 2.0",
         "Die Br\xc3\xbc"
         "cke von Vesk ist wieder offen. Karten laden schneller.",
         "news_view_de"},
    };
    // The path without its leading slash is relative to the served root, so the file lands where
    // the view will ask for it.
    for (const auto& row : rows)
        m_root.Write(std::string(row.path).substr(1),
                     std::string("<html><head><meta charset='utf-8'><title>Vesk 2.0</title></head>"
                                 "<body style='color:white;font-family:sans-serif'><h2>") +
                         row.heading + "</h2><p>" + row.text + "</p></body></html>");
    // The charset in the content type, along with the page's meta tag, lets the German umlaut
    // decode as UTF-8.
    m_server.SetRule("/notes/*", R"({"content_type": "text/html; charset=utf-8"})");
    // Lives across both rows; each row queues exactly one run, which its CheckVersions consumes.
    ScriptedRuns runners;
    test::TempFolder install;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        VeskPatchUI window;
        ASSERT_TRUE(StartOnLiveDepot(window, install.Path()));
        // The language is changed after Start and the change is delivered before the versions
        // check, so the notes address is built in that language.
        window.Settings()->SetLanguage(QLocale(row.language));
        QCoreApplication::processEvents();
        window.show();
        QWebView* view = window.Form()->webView;
        QSignalSpy loaded(view, &QWebView::loadFinished);
        // The line the server builder writes by default.
        runners.Add({test::script::Versions({{"2.0", "2.0", "Version 2.0", "notes/2.0_en.html"}})});
        window.CheckVersions(VeskPatchUI::TaskVersions);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsTaskRunning(); }, 60000));
        // Screen index 1 is the patch page, where the news view shows the notes.
        EXPECT_EQ(1, window.Form()->screens->currentIndex());
        // The address is checked before the load ends, so it tests what the window asked for, not
        // where a redirect went.
        EXPECT_EQ(m_server.HttpUrl(row.path), view->url().toString().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && loaded.back()[0].toBool(); }, 60000));
        const QString shown = view->page()->mainFrame()->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(row.heading))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(row.text))) << shown.toStdString();
        // The two rows ask for different paths, so each row's single request is counted alone
        // without clearing the server.
        ASSERT_EQ(1u, m_server.RequestsFor(row.path).size());
        EXPECT_EQ(200, m_server.RequestsFor(row.path).front().status);
        test::SaveScreenshot(window, row.screenshot);
        // Restores English before the next row builds its window.
        window.Settings()->SetLanguage(QLocale(QLocale::English));
    }
}

// A version whose release notes are not there (no address in its line, a page the server does not
// have, a file that is no page) leaves the news view empty rather than showing a browser's or
// server's error page.
TEST_F(WebViewsTest, AVersionWithoutReleaseNotesLeavesTheNewsViewEmpty)
{
    // 4096 bytes of 'x' with a .bin name: a file the server has, but no page.
    m_root.Write("notes/2.0_en.bin", std::string(4096, 'x'));
    const struct {
        const char* notes;  // the release-notes field of the versions line
        const char* asked;  // what the view asks the server for; null: nothing
    } rows[] = {
        {"", nullptr},
        {"notes/missing_en.html", "/notes/missing_en.html"},
        {"notes/2.0_en.bin", "/notes/2.0_en.bin"},
    };
    ScriptedRuns runners;
    test::TempFolder install;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.notes);
        VeskPatchUI window;
        ASSERT_TRUE(StartOnLiveDepot(window, install.Path()));
        window.show();
        QWebView* view = window.Form()->webView;
        QSignalSpy loaded(view, &QWebView::loadFinished);
        runners.Add({test::script::Versions({{"2.0", "2.0", "Version 2.0", row.notes}})});
        window.CheckVersions(VeskPatchUI::TaskVersions);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.IsTaskRunning(); }, 60000));
        EXPECT_EQ(1, window.Form()->screens->currentIndex());
        // Only rows with an address wait, first for the request and then for two load ends.
        if (row.asked != nullptr) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.RequestsFor(row.asked).empty(); }, 60000));
            // The failed page's end, then the empty page that replaces it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.size() >= 2; }, 60000)) << loaded.size();
        }
        QCoreApplication::processEvents();
        // Whitespace is trimmed, so an empty page and a blank one both count as empty.
        EXPECT_EQ("", view->page()->mainFrame()->toPlainText().trimmed().toStdString());
        if (row.asked == nullptr) {
            // With no address in the versions line, the view must not ask the server for anything.
            EXPECT_TRUE(m_server.Requests().empty());
        }
        // Clears the requests so the next row's wait sees only its own request.
        m_server.Clear();
    }
}

TEST_F(WebViewsTest, RepeatedLanguageChangesGiveTheSameAdAddress)
{
    m_server.SetRule("/en/ads.html", R"({"content_type": "text/html"})");
    m_root.Write("en/ads.html", "<html><body>Ad</body></html>");
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "europe");
    VeskPatchUI window;
    window.ApplySettings();
    window.ParsePatchConfig(
        ("<Config><Settings><AdUrl>" + m_server.HttpUrl("/en/ads.html") +
         "</AdUrl></Settings><Depots><Live Name=\"Live\"><SettingsDirectory>VESK</SettingsDirectory></Live></Depots>"
         "</Config>")
            .c_str());
    ASSERT_TRUE(window.Start());
    // Alternates German, English, German, so any query left over from an earlier change would pile
    // up in the address.
    for (int i = 0; i < 3; ++i) {
        window.Settings()->SetLanguage(QLocale(i % 2 ? QLocale::English : QLocale::German));
        QCoreApplication::processEvents();
    }
    // Created after the loop, so only loads from the final change are counted.
    QSignalSpy loaded(window.Form()->webViewAds, &QWebView::loadFinished);
    window.Settings()->SetLanguage(QLocale(QLocale::English));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty() && loaded.back()[0].toBool(); }, 60000));
    // lang and region each appear once, and the address matches exactly.
    EXPECT_EQ(m_server.HttpUrl("/en/ads.html?lang=en&region=europe"),
              window.Form()->webViewAds->url().toString().toStdString());
}

// Button captions get a shadow below and to the right; other texts look as the base style
// draws them.
TEST(LabelDropShadowStyle, OnlyButtonCaptionsGetTheShadow)
{
    test::WindowEnvironment environment;
    LabelDropShadowStyle style;
    // Draws "PLAY" in white with the given role onto a transparent image, so two styles can be
    // compared pixel by pixel.
    const auto draw = [](QStyle& with, QPalette::ColorRole role) {
        QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QPalette palette;
        palette.setColor(role, Qt::white);
        with.drawItemText(&painter, QRect(10, 10, 100, 20), Qt::AlignLeft | Qt::AlignVCenter, palette, true,
                          QStringLiteral("PLAY"), role);
        painter.end();
        return image;
    };
    QProxyStyle base;
    // For these roles the style must leave every pixel as the plain QProxyStyle draws it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::NoRole})
        EXPECT_EQ(draw(base, role), draw(style, role)) << role;
    const QImage plain = draw(base, QPalette::ButtonText);
    const QImage shadowed = draw(style, QPalette::ButtonText);
    // The caption itself is unchanged where it is drawn; around it lies a dark shadow.
    int shadowPixels = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = shadowed.pixel(x, y);
            // Every fully opaque pixel of the plain caption must be unchanged.
            if (qAlpha(before) == 255) {
                EXPECT_EQ(before, after) << x << "," << y;
            }
            // A pixel transparent in the plain drawing but covered in the shadowed one belongs to
            // the shadow, and must be dark: red under 40 out of 255.
            if (qAlpha(before) == 0 && qAlpha(after) > 0) {
                ++shadowPixels;
                EXPECT_LT(qRed(after), 40);
            }
        }
    // More than 50 such pixels, so a stray pixel or two does not pass as a shadow.
    EXPECT_GT(shadowPixels, 50);
    // Nothing drawn for an empty caption.
    QImage empty(20, 20, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter painter(&empty);
    // An empty caption with the ButtonText role must draw nothing, not even a shadow.
    style.drawItemText(&painter, empty.rect(), 0, QPalette(), true, QString(), QPalette::ButtonText);
    painter.end();
    EXPECT_EQ(0, qAlpha(empty.pixel(10, 10)));
}

TEST_F(WebViewsTest, TheLeftButtonDragsTheWindowAndTheButtonsUseTheShadowStyle)
{
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue("Patcher/Region", "us");
    VeskPatchUI window;
    window.ApplySettings();
    window.ParsePatchConfig(test::kDepotsDocument);
    // A known start position, so the expected drag offset can be added to it.
    window.move(100, 100);
    window.show();
    // The window installs its shadow style as a child object, which is what findChild finds.
    EXPECT_NE(nullptr, window.findChild<LabelDropShadowStyle*>());
    const QPoint start = window.pos();
    QTest::mousePress(&window, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent rightMove(QEvent::MouseMove, QPoint(45, 25), window.mapToGlobal(QPoint(45, 25)), Qt::NoButton,
                          Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &rightMove);
    // A right-button press followed by a move must leave the window where it was.
    EXPECT_EQ(start, window.pos());
    QTest::mouseRelease(&window, Qt::RightButton, Qt::NoModifier, QPoint(45, 25));

    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QMouseEvent leftMove(QEvent::MouseMove, QPoint(45, 25), window.mapToGlobal(QPoint(45, 25)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &leftMove);
    // A press at (5,5) and a move to (45,25) give a difference of (40,20), so the window moves by
    // exactly that.
    EXPECT_EQ(start + QPoint(40, 20), window.pos());
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(45, 25));
    QMouseEvent afterRelease(QEvent::MouseMove, QPoint(85, 45), window.mapToGlobal(QPoint(85, 45)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &afterRelease);
    // The release ends the drag, so a later move leaves the window in place even though the event
    // still reports the left button held.
    EXPECT_EQ(start + QPoint(40, 20), window.pos());
}

}  // namespace
}  // namespace ZEL

#include "WebViewsTest.moc"
