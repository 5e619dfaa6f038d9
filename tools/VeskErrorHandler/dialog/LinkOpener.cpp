/*
 * Turns a link address into a URL to open and opens it, through the desktop or through a test
 * replacement kept in one function-local static. Open always runs ToSafeUrl first, so a refused
 * address reaches neither opener.
 */
#include "VeskErrorHandler/dialog/LinkOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QString>

namespace ZEL {
namespace {

std::function<bool(const QUrl&)>& Opener()
{
    // Created on first use and shared by every call; it stays empty, meaning the desktop opens,
    // until SetOpenerForTesting fills it.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

}  // namespace

QUrl LinkOpener::ToSafeUrl(const std::u16string& address)
{
    const QString text = QString::fromStdU16String(address).trimmed();
    if (text.isEmpty())
        return QUrl();
    // Absolute paths are checked before URL parsing, because otherwise a drive letter would be
    // read as a scheme and refused.
    if (QDir::isAbsolutePath(text))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    // A file URL is kept only when it names an absolute local path.
    if (scheme == QLatin1String("file"))
        return url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()) ? url : QUrl();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return QUrl();
}

bool LinkOpener::Open(const std::u16string& address)
{
    const QUrl url = ToSafeUrl(address);
    if (url.isEmpty())
        return false;
    if (Opener())
        return Opener()(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::SetOpenerForTesting(std::function<bool(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}

}  // namespace ZEL
