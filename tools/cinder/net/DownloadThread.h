#pragma once
// Downloads one file on its own thread for the launcher's background download dialog. The
// owner fills the four texts, starts the thread, polls Percent() and IsFinished() and may ask
// it to cancel.
#include "cinder/net/Downloader.h"
#include "zelstl/string.h"

#include <QThread>

#include <atomic>

namespace ZEL {

class DownloadThread : public QThread, public Downloader::Callback {
public:
    DownloadThread();
    ~DownloadThread() override;

    zel::heap_string m_localPath;
    zel::heap_string m_url;
    zel::heap_string m_proxy;
    zel::heap_string m_noProxy;

    bool Result() const { return m_result.load(); }
    bool IsFinished() const { return m_finished.load(); }
    double Percent() const { return m_percent.load(); }
    int32_t SecondsRemaining() const { return m_secondsRemaining.load(); }
    void RequestCancel() { m_cancelRequest.store(true); }

    void OnLog(const char*) override {}
    void OnError(const char*) override {}
    void OnProgress(ProgressInfo& info) override;
    bool OnData(const DownloadListEntry&, uint64_t, const void*, size_t) override { return true; }
    void OnRequestSucceeded(const DownloadListEntry&) override {}
    void OnRequestFailed(const DownloadListEntry&) override {}

protected:
    void run() override;

private:
    // Written on the download thread and read by the owner's timer (or the other way round).
    std::atomic<bool> m_result{false};
    std::atomic<bool> m_cancelRequest{false};
    std::atomic<bool> m_finished{false};
    std::atomic<double> m_percent{0.0};
    std::atomic<int32_t> m_secondsRemaining{0};
};

}  // namespace ZEL
