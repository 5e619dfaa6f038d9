// Outcome reports: every outcome shown to the player goes to each reporting address as one GET
// with the outcome and the machine's circumstances; a failure also sends the launcher's logs,
// packed by an ArchiveThread and PUT to each log upload address.
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/ArchiveThread.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "log/Logger.h"
#include "os/SystemInfo.h"

namespace ZEL {
namespace {

// Boxes of reported outcomes are at least this wide.
constexpr int kReportBoxWidth = 240;
// The code of a wrong password: reported, but no logs are sent for it.
constexpr int kWrongPasswordCode = 2001;
// Codes from here upward may send logs (see ShouldUploadLogs); lower codes only send the GET
// report.
constexpr int kFirstUploadingCode = 1000;

QString FromZel(const zel::string& text)
{
    // Reads the zel::string's bytes as UTF-8 through its C string.
    return QString::fromUtf8(text.c_str());
}

// One "key=value" item, both percent-encoded.
QByteArray QueryItem(const QString& key, const QString& value)
{
    // Example: key "a b" and value "x&y" give a%20b=x%26y, so neither part can split the query at
    // its & separators.
    return QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
}

// "major.minor" of the running kernel.
QString OperatingSystemText()
{
    // Both start at zero, so if GetSystemVersion leaves them unset the text is "0.0".
    uint32_t major = 0;
    uint32_t minor = 0;
    (void)os::GetSystemVersion(major, minor);
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

// The address without its query, for log lines: the query carries the player's name.
QString Shown(const QUrl& url)
{
    // RemoveUserInfo also drops any user name and password written into the address.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

}  // namespace

void VeskPatchUI::SetupReports()
{
    // Every GET and PUT sent through m_reportManager ends in slot_patchResultReported, which logs
    // failures and may repeat a failed https report.
    connect(m_reportManager, &QNetworkAccessManager::finished, this, &VeskPatchUI::slot_patchResultReported);
}

bool VeskPatchUI::ShouldUploadLogs(int code)
{
    // Example: 1001 and 1024 upload logs; 2001 (a wrong password) and 999 do not.
    return code >= kFirstUploadingCode && code != kWrongPasswordCode;
}

void VeskPatchUI::ReportError(ErrorReport report)
{
    // FirstError gives the earliest error-level message recorded, so the line names what went
    // wrong first as well as the outcome.
    slot_addLog(
        LogLevelError,
        QStringLiteral("%1 (#%2, last message: %3)").arg(report.text, QString::number(report.code), FirstError()));
    // Sent before any box and whatever showBox says, so every reported error reaches the reporting
    // addresses.
    SendPatchReport(report.result, report.code);
    if (report.showBox)
        ShowMessageBox(nullptr, QMessageBox::Critical, report.title, report.text, QMessageBox::Ok,
                       QMessageBox::NoButton, Qt::AutoText, kReportBoxWidth);
}

void VeskPatchUI::ReportNotice(ErrorReport report)
{
    // Unlike ReportError, the box here has the window as parent and depends on IsClientRunning
    // instead of a flag.
    slot_addLog(LogLevelNotice, QStringLiteral("%1 (#%2)").arg(report.text, QString::number(report.code)));
    SendPatchReport(report.result, report.code);
    if (!IsClientRunning())
        ShowMessageBox(this, QMessageBox::Information, report.title, report.text, QMessageBox::Ok,
                       QMessageBox::NoButton, Qt::AutoText, kReportBoxWidth);
}

QUrl VeskPatchUI::ReportUrl(const QString& address, const PatchResultInfo& result, int code) const
{
    // Each item below is added as an encoded key=value pair to whatever query the configured
    // address already carries.
    QList<QByteArray> items;
    const auto add = [&items](const char* key, const QString& value) {
        items.append(QueryItem(QLatin1String(key), value));
    };
    // result is the window's outcome code; errorcode is the separate one from the run's result
    // info.
    add("result", QString::number(code));
    add("errorcode", QString::number(result.errorCode));
    if (!result.errorMessage.empty())
        add("errormessage", FromZel(result.errorMessage));
    if (!result.errorUrl.empty())
        add("errorurl", FromZel(result.errorUrl));
    add("httpresult", QString::number(result.httpStatus));
    // m_lastProgressPercent is in hundredths of a percent: 10000 gives "1.00"... divided by 100 it
    // gives 100.00 for 10000 and 45.50 for 4550; negative values count as 0.
    add("progress", QString::number(std::max(m_lastProgressPercent, 0) / 100.0, 'f', 2));
    add("progresstime", QString::number(result.progressTime));
    add("totaltime", QString::number(result.totalTime));
    add("totalbytes", QString::number(result.downloadedSize));
    add("averagespeed", QString::number(static_cast<qint64>(result.downloadSpeed)));
    // Multiplied by 1000 and truncated toward zero: 0.0425 becomes 42.
    add("averagelatency", QString::number(static_cast<qint64>(result.averageLatency * 1000)));
    add("depot", FromZel(m_depotConfig.Name));
    add("username", QString::fromUtf8(m_loginName));
    add("isadmin", os::IsUserAnAdmin() ? QStringLiteral("1") : QStringLiteral("0"));
    add("os", OperatingSystemText());
    add("app", QStringLiteral("veskpatch"));
    add("appversion", GetBuildVersionString());
    add("targetversion", FromZel(m_targetVersion));
    add("sourceversion", FromZel(m_localVersion));
    // The result's extra values follow the fixed fields under their own keys; one repeating a
    // fixed key appears twice.
    for (const auto& [key, value] : result.values)
        items.append(QueryItem(FromZel(key), FromZel(value)));

    QUrl url(address);
    // The existing query is taken in its encoded form so the already encoded items can be joined
    // to it byte for byte.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& item : items) {
        if (!query.isEmpty())
            query += '&';
        query += item;
    }
    // StrictMode takes the query as the encoded text it is; an invalid character makes the URL
    // invalid instead of being corrected.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString VeskPatchUI::LogArchiveName(const QString& user, int code, const QString& targetVersion, qint64 seconds,
                                    const std::string& constant)
{
    // Example: user "ann", code 1003, target "1-2-3" and seconds 1234 give the base
    // "ann_1003_1-2-3_1234".
    const QString base =
        QStringLiteral("%1_%2_%3_%4").arg(user, QString::number(code), targetVersion, QString::number(seconds));
    const QByteArray digest =
        QCryptographicHash::hash(base.toUtf8() + QByteArray::fromStdString(constant), QCryptographicHash::Md5);
    // Only the first six of the MD5's 32 hex characters, hashed over the base followed by the
    // constant, are kept as the tag.
    const QString tag = QString::fromLatin1(digest.toHex().left(6));
    return QStringLiteral("%1_%2.zip").arg(base, tag);
}

void VeskPatchUI::SendPatchReport(const PatchResultInfo& result, int code)
{
    for (const std::string& address : m_reportUrls)
        m_reportManager->get(QNetworkRequest(ReportUrl(QString::fromStdString(address), result, code)));

    // With no upload addresses, or a code ShouldUploadLogs refuses, only the GETs above go out.
    if (m_logUploadUrls.empty() || !ShouldUploadLogs(code))
        return;
    // A portal sign-in's typed name is not the account's.
    QString user = QString::fromUtf8(m_loginName);
    // The account name is used when nothing was typed, and always when AuthAPI is "qd".
    if (user.isEmpty() || StringEquals(m_depotConfig.AuthAPI, "qd"))
        user = QString::fromStdString(m_signIn.accountName);
    // Seconds from ServerNow make names for the same user, code and version differ between reports
    // made in different seconds.
    const QString name = LogArchiveName(user, code, FromZel(m_targetVersion), ServerNow().toSecsSinceEpoch(),
                                        LauncherServices::Current().Value(LauncherServices::kLogArchiveTagConstant));
    // The name comes from the player's input: encoded, it stays one part of the path.
    const QString encodedName = QString::fromLatin1(QUrl::toPercentEncoding(name));
    QStringList uploadUrls;
    for (const std::string& address : m_logUploadUrls)
        uploadUrls.append(QString::fromStdString(address) + encodedName);
    // Packing runs on its own thread; ArchiveReady arrives queued, so the PUTs are issued on this
    // window's thread.
    auto* thread = new ArchiveThread(uploadUrls, m_depotConfig);
    connect(thread, &ArchiveThread::ArchiveReady, this, &VeskPatchUI::logArchiveReadyForUpload, Qt::QueuedConnection);
    // The thread deletes itself once it has finished; the window keeps no pointer to it.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void VeskPatchUI::logArchiveReadyForUpload(const QStringList uploadUrls, QByteArray contents)
{
    for (const QString& address : uploadUrls) {
        QNetworkRequest request{QUrl(address)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/zip"));
        // Every address gets the same zip bytes; each reply also reaches slot_patchResultReported.
        m_reportManager->put(request, contents);
    }
}

void VeskPatchUI::slot_patchResultReported(QNetworkReply* reply)
{
    // deleteLater rather than delete, because the reply is still read below.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError)
        return;
    // The URL comes from the request; Shown keeps the query and the player's name out of the
    // warning.
    const QUrl url = reply->request().url();
    GetLogger()->Log(LogLevelWarning, 0, 0, "{0} of {1} failed: {2}",
                     reply->operation() == QNetworkAccessManager::PutOperation ? "Log upload" : "Report",
                     Shown(url).toStdString(), reply->errorString().toStdString());
    // A report that failed over https goes once more over http, without the player's name;
    // uploads are never repeated.
    if (reply->operation() != QNetworkAccessManager::GetOperation || url.scheme() != QLatin1String("https"))
        return;
    QByteArray query;
    // Rebuilds the query without the username item, whether written as "username" alone or as
    // "username=value".
    for (const QByteArray& item : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        if (item.isEmpty() || item == "username" || item.startsWith("username="))
            continue;
        // Each kept item ends in '&', so the failure items can be appended without a separator
        // check.
        query += item + '&';
    }
    // QNetworkReply's numeric error and its text tell the receiver why the https attempt failed.
    query += QueryItem(QStringLiteral("httpsfailurecode"), QString::number(static_cast<int>(reply->error())));
    query += '&';
    query += QueryItem(QStringLiteral("httpsfailuremessage"), reply->errorString());
    QUrl plain = url;
    // Only scheme and query change; host and path stay as they were.
    plain.setScheme(QStringLiteral("http"));
    plain.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // This repeat is plain http, so if it fails too it is logged and the scheme check above stops
    // any further attempt.
    m_reportManager->get(QNetworkRequest(plain));
}

}  // namespace ZEL
