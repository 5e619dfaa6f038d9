/*
 * Keeps pending transfers in a set ordered by priority, then queue sequence, so the first element
 * is the next to hand out. Each method holds the list's mutex for its whole access.
 */
#include "cinder/cinderui/streaming/download/DynamicDownloadList.h"

#include "text/StringUtils.h"

namespace ZEL {

int32_t StreamingDownloaderHttp::DynamicDownloadList::Count()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return static_cast<int32_t>(m_items.size());
}

bool StreamingDownloaderHttp::DynamicDownloadList::HasNext()
{
    // Count takes the lock, so this answer may be stale by the time Next runs; Next returns an
    // empty entry when nothing is left.
    return Count() != 0;
}

DownloadListEntry& StreamingDownloaderHttp::DynamicDownloadList::Next(DownloadListEntry& entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_items.empty()) {
        entry = DownloadListEntry();
        return entry;
    }
    auto first = m_items.begin();
    entry = first->entry;
    m_items.erase(first);
    return entry;
}

void StreamingDownloaderHttp::DynamicDownloadList::Add(const Request& request, int32_t priority)
{
    Item item;
    item.priority = priority;
    item.requestId = request.id;
    item.entry.m_path = request.url;
    item.entry.m_local = ToUtf8(request.localPath.c_str()).c_str();
    item.entry.m_offset = request.offset;
    item.entry.m_expectedSize = request.length;
    item.entry.m_tag = static_cast<int32_t>(request.id);
    std::lock_guard<std::mutex> hold(m_lock);
    // The sequence is drawn under the lock so that equal priorities keep queue order; e.g. two
    // priority-5 adds given 7 and 8 leave in that order.
    item.sequence = m_sequence++;
    m_items.insert_unique(item);
}

bool StreamingDownloaderHttp::DynamicDownloadList::Remove(uint32_t requestId)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A linear scan, because the set is ordered by priority and sequence, not by request id.
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->requestId == requestId) {
            m_items.erase(it);
            return true;
        }
    }
    return false;
}

zel::vector<uint32_t> StreamingDownloaderHttp::DynamicDownloadList::TakeAll()
{
    std::lock_guard<std::mutex> hold(m_lock);
    zel::vector<uint32_t> ids;
    for (const Item& item : m_items)
        ids.push_back(item.requestId);
    m_items.clear();
    return ids;
}

}  // namespace ZEL
