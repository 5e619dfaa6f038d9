/*
 * Collects one download entry for each file that the download list callback reports. A file's
 * 20-byte digest becomes a "sha1=" query of 40 hex digits. TotalSize adds up the expected sizes of
 * all entries.
 */
#include "cinder/net/MultiFileDownloadList.h"

namespace ZEL {

void MultiFileDownloadList::AddFile(const char* relativePath, uint64_t expectedSize, const char* subfolder,
                                    const uint8_t* digest)
{
    DownloadListEntry* entry = m_entries.push_back();
    entry->m_path = relativePath;
    entry->m_expectedSize = expectedSize;
    if (subfolder)
        entry->m_local = subfolder;
    // Only a missing digest means none: a digest may well start with a zero byte.
    if (digest) {
        static const char kHex[] = "0123456789abcdef";
        char query[5 + 40 + 1] = "sha1=";
        // Each digest byte becomes two lowercase hex digits, high nibble first, at places 5+2i and
        // 6+2i. For example, the byte 0x3c gives "3c". The 20 bytes fill the 40 places before the
        // terminator at 45.
        for (int i = 0; i < 20; ++i) {
            query[5 + 2 * i] = kHex[digest[i] >> 4];
            query[5 + 2 * i + 1] = kHex[digest[i] & 15];
        }
        query[45] = '\0';
        entry->m_query = query;
    }
}

uint64_t MultiFileDownloadList::TotalSize() const
{
    uint64_t total = 0;
    for (const DownloadListEntry& e : m_entries)
        total += e.m_expectedSize;
    return total;
}

}  // namespace ZEL
