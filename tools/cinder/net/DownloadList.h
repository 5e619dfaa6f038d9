#pragma once
// The source of the entries a downloader fetches, one after another.
#include "cinder/net/DownloadListEntry.h"

namespace ZEL {

class DownloadList {
public:
    virtual int32_t Count() = 0;
    virtual bool HasNext() = 0;
    // Fills entry with a copy of the next entry and returns it.
    virtual DownloadListEntry& Next(DownloadListEntry& entry) = 0;
    virtual ~DownloadList() = default;
};

}  // namespace ZEL
