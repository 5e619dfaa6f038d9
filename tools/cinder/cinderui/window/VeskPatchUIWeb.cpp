// The window's chrome and web views: dragging the frameless window, the views' network managers
// and link handling (links open in the desktop's browser, http and https only), the site
// buttons, the button style and the advertising view's address.
#include <QDesktopServices>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/AdViewUrl.h"
#include "cinder/cinderui/window/CacheIgnoringNetworkAccessManager.h"
#include "cinder/cinderui/window/LabelDropShadowStyle.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/ZelNetworkAccessManager.h"
#include "log/Logger.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// Only web pages leave the launcher for the browser: a page's link to a local file or to another
// program's scheme is not followed.
bool IsWebLink(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void OpenWebLink(const QUrl& url)
{
    if (!IsWebLink(url)) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "Link not opened (not a web address): {0}",
                         url.toDisplayString().left(200).toStdString());
        return;
    }
    (void)QDesktopServices::openUrl(url);  // a browser that does not start shows nothing
}

}  // namespace

void VeskPatchUI::SetupWebViews()
{
    auto* news = new ZelNetworkAccessManager(this);
    news->SetSource(this);
    auto* uncached = new CacheIgnoringNetworkAccessManager(this);
    uncached->SetSource(this);
    m_ui->webView->page()->setNetworkAccessManager(news);
    // Release notes that are not there (a page the server does not have, a file that is no page,
    // a server that does not answer) leave the news view empty instead of an error page.
    connect(news, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
        QWebFrame* frame = m_ui->webView->page()->mainFrame();
        if (reply->request().originatingObject() != frame || reply->request().url() != frame->requestedUrl())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400 ||
            (reply->error() != QNetworkReply::NoError && reply->error() != QNetworkReply::OperationCanceledError))
            m_newsFailed = true;
    });
    connect(m_ui->webView, &QWebView::loadStarted, this, [this] { m_newsFailed = false; });
    connect(m_ui->webView, &QWebView::loadFinished, this, [this](bool ok) {
        if (m_clearingNews)
            return;
        if (!ok || m_newsFailed) {
            slot_addLog(LogLevelWarning, QStringLiteral("Release notes not shown: %1 did not load")
                                             .arg(m_ui->webView->page()->mainFrame()->requestedUrl().toString()));
            // Once the view has finished with the failed page: stopping it from inside its own end
            // would end its reply twice.
            m_newsFailed = false;
            QMetaObject::invokeMethod(
                this, [this] { ClearNewsView(); }, Qt::QueuedConnection);
        }
    });
    for (QWebView* view : {m_ui->webViewAds, m_ui->koreanWebView, m_ui->webViewAnnouncements})
        view->page()->setNetworkAccessManager(uncached);
    for (QWebView* view : {m_ui->webView, m_ui->webViewAnnouncements, m_ui->webViewAds, m_ui->koreanWebView}) {
        view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        connect(view, &QWebView::linkClicked, this, &VeskPatchUI::webLinkClicked);
    }

    auto* style = new LabelDropShadowStyle();
    style->setParent(this);
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setStyle(style);
}

void VeskPatchUI::ClearNewsView()
{
    m_clearingNews = true;
    m_ui->webView->stop();
    m_ui->webView->setHtml(QString());
    m_clearingNews = false;
    m_newsFailed = false;
}

void VeskPatchUI::webLinkClicked(const QUrl& url)
{
    OpenWebLink(url);
}

void VeskPatchUI::on_supportButton_clicked()
{
    OpenWebLink(QUrl(tr("https://www.vesk.example/support/")));
}

void VeskPatchUI::on_accountButton_clicked()
{
    OpenWebLink(QUrl(tr("https://www.vesk.example/account/")));
}

void VeskPatchUI::slot_webView_copy()
{
    m_ui->webView->page()->triggerAction(QWebPage::Copy);
}

void VeskPatchUI::on_webViewAds_loadFinished(bool ok)
{
    if (ok)
        m_ui->webViewAds->show();
}

void VeskPatchUI::RefreshAdView()
{
    if (m_adUrl.empty() || !m_settings)
        return;
    m_ui->webViewAds->load(AdViewUrl(QString::fromStdString(m_adUrl), m_settings->LanguageCode(), m_settings->Region(),
                                     m_adUrlCarriesSignInQuery, m_webQuery));
}

void VeskPatchUI::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    m_dragging = true;
    event->accept();
}

void VeskPatchUI::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - m_dragOffset);
        event->accept();
    }
}

void VeskPatchUI::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

}  // namespace ZEL
