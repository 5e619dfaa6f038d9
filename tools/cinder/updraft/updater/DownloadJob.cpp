#include "cinder/updraft/updater/DownloadJob.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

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

CURLcode DownloadJob::AddTrustedCa(CURL*, void* sslContext, void* job)
{
    const std::string& file = static_cast<DownloadJob*>(job)->m_trustedCaFile;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr || X509_STORE_load_file(store, file.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

int DownloadJob::Run()
{
    CURL* curl = curl_easy_init();
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (curl != nullptr) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_trustedCaFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &DownloadJob::AddTrustedCa);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &DownloadJob::OnCurlProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, m_file);  // libcurl's own writer: fwrite
        // The package is a program that will be run: it comes over https only, redirects too.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 30L);  // a redirect loop ends as an error
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        result = curl_easy_perform(curl);
        // A transfer that failed has no status of its own: a cut body's 200 or the 302 of a
        // redirect that is not followed would only mislead.
        if (result == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    const bool ok = result == CURLE_OK && status >= 200 && status < 300;
    if (DownloadCallback* callback = m_callback.load())
        callback->OnFinished(ok, static_cast<int>(result), static_cast<int>(status));
    return 0;
}

int DownloadJob::OnCurlProgress(void* job, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* self = static_cast<DownloadJob*>(job);
    if (DownloadCallback* callback = self->m_callback.load())
        callback->OnProgress(static_cast<double>(now) * 100.0 / static_cast<double>(total));
    return self->m_cancelled.load() ? 1 : 0;
}

}  // namespace ZEL
