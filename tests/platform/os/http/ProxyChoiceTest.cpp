// Which proxy a request takes from the environment: the variable of its scheme (an HTTPS server
// falls back to http_proxy), no_proxy's exemptions, and the proxy's name as the player sees it.
#include "os/http/ProxyChoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZEL::os {
namespace {

using Variables = std::vector<std::pair<const char*, const char*>>;

// The environment of a table row: its variables, nothing else.
std::function<const char*(const char*)> Environment(const Variables& variables)
{
    // The lambda captures the row's vector by reference, so the vector must outlive every lookup.
    // Each row's lookups happen inside ForHost or ForUrl, while the row is still alive. Names are
    // compared exactly, case included, so any lookup under both spellings is ProxyChoice's own.
    return [&variables](const char* name) -> const char* {
        for (const auto& [key, value] : variables) {
            if (std::string(key) == name) {
                return value;
            }
        }
        // A name the row does not list reads as unset, like a missing variable.
        return nullptr;
    };
}

// The rows show how the variables are chosen. "httpsFirst" takes https_proxy over http_proxy.
// "httpOnly" falls back to http_proxy and names the IPv6 proxy without its brackets. "notSuffix"
// keeps the proxy, because "ample" only ends the host's text and is no domain of it. "exemptExact"
// exempts a host given in different letter case.
TEST(ProxyChoiceTest, ForHttpsHost)
{
    struct Row {
        const char* what;
        Variables variables;
        const char* host;
        const char* url;
        const char* proxyName;
    };
    // An exemption voids both fields: url and proxy name come back empty, exactly as in the "none"
    // row.
    const Row rows[] = {
        {"none", {}, "crash.example", "", ""},
        {"https",
         {{"https_proxy", "http://user:pw@proxy.example:3128/"}},
         "crash.example",
         "http://user:pw@proxy.example:3128/",
         "proxy.example"},
        {"upper", {{"HTTPS_PROXY", "proxy2:8080"}}, "crash.example", "proxy2:8080", "proxy2"},
        {"httpOnly", {{"http_proxy", "http://[::1]:3128"}}, "crash.example", "http://[::1]:3128", "::1"},
        {"httpsFirst",
         {{"http_proxy", "http://a:1"}, {"https_proxy", "http://b:2"}},
         "crash.example",
         "http://b:2",
         "b"},
        {"exempt", {{"https_proxy", "http://p:1"}, {"no_proxy", "localhost, .example:443"}}, "crash.example", "", ""},
        {"exemptExact", {{"https_proxy", "http://p:1"}, {"NO_PROXY", "crash.example"}}, "CRASH.example", "", ""},
        {"notSuffix", {{"https_proxy", "http://p:1"}, {"no_proxy", "ample"}}, "crash.example", "http://p:1", "p"},
        {"star", {{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}, "crash.example", "", ""},
    };
    for (const Row& row : rows) {
        // Every row goes through the same two expectations, so the trace names the row in any
        // failure.
        SCOPED_TRACE(row.what);
        const ProxyChoice choice = ProxyChoice::ForHost(row.host, Environment(row.variables));
        EXPECT_EQ(choice.url, row.url);
        EXPECT_EQ(choice.host, row.proxyName);
    }
}

TEST(ProxyChoiceTest, ForUrlTakesTheVariableOfItsScheme)
{
    struct Row {
        const char* what;
        Variables variables;
        const char* url;
        const char* proxy;
    };
    const Row rows[] = {
        {"https",
         {{"https_proxy", "http://s:1"}, {"http_proxy", "http://p:2"}},
         "https://crash.example:8443/x",
         "http://s:1"},
        {"https falls back", {{"http_proxy", "http://p:2"}}, "https://crash.example/x", "http://p:2"},
        {"http",
         {{"https_proxy", "http://s:1"}, {"http_proxy", "http://p:2"}},
         "http://r.example/result?a=1",
         "http://p:2"},
        {"http takes no HTTPS_PROXY", {{"HTTPS_PROXY", "http://s:1"}}, "http://r.example/", ""},
        {"http takes no HTTP_PROXY", {{"HTTP_PROXY", "http://p:2"}}, "http://r.example/", ""},
        {"exempt by its host",
         {{"http_proxy", "http://p:2"}, {"no_proxy", "r.example"}},
         "http://user@r.example:80/",
         ""},
        {"another scheme", {{"http_proxy", "http://p:2"}}, "file:///tmp/a", ""},
        {"no scheme", {{"http_proxy", "http://p:2"}}, "r.example/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only the URL is compared; the proxy name is covered by ForHttpsHost.
        const ProxyChoice choice = ProxyChoice::ForUrl(row.url, Environment(row.variables));
        EXPECT_EQ(choice.url, row.proxy);
    }
}

}  // namespace
}  // namespace ZEL::os
