#pragma once
// How the streaming downloaders turn a request path ("assets/core_1.pak.zlib?sha1=...") into a
// URL and a local file name. Pure text work.
#include "zelstl/string.h"

#include <string>
#include <string_view>

namespace ZEL {

struct RequestPath {
    std::string path;      // without the query
    std::string query;     // the text after the last "?", empty when none
    std::string fileName;  // the path's text after its last "/", or the whole path
};

RequestPath SplitRequestPath(std::string_view path);

// base + the percent-encoded path, then "?" + query when there is one.
zel::heap_string BuildRequestUrl(const char* base, const RequestPath& parts);

// A name taken from a URL may become a local file only when it is one plain component: not
// empty, not "." or "..", no separator of either kind, no drive, no control character.
bool IsPlainFileName(std::string_view name);

// folder (ending in a separator) followed by the UTF-8 name, as UTF-16.
zel::wstring JoinWide(const zel::wstring& folder, std::string_view name);

}  // namespace ZEL
