#include "VeskErrorHandler/report/CrashUploader.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/report/ProxyChoice.h"
#include "os/Event.h"
#include "os/File.h"
#include "os/FileAccess.h"
#include "os/Wait.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr const char* kUserAgent = "MorvaHTTP/1.0";
constexpr size_t kPieceSize = 1024;
// No time-outs of our own: a connection gets a minute, a transfer that moves nothing for half
// a minute has failed.
constexpr long kConnectSeconds = 60;
constexpr long kStallSeconds = 30;

uint32_t TransferError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return CrashUploader::kNameNotResolved;
    case CURLE_COULDNT_CONNECT: return CrashUploader::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return CrashUploader::kTimeout;
    case CURLE_ABORTED_BY_CALLBACK: return CrashUploader::kCancelled;
    case CURLE_URL_MALFORMAT: return CrashUploader::kInvalidUrl;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return CrashUploader::kSecureFailure;
    default: return CrashUploader::kConnectionError;
    }
}

// Of the schemes a proxy offers, the first of digest, NTLM, basic and negotiate (negotiate
// needs a ticket, not the user name and password the player gives).
uint32_t ChooseScheme(long offered)
{
    if (offered & CURLAUTH_DIGEST) {
        return CrashUploader::kSchemeDigest;
    }
    if (offered & CURLAUTH_NTLM) {
        return CrashUploader::kSchemeNtlm;
    }
    if (offered & CURLAUTH_BASIC) {
        return CrashUploader::kSchemeBasic;
    }
    if (offered & CURLAUTH_NEGOTIATE) {
        return CrashUploader::kSchemeNegotiate;
    }
    return CrashUploader::kSchemeBasic;
}

unsigned long CurlScheme(uint32_t scheme)
{
    switch (scheme) {
    case CrashUploader::kSchemeNtlm: return CURLAUTH_NTLM;
    case CrashUploader::kSchemeDigest: return CURLAUTH_DIGEST;
    case CrashUploader::kSchemeNegotiate: return CURLAUTH_NEGOTIATE;
    default: return CURLAUTH_BASIC;
    }
}

size_t DiscardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

}  // namespace

CrashUploader::CrashUploader() = default;

CrashUploader::~CrashUploader()
{
    Stop();
}

std::u16string CrashUploader::BuildUrlPath(const std::u16string& pathPrefix, const std::u16string& archivePath)
{
    const size_t slash = archivePath.find_last_of(u'/');
    const std::u16string fileName = slash == std::u16string::npos ? archivePath : archivePath.substr(slash + 1);
    std::u16string path = pathPrefix;
    if (path.empty() || path.back() != u'/') {
        path += u'/';
    }
    return path + u"v2/archive/" + fileName;
}

void CrashUploader::Fail(int code, uint32_t error)
{
    m_error = error;
    ReportInternalError(code, error);
}

bool CrashUploader::Upload(const std::u16string& archivePath, const std::u16string& server,
                           const std::u16string& pathPrefix, bool detectProxy, const std::u16string* userName,
                           const std::u16string* password)
{
    if (m_thread.joinable() || m_done != os::kNullHandle) {
        return false;  // one uploader sends one archive
    }
    m_archivePath = archivePath;
    m_server = server;
    m_urlPath = BuildUrlPath(pathPrefix, archivePath);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (userName) {
            m_userName = *userName;
        }
        if (password) {
            m_password = *password;
        }
    }

    int error = 0;
    os::Handle file = os::OpenFileForReading(ToUtf8(archivePath).c_str(), true, &error);
    if (file == os::kNullHandle) {
        Fail(kErrorOpenArchive, static_cast<uint32_t>(error));
        return false;
    }
    m_sent = 0;
    os::FileStatus status;
    size_t done = 0;
    bool read = os::GetFileStatus(file, status, &error);
    if (read && status.size > UINT32_MAX) {
        error = EFBIG;
        read = false;
    }
    if (read) {
        m_data.resize(static_cast<size_t>(status.size));
        read = os::ReadFileAt(file, 0, m_data.data(), m_data.size(), done, &error);
        if (read && done != m_data.size()) {
            error = EIO;  // the file changed under us
            read = false;
        }
    }
    os::CloseHandle(file);
    if (!read) {
        m_data.clear();
        Fail(kErrorReadArchive, static_cast<uint32_t>(error));
        return false;
    }
    m_size = static_cast<uint32_t>(m_data.size());

    m_done = os::CreateEvent();
    if (m_done == os::kNullHandle) {
        Fail(kErrorCreateDoneEvent, static_cast<uint32_t>(errno));
        return false;
    }
    // The environment is read here, not on the transfer's thread: the lookup never blocks, and
    // the environment is not read while another thread may change it.
    if (detectProxy) {
        const std::string server = ToUtf8(m_server);
        const ProxyChoice proxy = ProxyChoice::ForHost(server.substr(0, server.find(':')));
        m_proxyUrl = proxy.url;
        std::lock_guard<std::mutex> guard(m_lock);
        m_proxy = ToWide(proxy.host);
    }
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    try {
        m_thread = std::thread(&CrashUploader::Run, this);
    } catch (const std::system_error& failure) {
        Fail(kErrorOpenSession, static_cast<uint32_t>(failure.code().value()));
        os::SetEvent(m_done);
        return false;
    }
    return true;
}

bool CrashUploader::IsRunning() const
{
    return m_done != os::kNullHandle && os::WaitForAny(&m_done, 1, 0) == os::kWaitTimeout;
}

std::u16string CrashUploader::GetProxyName() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_proxy;
}

void CrashUploader::SetProxyCredentials(const std::u16string& userName, const std::u16string& password)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_status == 407) {
        m_userName = userName;
        m_password = password;
    }
}

void CrashUploader::GetProxyCredentials(std::u16string& userName, std::u16string& password) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    userName = m_userName;
    password = m_password;
}

bool CrashUploader::Resume()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_status != 407 || m_closed || !IsRunning()) {
        return false;
    }
    // The request is sent again from here on: the caller's next poll must not see the old 407
    // and ask for credentials a second time while the transfer thread has yet to wake.
    m_status = 0;
    m_resume = true;
    m_wake.notify_all();
    return true;
}

void CrashUploader::CloseRequest()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_wake.notify_all();
}

void CrashUploader::Stop()
{
    CloseRequest();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    os::CloseHandle(m_done);
}

bool CrashUploader::WaitForCredentials()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_status = 407;
    m_wake.wait(guard, [this] { return m_resume || m_closed; });
    m_resume = false;
    return !m_closed;
}

bool CrashUploader::OnRequestError(uint32_t error)
{
    if (error == kNameNotResolved) {
        if (++m_resolveRetries < kResolveTries) {
            return true;  // the same request again
        }
        Fail(kErrorNameNotResolved, error);
        return false;
    }
    if (error == kCancelled) {
        return false;  // the caller closed the request: nothing to record
    }
    Fail(kErrorRequest, error);
    return false;
}

size_t CrashUploader::ReadBody(char* buffer, size_t size, size_t count, void* self)
{
    auto* uploader = static_cast<CrashUploader*>(self);
    const uint32_t sent = uploader->m_sent;
    const size_t piece = std::min({size * count, kPieceSize, static_cast<size_t>(uploader->m_size - sent)});
    std::memcpy(buffer, uploader->m_data.data() + sent, piece);
    uploader->m_sent = sent + static_cast<uint32_t>(piece);
    return piece;
}

// A request sent again (a connection that died under a reused request) starts its body anew.
int CrashUploader::SeekBody(void* self, int64_t offset, int origin)
{
    auto* uploader = static_cast<CrashUploader*>(self);
    if (origin != SEEK_SET || offset < 0 || offset > uploader->m_size) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    uploader->m_sent = static_cast<uint32_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int CrashUploader::OnProgress(void* self, int64_t, int64_t, int64_t, int64_t)
{
    return static_cast<CrashUploader*>(self)->m_closed ? 1 : 0;
}

int CrashUploader::AddTrustedCa(void*, void* sslContext, void* self)
{
    const std::string& file = static_cast<CrashUploader*>(self)->m_caFile;
    SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslContext), file.c_str(), nullptr);
    return CURLE_OK;
}

void CrashUploader::Run()
{
    const std::string server = ToUtf8(m_server);
    const size_t colon = server.find(':');
    const std::string host = server.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : server.substr(colon + 1);

    CURL* curl = curl_easy_init();
    if (!curl) {
        Fail(kErrorOpenSession, kConnectionError);
    } else if (host.empty() || (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos)) {
        Fail(kErrorConnect, kInvalidUrl);
    } else {
        std::string path = ToUtf8(m_urlPath);
        if (path.front() != '/') {
            path.insert(path.begin(), '/');
        }
        const std::string url = "https://" + host + (port.empty() ? "" : ":" + port) + path;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/zip");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_caFile.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &CrashUploader::AddTrustedCa);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
        }
        // The proxy is the one chosen above, or none: libcurl must not pick its own.
        curl_easy_setopt(curl, CURLOPT_PROXY, m_proxyUrl.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CrashUploader::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBody);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CrashUploader::ReadBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &CrashUploader::SeekBody);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);

        Phase phase = Phase::Head;
        while (!m_closed) {
            m_error = 0;
            m_status = 0;
            if (phase == Phase::Head) {
                curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
            } else {
                m_sent = 0;
                curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
                curl_easy_setopt(curl, CURLOPT_POST, 1L);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_size));
                curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (!m_userName.empty()) {
                    const std::string user = ToUtf8(m_userName);
                    const std::string password = ToUtf8(m_password);
                    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
                    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
                    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CurlScheme(m_authScheme));
                }
            }
            const CURLcode result = curl_easy_perform(curl);
            long connectStatus = 0;
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            const bool proxyWantsCredentials =
                phase == Phase::Head && (connectStatus == 407 || (result == CURLE_OK && status == 407));
            if (proxyWantsCredentials) {
                long offered = 0;
                curl_easy_getinfo(curl, CURLINFO_PROXYAUTH_AVAIL, &offered);
                m_authScheme = ChooseScheme(offered);
                if (!WaitForCredentials()) {
                    break;
                }
                continue;
            }
            if (result != CURLE_OK) {
                if (!OnRequestError(TransferError(result))) {
                    break;
                }
                continue;
            }
            if (phase == Phase::Post) {
                m_status = static_cast<uint32_t>(status);
                break;
            }
            phase = Phase::Post;
        }
        curl_slist_free_all(headers);
    }
    if (curl) {
        curl_easy_cleanup(curl);
    }
    m_data.clear();
    m_data.shrink_to_fit();
    os::SetEvent(m_done);
}

}  // namespace ZEL
