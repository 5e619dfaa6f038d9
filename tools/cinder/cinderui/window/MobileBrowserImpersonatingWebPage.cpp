/*
 * Overrides QWebPage so that every URL gets one fixed mobile user-agent string and no page script
 * can open a dialog in front of the player.
 */
#include "cinder/cinderui/window/MobileBrowserImpersonatingWebPage.h"

namespace ZEL {

const char MobileBrowserImpersonatingWebPage::kUserAgent[] =
    "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en) AppleWebKit/420+ (KHTML, like Gecko) Version/3.0 "
    "Mobile/1A543 Safari/419.3";

MobileBrowserImpersonatingWebPage::~MobileBrowserImpersonatingWebPage() = default;

// Alerts are dropped without a trace.
void MobileBrowserImpersonatingWebPage::javaScriptAlert(QWebFrame*, const QString&)
{
}

bool MobileBrowserImpersonatingWebPage::javaScriptConfirm(QWebFrame*, const QString&)
{
    // Every confirm is answered as if the user declined.
    return false;
}

bool MobileBrowserImpersonatingWebPage::javaScriptPrompt(QWebFrame*, const QString&, const QString&, QString*)
{
    // Prompts are declined and the result string is left untouched.
    return false;
}

QString MobileBrowserImpersonatingWebPage::userAgentForUrl(const QUrl&) const
{
    return QString::fromLatin1(kUserAgent);
}

}  // namespace ZEL
