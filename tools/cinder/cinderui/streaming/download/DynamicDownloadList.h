#pragma once
// The priority list of one streaming transfer queue: the HttpDownloader takes the highest
// priority first and, among equal priorities, the request queued first. Items can be added
// and removed while a list download runs; every operation takes the list's own lock.
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "cinder/net/DownloadList.h"
#include "zelstl/rbtree.h"
#include "zelstl/vector.h"

#include <mutex>

namespace ZEL {

class StreamingDownloaderHttp::DynamicDownloadList : public DownloadList {
public:
    int32_t Count() override;
    bool HasNext() override;
    // The first item's entry, which leaves the list; an empty entry when the list is empty.
    DownloadListEntry& Next(DownloadListEntry& entry) override;

    // The entry's path is the request's URL, its local path the request's local path in UTF-8,
    // its offset and expected size the request's, its tag the request id.
    void Add(const Request& request, int32_t priority);
    // True when an item of that request was found and removed.
    bool Remove(uint32_t requestId);
    // Empties the list and returns the request ids it held, first item first.
    zel::vector<uint32_t> TakeAll();

private:
    struct Item {
        int32_t priority = 0;
        uint32_t sequence = 0;
        uint32_t requestId = 0;
        DownloadListEntry entry;
    };
    struct Order {
        bool operator()(const Item& a, const Item& b) const
        {
            if (a.priority != b.priority)
                return a.priority > b.priority;
            return a.sequence < b.sequence;
        }
    };

    zel::set<Item, Order> m_items;
    uint32_t m_sequence = 1;
    std::mutex m_lock;
};

}  // namespace ZEL
