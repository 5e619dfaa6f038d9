#pragma once
// One download of the patcher package into an open file, on a thread of its own, through the
// platform's HTTPS client. Only https is spoken (redirects included), the server's certificate
// and name are verified, no proxy is used.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "cinder/updraft/updater/DownloadCallback.h"

namespace ZEL {

class DownloadJob {
public:
    // file: opened for writing by the caller; the job closes it (CloseFile, or its
    // destructor). trustedCaFile: a PEM file of CA certificates trusted besides the system's
    // (empty: none).
    DownloadJob(DownloadCallback* callback, std::string localPath, std::string url, FILE* file,
                std::string trustedCaFile = std::string());
    // Stops a transfer that still runs and waits for its thread.
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    void Start();
    // After this the job reports nothing more.
    void ClearCallback() { m_callback.store(nullptr); }
    // Ends a running transfer at its next progress report (within about a second).
    void Cancel() { m_cancelled.store(true); }
    // Closes the output file; call after OnFinished, when the thread is done with it.
    void CloseFile();

    const std::string& LocalPath() const { return m_localPath; }
    const std::string& Url() const { return m_url; }

    // The thread's body; returns 0.
    int Run();
    // Progress of the body (total 0 while unknown); false once the job is cancelled.
    bool OnProgress(uint64_t total, uint64_t now);

    static constexpr const char* kUserAgent = "Morva Vesk Patcher Self Updater";
    static constexpr long kConnectTimeoutSeconds = 5;
    // A transfer that moves less than a byte a second for a minute has stalled.
    static constexpr long kStallSeconds = 60;

private:
    // The transfer, on a client that ends with it: libcurl's result and the HTTP status (0 for a
    // transfer that failed).
    std::pair<int, long> Fetch();

    std::atomic<DownloadCallback*> m_callback;
    std::string m_localPath;
    std::string m_url;
    FILE* m_file;
    std::string m_trustedCaFile;
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

}  // namespace ZEL
