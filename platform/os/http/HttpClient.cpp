/*
 * Runs one libcurl transfer per Perform call on an easy handle that the client creates on first
 * use and resets before each later request, so every option starts fresh while the open connection
 * is reused. Perform sets trust, schemes and proxy through CurlTransferSetup, then hands the
 * Request itself to the static callbacks, which cast it back to stream the body, rewind it, pass
 * the answer on and report progress. After the transfer it collects the status codes and maps
 * libcurl's code to a Failure.
 */
#include "os/http/HttpClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace ZEL::os {
namespace {

// Codes not listed fall to kOther: a transfer ended by onData returning false gives libcurl's
// write error, so it reports kOther, not kCancelled.
HttpClient::Failure FailureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return HttpClient::Failure::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpClient::Failure::kNameNotResolved;
    case CURLE_COULDNT_CONNECT: return HttpClient::Failure::kCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return HttpClient::Failure::kTimedOut;
    case CURLE_ABORTED_BY_CALLBACK: return HttpClient::Failure::kCancelled;
    case CURLE_URL_MALFORMAT: return HttpClient::Failure::kBadAddress;
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpClient::Failure::kRefusedScheme;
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
    case CURLE_USE_SSL_FAILED: return HttpClient::Failure::kSecureChannel;
    default: return HttpClient::Failure::kOther;
    }
}

// Any value other than the three named bits maps to basic, including kProxyBasic itself and a
// combination such as 3 (basic plus digest).
unsigned long CurlAuth(unsigned scheme)
{
    switch (scheme) {
    case HttpClient::kProxyDigest: return CURLAUTH_DIGEST;
    case HttpClient::kProxyNtlm: return CURLAUTH_NTLM;
    case HttpClient::kProxyNegotiate: return CURLAUTH_NEGOTIATE;
    default: return CURLAUTH_BASIC;
    }
}

// Translates libcurl's offered-authentication mask bit by bit; any scheme without a ProxyScheme
// bit is dropped, so a proxy offering only such a scheme yields 0.
unsigned SchemesOf(long offered)
{
    unsigned schemes = 0;
    if (offered & CURLAUTH_BASIC) {
        schemes |= HttpClient::kProxyBasic;
    }
    if (offered & CURLAUTH_DIGEST) {
        schemes |= HttpClient::kProxyDigest;
    }
    if (offered & CURLAUTH_NTLM) {
        schemes |= HttpClient::kProxyNtlm;
    }
    if (offered & CURLAUTH_NEGOTIATE) {
        schemes |= HttpClient::kProxyNegotiate;
    }
    return schemes;
}

}  // namespace

HttpClient::HttpClient(Settings settings) : m_settings(std::move(settings))
{
    // libcurl's process-wide state, made once before the first handle of any thread.
    static std::once_flag ready;
    // call_once also keeps two clients built at the same time on different threads from both
    // running the global init.
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::~HttpClient()
{
    // Null when Perform never ran or curl_easy_init failed.
    if (m_curl != nullptr) {
        curl_easy_cleanup(static_cast<CURL*>(m_curl));
    }
}

size_t HttpClient::OnData(char* data, size_t size, size_t count, void* request)
{
    const auto& onData = static_cast<const Request*>(request)->onData;
    // libcurl reports the piece as count items of size bytes; anything other than their product
    // ends the transfer.
    const size_t bytes = size * count;
    if (onData && !onData(data, bytes)) {
        return 0;  // fewer bytes than given: libcurl ends the transfer with a write error
    }
    return bytes;
}

size_t HttpClient::OnRead(char* buffer, size_t size, size_t count, void* request)
{
    const Body* body = static_cast<const Request*>(request)->body;
    // Returning 0 tells libcurl the body has ended, which is also the answer when the request has
    // no body or no reader.
    return body != nullptr && body->read ? body->read(buffer, size * count) : 0;
}

int HttpClient::OnSeek(void* request, int64_t offset, int origin)
{
    const Body* body = static_cast<const Request*>(request)->body;
    // Only an absolute position inside the body is accepted: for a 100-byte body, offset 0 or 100
    // goes to seek, while 101 or a SEEK_CUR request is refused without calling it.
    if (body == nullptr || !body->seek || origin != SEEK_SET || offset < 0 ||
        static_cast<uint64_t>(offset) > body->size || !body->seek(static_cast<uint64_t>(offset))) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    return CURL_SEEKFUNC_OK;
}

int HttpClient::OnProgress(void* request, int64_t total, int64_t done, int64_t, int64_t)
{
    const auto& onProgress = static_cast<const Request*>(request)->onProgress;
    if (!onProgress) {
        return 0;
    }
    // The first two values are the download's total and progress; the upload's are ignored. A
    // non-zero return aborts the transfer, which FailureOf reports as kCancelled.
    return onProgress(static_cast<uint64_t>(total), static_cast<uint64_t>(done)) ? 0 : 1;
}

HttpClient::Result HttpClient::Perform(const Request& request)
{
    Result result;
    if (m_curl == nullptr) {
        m_curl = curl_easy_init();
    } else {
        // No option of the last request carries over; its connection does.
        curl_easy_reset(static_cast<CURL*>(m_curl));
    }
    CURL* curl = static_cast<CURL*>(m_curl);
    if (curl == nullptr) {
        // Nothing else can be set without a handle; the next Perform tries curl_easy_init again
        // because m_curl stays null.
        result.code = CURLE_FAILED_INIT;
        result.failure = Failure::kOther;
        return result;
    }
    // libcurl takes its callback data as void*; every callback casts it back to const Request* and
    // only reads it, so the request must outlive this call.
    void* context = const_cast<Request*>(&request);
    // The buffer exists only for this call, which is why the handle is pointed away from it before
    // returning.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // transfers run on threads of their own
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Verification is always on here; only the schemes and proxy come from Settings.
    CurlTransferSetup::ApplyTrust(curl, m_settings.trust, true);
    // The redirect schemes follow from the request's first address: a request starting on https is
    // held to https for all its redirects.
    CurlTransferSetup::ApplySchemes(curl, request.url, m_settings.schemes);
    CurlTransferSetup::ApplyProxy(curl, m_settings.proxy, m_settings.noProxy);
    if (!m_settings.userAgent.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_settings.userAgent.c_str());
    }
    // With 0 the option stays at the reset default, so a redirect answer is returned as it is.
    if (m_settings.maxRedirects > 0) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_settings.maxRedirects);
    }
    if (m_settings.connectSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_settings.connectSeconds);
    }
    if (m_settings.stallSeconds > 0) {
        // A transfer slower than 1 byte a second over stallSeconds fails with a timeout, which
        // maps to kTimedOut.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_settings.stallSeconds);
    }
    if (m_settings.http11Only) {
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    }

    const uint64_t bodySize = request.body != nullptr ? request.body->size : 0;
    switch (request.method) {
    // After the reset the handle already does GET, so nothing is set.
    case Method::kGet: break;
    case Method::kHead: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
    case Method::kPost:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size is given so libcurl sends a Content-Length and pulls exactly that many bytes
        // from OnRead instead of sending the body in chunks.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
        break;
    case Method::kPut:
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodySize));
        break;
    }
    if (request.method == Method::kPost || request.method == Method::kPut) {
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &HttpClient::OnRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, context);
        // A request sent again (its reused connection died) starts its body anew.
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &HttpClient::OnSeek);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, context);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpClient::OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, context);
    // Progress is off by default; without turning it on OnProgress would never run and onProgress
    // could not cancel.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HttpClient::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, context);

    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    if (headers != nullptr) {
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    if (!request.proxyUserName.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, request.proxyUserName.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CurlAuth(request.proxyScheme));
    }

    const CURLcode code = curl_easy_perform(curl);
    long offered = 0;
    // These values stay 0 when no answer or proxy answer came; they are read whether or not the
    // transfer completed.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &result.proxyStatus);
    curl_easy_getinfo(curl, CURLINFO_PROXYAUTH_AVAIL, &offered);
    result.proxySchemes = SchemesOf(offered);
    result.code = static_cast<int>(code);
    result.failure = FailureOf(code);
    result.errorText = errorText;
    // The handle must not point at this request's list and buffer once they are gone.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    return result;
}

}  // namespace ZEL::os
