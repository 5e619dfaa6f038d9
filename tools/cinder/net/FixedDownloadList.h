#pragma once
// A download list over its own copy of a vector of entries, taken in order.
#include "cinder/net/DownloadList.h"

namespace ZEL {

class FixedDownloadList : public DownloadList {
public:
    explicit FixedDownloadList(const DownloadListEntries& entries) : m_entries(entries) {}

    int32_t Count() override { return static_cast<int32_t>(m_entries.size()); }
    bool HasNext() override { return m_next < m_entries.size(); }
    DownloadListEntry& Next(DownloadListEntry& entry) override
    {
        entry = m_entries[m_next++];
        return entry;
    }

private:
    DownloadListEntries m_entries;
    uint32_t m_next = 0;
};

}  // namespace ZEL
