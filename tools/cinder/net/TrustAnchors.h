#pragma once
// Trust anchors of TLS downloads: the system's CA bundle plus an optional extra CA file
// (a setting; the tests name their own test CA here). Loaded once per process and copied
// into every new TLS context.
#include <curl/curl.h>

namespace ZEL {

// Names an extra PEM file of trusted CA certificates (empty: none). A different file makes
// the next TLS context reload the cache.
void SetTrustAnchorFile(const char* path);

// libcurl's TLS context callback: adds the cached anchors to the context's certificate store.
CURLcode LoadTrustAnchors(CURL* handle, void* sslContext, void* userData);

}  // namespace ZEL
