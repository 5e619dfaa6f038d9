#pragma once
// What every HTTP(S) transfer of ours is set up with, in one place, for the HTTPS client of this
// folder and for the patch engine's downloader, which drives libcurl's handles itself: whose
// certificates a TLS peer is verified against, which schemes a request and its redirects may
// use, and which proxy carries it. Works on a libcurl easy handle (CURL*, passed as void*).
#include <string>

#include "os/http/TlsTrust.h"

namespace ZEL::os {

// The schemes a transfer may use.
enum class HttpSchemes {
    kHttpsOnly,        // https, redirects too: plain http is refused before any byte is sent
    kHttpOrHttps,      // http and https; a request that began on https never continues on http
    kHttpHttpsOrFile,  // as kHttpOrHttps, and file:// addresses (the patch engine's local depots)
};

class CurlTransferSetup {
public:
    // The peer's certificate and name are verified against `trust` (which must outlive the
    // transfer) unless `verify` is false; only the libcurl handle's own authorities are left out.
    static void ApplyTrust(void* curl, const TlsTrust& trust, bool verify);
    // The schemes `url` and the redirects it meets may use.
    static void ApplySchemes(void* curl, const std::string& url, HttpSchemes schemes);
    // The proxy the caller chose: empty is a direct connection, whatever the environment's proxy
    // variables say (ProxyChoice reads them where a caller wants them). `noProxy` lists the
    // hosts reached directly all the same.
    static void ApplyProxy(void* curl, const std::string& proxy, const std::string& noProxy);
};

}  // namespace ZEL::os
