/*
 * Turns download entries' relative server paths into full URLs and local file paths: server paths
 * are percent-encoded with backslashes made slashes, and the local file is the folder, optional
 * subfolder and the path's file name.
 */
#include "cinder/net/Downloader.h"

#include <cstring>
#include <string>

#include "cinder/util/FileOperations.h"

namespace ZEL {

zel::heap_string PercentEncodePath(const char* path)
{
    zel::heap_string out;
    for (const char* p = path; *p; ++p) {
        const char c = *p;
        switch (c) {
        case ' ':
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ':':
        case ';':
        case '=':
        case '?':
        case '@':
        case '[':
        case ']': {
            static const char kHex[] = "0123456789ABCDEF";
            // Each listed character becomes '%' plus two uppercase hex digits of its byte, e.g. '
            // ' (0x20) gives "%20" and '?' (0x3F) gives "%3F".
            const char escaped[3] = {'%', kHex[(c >> 4) & 15], kHex[c & 15]};
            out.append(escaped, 3);
            break;
        }
        case '\\': out.push_back('/'); break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool Downloader::BuildRequestPaths(DownloadListEntries& entries, const char* baseUrl, const char* localFolder)
{
    const bool isFileUrl = std::strncmp(baseUrl, "file://", 7) == 0;
    for (DownloadListEntry& entry : entries) {
        zel::heap_string url(baseUrl);
        url.push_back('/');
        url.append(PercentEncodePath(entry.m_path.c_str()));
        if (!isFileUrl && !entry.m_query.empty()) {
            url.push_back('?');
            url.append(entry.m_query);
        }
        // A local path in its native form: the subfolder may come with wire separators.
        std::string local(localFolder);
        if (!entry.m_local.empty())
            local.append("/").append(entry.m_local.c_str(), entry.m_local.size());
        // Only the file name of the server path is kept, so the server's folders do not appear
        // under the local folder.
        local.append("/").append(FileNamePart(entry.m_path.c_str()));
        // Overwritten only now, because the local path above still needs the relative server path.
        entry.m_path = url;
        entry.m_local = ToNativePath(local).c_str();
    }
    return true;
}

}  // namespace ZEL
