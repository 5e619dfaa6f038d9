// nginx as the tests start it, checked with plain libcurl.
#include "support/NginxServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace ZEL::test {
namespace {

size_t Discard(char*, size_t size, size_t n, void*)
{
    return size * n;
}

// nginx writes a request's line in its access log only after the answer has gone out, so a
// client that has had its answer is often faster than the line on a busy machine: the log read
// right after each answer holds that request all the same.
TEST(NginxServerTest, TheLogReadAfterAnAnswerHoldsItsRequest)
{
    if (!NginxServer::Available())
        GTEST_SKIP() << NginxServer::MissingMessage();
    TempFolder root;
    root.Write("f.bin", PatternBytes(100000));
    NginxServer nginx(root.Path().string());
    CURL* h = curl_easy_init();  // one connection, kept, as a patcher keeps it
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
    const std::string url = nginx.HttpUrl("/f.bin");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    for (size_t i = 1; i <= 300; ++i) {
        const bool ranged = i % 2 == 0;
        curl_easy_setopt(h, CURLOPT_RANGE, ranged ? "1000-" : nullptr);
        ASSERT_EQ(CURLE_OK, curl_easy_perform(h));
        const std::vector<NginxRequest> requests = nginx.Requests();
        ASSERT_EQ(i, requests.size());
        EXPECT_EQ(ranged ? 206 : 200, requests.back().status);
        EXPECT_EQ(ranged ? 99000u : 100000u, requests.back().bodyBytes);
        EXPECT_EQ(ranged ? "bytes=1000-" : "", requests.back().range);
    }
    curl_easy_cleanup(h);
}

}  // namespace
}  // namespace ZEL::test
