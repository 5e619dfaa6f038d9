/*
 * Fetches m_url into m_localPath on its own thread, using the owner's proxy settings and the
 * patcher config's SSL options; progress and outcome land in atomics the owner polls.
 */
#include "cinder/net/DownloadThread.h"

#include "cinder/net/HttpDownloader.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/net/TrustAnchors.h"

#include <QSettings>

namespace ZEL {

DownloadThread::DownloadThread() : QThread(nullptr)
{
}

DownloadThread::~DownloadThread()
{
    // Blocks until run() returns, so the downloader never reports into a destroyed object.
    wait();
}

void DownloadThread::OnProgress(ProgressInfo& info)
{
    m_percent.store(info.percent);
    m_secondsRemaining.store(info.secondsRemaining);
    // The owner's cancel request travels back through each progress report, which is how the
    // downloader learns to stop.
    info.cancel = m_cancelRequest.load();
}

void DownloadThread::run()
{
    DownloadListEntries entries;
    DownloadListEntry* entry = entries.push_back();
    entry->m_path = m_url;
    entry->m_local = m_localPath;

    HttpDownloader downloader(this);
    downloader.SetProxy(m_proxy.c_str());
    downloader.SetNoProxy(m_noProxy.c_str());

    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    downloader.SetVerifySsl(settings.value(QStringLiteral("Patcher/VerifySslCert"), true).toBool());
    // An extra trusted CA besides the system's, for servers with a private certificate.
    QString caFile = settings.value(QStringLiteral("Patcher/TrustedCaFile")).toString();
    if (!caFile.isEmpty())
        SetTrustAnchorFile(caFile.toLocal8Bit().constData());

    m_result.store(downloader.DownloadEntries(entries));
    // Stored after m_result, so an owner that sees IsFinished() true also reads the final result.
    m_finished.store(true);
}

}  // namespace ZEL
