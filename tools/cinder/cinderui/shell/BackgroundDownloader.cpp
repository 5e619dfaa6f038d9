/*
 * Drives one DownloadThread behind a progress dialog. Start fills the thread's fields and starts
 * it, and a 30 ms single-shot timer, re-armed on every tick, copies progress to the bar and ends
 * the dialog once the thread finishes. The canceled signal forwards a cancel request to the
 * thread.
 */
#include "cinder/cinderui/shell/BackgroundDownloader.h"

#include <QTimer>

#include "cinder/net/DownloadThread.h"

namespace ZEL {
namespace {

constexpr int kTickMilliseconds = 30;

}  // namespace

BackgroundDownloader::BackgroundDownloader(QWidget* parent) : QProgressDialog(parent)
{
    // Auto-close off keeps the dialog open at its maximum; slot_tick ends it with done().
    setAutoClose(false);
    connect(this, &QProgressDialog::canceled, this, &BackgroundDownloader::slot_cancelled);
}

BackgroundDownloader::~BackgroundDownloader()
{
    // Cancel and wait, so the thread has stopped before the unique_ptr destroys it.
    if (m_thread) {
        m_thread->RequestCancel();
        m_thread->wait();
    }
}

bool BackgroundDownloader::Start(const QString& url, const QString& localPath, const QString& requestString1,
                                 const QString& requestString2)
{
    // Fields are set before start(), since the running thread reads them.
    m_thread = std::make_unique<DownloadThread>();
    m_thread->m_url = url.toUtf8().constData();
    m_thread->m_localPath = localPath.toUtf8().constData();
    m_thread->m_proxy = requestString1.toUtf8().constData();
    m_thread->m_noProxy = requestString2.toUtf8().constData();
    m_thread->start(QThread::InheritPriority);
    setRange(0, 10000);
    QTimer::singleShot(kTickMilliseconds, this, &BackgroundDownloader::slot_tick);
    return true;
}

void BackgroundDownloader::slot_tick()
{
    if (!m_thread)
        return;
    // 42.5 per cent shows as 4250 of 10000.
    setValue(static_cast<int>(m_thread->Percent() * 100.0));
    if (m_thread->IsFinished()) {
        m_succeeded = m_thread->Result();
        // A cancelled run ends rejected even if the thread finished.
        done(m_cancelled ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    QTimer::singleShot(kTickMilliseconds, this, &BackgroundDownloader::slot_tick);
}

void BackgroundDownloader::slot_cancelled()
{
    m_cancelled = true;
    if (m_thread)
        m_thread->RequestCancel();
}

}  // namespace ZEL
