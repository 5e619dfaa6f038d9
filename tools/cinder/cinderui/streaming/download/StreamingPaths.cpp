/*
 * Splits a request path into path, query and final file name, rebuilds a URL from a base and those
 * parts, checks that a name is one plain component, and appends a UTF-8 name to a wide folder
 * path.
 */
#include "cinder/cinderui/streaming/download/StreamingPaths.h"

#include "cinder/net/Downloader.h"
#include "cinder/util/FileOperations.h"
#include "text/StringUtils.h"

namespace ZEL {

RequestPath SplitRequestPath(std::string_view path)
{
    RequestPath parts;
    // The last "?" decides the split: "a/b.pak?x=1" gives path "a/b.pak", query "x=1" and file
    // name "b.pak".
    const size_t question = path.rfind('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(path.substr(question + 1));
        path = path.substr(0, question);
    }
    parts.path = std::string(path);
    const size_t slash = path.rfind('/');
    parts.fileName = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return parts;
}

zel::heap_string BuildRequestUrl(const char* base, const RequestPath& parts)
{
    zel::heap_string url(base);
    // Only the path is percent-encoded; the query is appended exactly as given.
    url.append(PercentEncodePath(parts.path.c_str()));
    if (!parts.query.empty()) {
        url.push_back('?');
        url.append(parts.query.c_str());
    }
    return url;
}

bool IsPlainFileName(std::string_view name)
{
    return IsSafeRelativePath(name) && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

zel::wstring JoinWide(const zel::wstring& folder, std::string_view name)
{
    zel::wstring joined(folder);
    joined.append(ToWide(std::string(name)).c_str());
    return joined;
}

}  // namespace ZEL
