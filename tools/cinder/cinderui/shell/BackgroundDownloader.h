#pragma once
// A modal progress dialog over one download on its own thread (DownloadThread): the bar shows
// the thread's per cent in hundredths (0 to 10000), polled every 30 ms; Cancel asks the
// download to stop. The dialog ends accepted when the download finished without a cancel, else
// rejected; Succeeded tells whether the file arrived.
#include <QProgressDialog>

#include <memory>

namespace ZEL {

class DownloadThread;

class BackgroundDownloader : public QProgressDialog {
    Q_OBJECT

public:
    explicit BackgroundDownloader(QWidget* parent);
    ~BackgroundDownloader() override;

    // Starts the download of `url` to `localPath`; the two request strings are the download's
    // proxy and its exceptions (empty: none).
    bool Start(const QString& url, const QString& localPath, const QString& requestString1,
               const QString& requestString2);
    bool Succeeded() const { return m_succeeded; }

public slots:
    void slot_tick();
    void slot_cancelled();

private:
    bool m_succeeded = false;
    bool m_cancelled = false;
    std::unique_ptr<DownloadThread> m_thread;
};

}  // namespace ZEL
