#pragma once
// The worker's process logger during a streaming run: every line goes to the launcher as worker
// message 1 (levels below ASR) or 2, from whatever thread logs it. Sends share one lock with the
// manager's own messages. Once the manager is finalised the link is closed and lines are dropped
// (the launcher channel belongs to the worker's caller and may be gone).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "log/Logger.h"

namespace ZEL {

struct StreamingManager::UiLink {
    std::mutex lock;
    SharedMemoryChannel* channel = nullptr;
    std::atomic<bool> closed{false};

    // Sends one record under the lock; true when it went or there is no channel, false when the
    // channel refused it or the link is closed.
    bool Send(const uint8_t* bytes, uint32_t length);
};

class StreamingManager::RemoteLogger : public Logger {
public:
    explicit RemoteLogger(std::shared_ptr<UiLink> link) : m_link(std::move(link)) {}

    void Write(int32_t level, int32_t code, int32_t systemError, const char* text) override;

private:
    std::shared_ptr<UiLink> m_link;
};

}  // namespace ZEL
