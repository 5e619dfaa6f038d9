#pragma once
// Which proxy a request goes through, from the environment as Linux programs decide it: for an
// HTTPS server https_proxy (or HTTPS_PROXY), else http_proxy; for a plain HTTP server
// http_proxy (never HTTP_PROXY, which a web server's CGI environment lets a client set); none
// when no_proxy (or NO_PROXY) names the host, one of its parent domains, or "*". The proxy's
// name is its host, without scheme, credentials or port: that is what the player is shown and
// asked credentials for.
//
// Read on the thread that starts a request, never on a transfer's thread: the environment is
// not read while another thread may change it.
#include <functional>
#include <initializer_list>
#include <string>

namespace ZEL::os {

struct ProxyChoice {
    std::string url;   // as the variable gives it (credentials included); empty: direct
    std::string host;  // the proxy's host name

    // The proxy of an HTTPS connection to `host`. The variables are read through `lookup`
    // (getenv by default).
    static ProxyChoice ForHost(const std::string& host,
                               const std::function<const char*(const char*)>& lookup = nullptr);
    // The proxy of a request to `url` ("https://..." or "http://..."; any other: direct).
    static ProxyChoice ForUrl(const std::string& url, const std::function<const char*(const char*)>& lookup = nullptr);
    // True when a no_proxy list exempts the host (entries separated by commas or blanks; a
    // leading "." and a ":port" of an entry are ignored; "*" exempts every host).
    static bool IsExempt(const std::string& noProxy, const std::string& host);
    // The host of a proxy address ("http://user:pw@proxy.example:3128/" -> "proxy.example",
    // "[::1]:8080" -> "::1").
    static std::string HostOf(const std::string& url);

private:
    // The first of the variables that is set, unless no_proxy exempts the host.
    static ProxyChoice Choose(const std::string& host, std::initializer_list<const char*> variables,
                              const std::function<const char*(const char*)>& lookup);
};

}  // namespace ZEL::os
