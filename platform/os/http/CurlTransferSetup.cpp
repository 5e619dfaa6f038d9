#include "os/http/CurlTransferSetup.h"

#include <curl/curl.h>
#include <strings.h>

namespace ZEL::os {
namespace {

CURLcode AddTrustToContext(CURL*, void* sslContext, void* trust)
{
    static_cast<const TlsTrust*>(trust)->AddToContext(sslContext);
    // A store the anchors could not reach verifies nobody: the connection fails, it is never
    // made unverified.
    return CURLE_OK;
}

}  // namespace

void CurlTransferSetup::ApplyTrust(void* handle, const TlsTrust& trust, bool verify)
{
    CURL* curl = static_cast<CURL*>(handle);
    // The authorities are ours alone: libcurl's built-in bundle and folder are left out.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddTrustToContext);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &trust);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
}

void CurlTransferSetup::ApplySchemes(void* handle, const std::string& url, HttpSchemes schemes)
{
    CURL* curl = static_cast<CURL*>(handle);
    const bool secure = strncasecmp(url.c_str(), "https://", 8) == 0;
    switch (schemes) {
    case HttpSchemes::kHttpsOnly:
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        break;
    case HttpSchemes::kHttpOrHttps:
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        break;
    case HttpSchemes::kHttpHttpsOrFile:
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        break;
    }
}

void CurlTransferSetup::ApplyProxy(void* handle, const std::string& proxy, const std::string& noProxy)
{
    CURL* curl = static_cast<CURL*>(handle);
    // Always set, also when empty: an unset proxy would let libcurl read the environment itself.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, noProxy.c_str());
}

}  // namespace ZEL::os
