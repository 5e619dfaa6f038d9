/*
 * Decides a request's proxy from environment-style variables read through a lookup function,
 * defaulting to getenv. ForUrl picks the variable list from the address's scheme and ForHost
 * covers HTTPS hosts; both go through Choose, which takes the first non-empty variable, then lets
 * a no_proxy list exempt the host via IsExempt. HostOf strips scheme, credentials, path and port,
 * both from target addresses and from the chosen proxy.
 */
#include "os/http/ProxyChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace ZEL::os {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

const char* FirstSet(const std::function<const char*(const char*)>& lookup, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const char* value = lookup(name);
        // A variable set to an empty string counts as unset, so the next name in the list is
        // tried.
        if (value && *value) {
            return value;
        }
    }
    return nullptr;
}

}  // namespace

std::string ProxyChoice::HostOf(const std::string& url)
{
    std::string rest = url;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
    }
    // Tracing "proxy:3128" with no scheme: nothing is cut at "://" or '/', no '@' is found, and
    // the final cut at ':' leaves "proxy".
    rest = rest.substr(0, rest.find('/'));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        rest = rest.substr(at + 1);
    }
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

bool ProxyChoice::IsExempt(const std::string& noProxy, const std::string& host)
{
    const std::string name = Lower(host);
    size_t start = 0;
    while (start < noProxy.size()) {
        // Consecutive separators yield empty entries, which are skipped below.
        const size_t end = std::min(noProxy.find_first_of(", \t", start), noProxy.size());
        std::string entry = Lower(noProxy.substr(start, end - start));
        start = end + 1;
        if (entry == "*") {
            return true;
        }
        // An entry in brackets keeps its colons, since they belong to an IPv6 address.
        if (!entry.empty() && entry.front() != '[') {
            entry = entry.substr(0, entry.find(':'));
        }
        while (!entry.empty() && entry.front() == '.') {
            entry.erase(0, 1);
        }
        if (entry.empty()) {
            continue;
        }
        // For the list ".example.com:8080" and host "api.Example.com", the entry becomes
        // "example.com"; the host ends with it after a '.', so it is exempt, while
        // "badexample.com" is not, since 'd' precedes the match.
        if (name == entry ||
            (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
             name[name.size() - entry.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

ProxyChoice ProxyChoice::ForHost(const std::string& host, const std::function<const char*(const char*)>& lookup)
{
    return Choose(host, {"https_proxy", "HTTPS_PROXY", "http_proxy"}, lookup);
}

ProxyChoice ProxyChoice::ForUrl(const std::string& url, const std::function<const char*(const char*)>& lookup)
{
    const std::string scheme = Lower(url.substr(0, url.find("://")));
    // Without "://" the scheme is the whole address and the request goes direct.
    if (url.find("://") == std::string::npos || (scheme != "https" && scheme != "http")) {
        return ProxyChoice();
    }
    const std::string host = HostOf(url);
    return scheme == "https" ? ForHost(host, lookup) : Choose(host, {"http_proxy"}, lookup);
}

ProxyChoice ProxyChoice::Choose(const std::string& host, std::initializer_list<const char*> variables,
                                const std::function<const char*(const char*)>& lookup)
{
    const std::function<const char*(const char*)> read =
        lookup ? lookup : [](const char* name) { return std::getenv(name); };
    ProxyChoice choice;
    const char* proxy = FirstSet(read, variables);
    if (!proxy) {
        return choice;
    }
    const char* noProxy = FirstSet(read, {"no_proxy", "NO_PROXY"});
    if (noProxy && IsExempt(noProxy, host)) {
        return choice;
    }
    choice.url = proxy;
    choice.host = HostOf(proxy);
    return choice;
}

}  // namespace ZEL::os
