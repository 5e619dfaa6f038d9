#include "cinder/net/Downloader.h"

#include <cstring>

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
        zel::heap_string local(localFolder);
        if (!entry.m_local.empty()) {
            local.push_back('/');
            local.append(entry.m_local);
        }
        local.push_back('/');
        local.append(FileNamePart(entry.m_path.c_str()).c_str());
        entry.m_path = url;
        entry.m_local = local;
    }
    return true;
}

}  // namespace ZEL
