/*
 * Sends one sign-in request through the engine's HTTP client and converts between its string types
 * and the standard library's. It copies in the proxy settings, host overrides, body and header
 * lines, and applies the launcher's certificate settings. After the transfer it copies back the
 * reply bytes, the reply headers and the error details.
 */
#include "cinder/cinderui/accounts/AuthHttp.h"

#include "cinder/net/HttpDownloader.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/net/TrustAnchors.h"

#include <QSettings>

namespace ZEL {

AuthHttpOutcome PerformAuthRequest(const AuthHttpRequest& request, std::string& reply,
                                   std::vector<std::string>& headers)
{
    HttpDownloader downloader(nullptr);
    downloader.SetProxy(request.proxy.c_str());
    downloader.SetNoProxy(request.noProxy.c_str());
    downloader.SetTimeout(10);
    downloader.SetConnectTimeout(10);
    if (request.hostOverrides) {
        zel::vector<zel::string> overrides;
        for (const std::string& entry : *request.hostOverrides)
            overrides.push_back(zel::string(entry.c_str()));
        downloader.SetResolveHosts(overrides);
    }
    {
        // Read again on every request, so a changed certificate setting applies to the next
        // sign-in; the settings object goes out of scope before the transfer starts.
        QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
        downloader.SetVerifySsl(settings.value(QStringLiteral("Patcher/VerifySslCert"), true).toBool());
        const QString caFile = settings.value(QStringLiteral("Patcher/TrustedCaFile")).toString();
        if (!caFile.isEmpty())
            SetTrustAnchorFile(caFile.toLocal8Bit().constData());
    }
    if (request.body)
        downloader.SetPostData(request.body->c_str());

    zel::vector<zel::string> lines;
    for (const std::string& line : headers)
        lines.push_back(zel::string(line.c_str()));
    zel::vector<char> bytes;
    AuthHttpOutcome outcome;
    outcome.succeeded = downloader.PerformRequest(request.url.c_str(), bytes, &lines);
    reply.assign(bytes.begin(), bytes.end());
    // The caller's request lines are replaced by whatever the client left in lines after the
    // transfer.
    headers.clear();
    for (const zel::string& line : lines)
        headers.emplace_back(line.c_str(), line.size());

    // errorKind is 100 on success and the client's result code otherwise; httpStatus keeps only
    // non-2xx codes, so a 200 becomes 0 while a 404 stays 404.
    outcome.errorKind = outcome.succeeded ? 100 : downloader.GetResultCode();
    outcome.httpStatus = downloader.GetHttpStatus();
    if (outcome.httpStatus >= 200 && outcome.httpStatus <= 299)
        outcome.httpStatus = 0;
    outcome.transferError = downloader.GetTransferError();
    outcome.transferErrorText = downloader.GetErrorText().c_str();
    outcome.serverAddress = downloader.GetHostIp().c_str();
    return outcome;
}

}  // namespace ZEL
