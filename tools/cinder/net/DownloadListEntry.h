#pragma once
// One download: a file to fetch into a local path, or a byte range handed only to the
// downloader's data callback.
#include "zelstl/string.h"
#include "zelstl/vector.h"

#include <cstdint>

namespace ZEL {

struct DownloadListEntry {
    static constexpr uint64_t kSizeNotGiven = ~uint64_t(0);

    DownloadListEntry() = default;
    DownloadListEntry(const char* path, const char* local, const char* query, uint64_t expectedSize, uint64_t offset)
        : m_path(path), m_local(local), m_query(query), m_offset(offset), m_expectedSize(expectedSize)
    {
    }

    // Before BuildRequestPaths the path relative to the server, afterwards the full URL.
    zel::heap_string m_path;
    // Before BuildRequestPaths an optional subfolder, afterwards the local file path; empty for
    // a range request whose data goes only to OnData.
    zel::heap_string m_local;
    // Appended after "?" to the URL, such as "sha1=" and 40 hexadecimal digits.
    zel::heap_string m_query;
    // Start of the byte range of an entry without a local file.
    uint64_t m_offset = 0;
    // Size of the file or length of the range; kSizeNotGiven when unknown.
    uint64_t m_expectedSize = kSizeNotGiven;
    // The caller's identifier of the request; only carried.
    int32_t m_tag = 0;
};

using DownloadListEntries = zel::vector<DownloadListEntry>;

}  // namespace ZEL
