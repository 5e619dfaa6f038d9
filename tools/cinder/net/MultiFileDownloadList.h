#pragma once
// Download list collector: one entry per added file, with a "sha1=" query when the file's
// digest is known (so caches keyed by URL never serve an older file under the same name).
#include "cinder/net/DownloadListCallback.h"
#include "cinder/net/DownloadListEntry.h"

namespace ZEL {

class MultiFileDownloadList : public DownloadListCallback {
public:
    void AddFile(const char* relativePath, uint64_t expectedSize, const char* subfolder,
                 const uint8_t* digest) override;

    DownloadListEntries& Entries() { return m_entries; }
    const DownloadListEntries& Entries() const { return m_entries; }
    // Sum of the expected sizes of the entries.
    uint64_t TotalSize() const;

private:
    DownloadListEntries m_entries;
};

}  // namespace ZEL
