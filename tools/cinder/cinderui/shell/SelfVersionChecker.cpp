/*
 * Runs one HTTP request with 10-second limits and passes the body and an outcome code to the
 * recipient, on the thread that runs the task.
 */
#include "cinder/cinderui/shell/SelfVersionChecker.h"

#include <QSettings>

#include "cinder/net/HttpDownloader.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

constexpr int32_t kTimeoutSeconds = 10;

}  // namespace

SelfVersionChecker::SelfVersionChecker() = default;

SelfVersionChecker::~SelfVersionChecker()
{
    wait();
}

void SelfVersionChecker::run()
{
    HttpDownloader downloader(nullptr);
    downloader.SetTimeout(kTimeoutSeconds);
    downloader.SetConnectTimeout(kTimeoutSeconds);
    // SSL verification follows Patcher/VerifySslCert in the patcher's ini file and stays on when
    // the key is absent.
    downloader.SetVerifySsl(QSettings(PatcherConfigPath(), QSettings::IniFormat)
                                .value(QStringLiteral("Patcher/VerifySslCert"), true)
                                .toBool());

    m_response.clear();
    int result = kSelfVersionSucceeded;
    if (!downloader.PerformRequest(m_url.c_str(), m_response, nullptr))
        result = downloader.GetHttpStatus() == 403 ? kSelfVersionForbidden : kSelfVersionFailed;
    // The terminating NUL lets the recipient read the body as a C string; a failure with no bytes
    // reads as "".
    m_response.push_back('\0');
    // Without a recipient the result is dropped.
    if (m_recipient)
        m_recipient->OnSelfVersionResult(m_response.data(), result);
}

}  // namespace ZEL
