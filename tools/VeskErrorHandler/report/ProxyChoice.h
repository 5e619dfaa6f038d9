#pragma once
// Which proxy an upload to a host goes through, as Linux programs decide it: https_proxy
// (or HTTPS_PROXY), else http_proxy; none when no_proxy (or NO_PROXY) names the host, one of
// its parent domains, or "*". The proxy's name is its host, without scheme, credentials or
// port: that is what the player is shown and asked credentials for.
#include <functional>
#include <string>

namespace ZEL {

struct ProxyChoice {
    std::string url;   // as the variable gives it (credentials included); empty: direct
    std::string host;  // the proxy's host name

    // The variables are read through `lookup` (getenv by default).
    static ProxyChoice ForHost(const std::string& host,
                               const std::function<const char*(const char*)>& lookup = nullptr);
    // True when a no_proxy list exempts the host (entries separated by commas or blanks; a
    // leading "." and a ":port" of an entry are ignored; "*" exempts every host).
    static bool IsExempt(const std::string& noProxy, const std::string& host);
    // The host of a proxy address ("http://user:pw@proxy.example:3128/" -> "proxy.example",
    // "[::1]:8080" -> "::1").
    static std::string HostOf(const std::string& url);
};

}  // namespace ZEL
