#include "cinder/updraft/updater/DownloadJob.h"

#include "os/http/HttpClient.h"

namespace ZEL {

DownloadJob::DownloadJob(DownloadCallback* callback, std::string localPath, std::string url, FILE* file,
                         std::string trustedCaFile)
    : m_callback(callback),
      m_localPath(std::move(localPath)),
      m_url(std::move(url)),
      m_file(file),
      m_trustedCaFile(std::move(trustedCaFile))
{
}

DownloadJob::~DownloadJob()
{
    ClearCallback();
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
    CloseFile();
}

void DownloadJob::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void DownloadJob::CloseFile()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

int DownloadJob::Run()
{
    const auto [code, status] = Fetch();
    const bool ok = code == 0 && status >= 200 && status < 300;
    if (DownloadCallback* callback = m_callback.load())
        callback->OnFinished(ok, code, static_cast<int>(status));
    return 0;
}

std::pair<int, long> DownloadJob::Fetch()
{
    os::HttpClient::Settings settings;
    settings.userAgent = kUserAgent;
    // The package is a program that will be run: it comes over https only, redirects too.
    settings.schemes = os::HttpSchemes::kHttpsOnly;
    settings.maxRedirects = 30;  // a redirect loop ends as an error
    settings.connectSeconds = kConnectTimeoutSeconds;
    settings.stallSeconds = kStallSeconds;
    settings.trust.AddCaFile(m_trustedCaFile);
    os::HttpClient client(settings);
    os::HttpClient::Request request;
    request.url = m_url;
    request.onData = [this](const char* data, size_t size) { return std::fwrite(data, 1, size, m_file) == size; };
    request.onProgress = [this](uint64_t total, uint64_t now) { return OnProgress(total, now); };
    const os::HttpClient::Result result = client.Perform(request);
    // A transfer that failed has no status of its own: a cut body's 200 or the 302 of a
    // redirect that is not followed would only mislead.
    return {result.code, result.Completed() ? result.status : 0};
}

bool DownloadJob::OnProgress(uint64_t total, uint64_t now)
{
    if (DownloadCallback* callback = m_callback.load())
        callback->OnProgress(static_cast<double>(now) * 100.0 / static_cast<double>(total));
    return !m_cancelled.load();
}

}  // namespace ZEL
