#pragma once
// The page of the social sign-in view: it presents itself to the networks as a small mobile
// browser (whose pages fit the view) and keeps the pages' script dialogs silent.
#include <QWebPage>

namespace ZEL {

class MobileBrowserImpersonatingWebPage : public QWebPage {
    Q_OBJECT

public:
    static const char kUserAgent[];

    explicit MobileBrowserImpersonatingWebPage(QObject* parent = nullptr) : QWebPage(parent) {}
    ~MobileBrowserImpersonatingWebPage() override;

protected:
    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
    bool javaScriptConfirm(QWebFrame* frame, const QString& message) override;
    bool javaScriptPrompt(QWebFrame* frame, const QString& message, const QString& defaultValue,
                          QString* result) override;
    QString userAgentForUrl(const QUrl& url) const override;
};

}  // namespace ZEL
