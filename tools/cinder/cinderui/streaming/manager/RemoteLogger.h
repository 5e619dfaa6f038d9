#pragma once
// The worker's process logger during a streaming run: every line goes to the launcher as worker
// message 1 (levels below ASR) or 2, from whatever thread logs it. Sends share one lock with the
// manager's own messages. Information lines (below WRN) wait in a queue and go out, in their
// place, ahead of the next message to the launcher, a warning or error line, or at the run
// thread's next pass: a line then costs the thread that logs it (a transfer a game client waits
// for) no send and no wake-up of the launcher. Once the manager is finalised the link is closed
// and lines are dropped (the launcher channel belongs to the worker's caller and may be gone).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "log/Logger.h"

namespace ZEL {

struct StreamingManager::UiLink {
    std::mutex lock;  // every send on the channel
    SharedMemoryChannel* channel = nullptr;
    std::atomic<bool> closed{false};

    // Sends the waiting lines, then one record, under the lock; true when the record went or
    // there is no channel, false when the channel refused it or the link is closed.
    bool Send(const uint8_t* bytes, uint32_t length);
    // Keeps a record (an information line) until the next send.
    void Queue(const uint8_t* bytes, uint32_t length);
    // Sends the waiting lines.
    void SendWaiting();

private:
    void SendWaitingLocked();

    std::mutex m_waitingLock;  // the queue; taken after `lock` when both are
    std::vector<std::vector<uint8_t>> m_waiting;
    std::atomic<bool> m_anyWaiting{false};
};

class StreamingManager::RemoteLogger : public Logger {
public:
    explicit RemoteLogger(std::shared_ptr<UiLink> link) : m_link(std::move(link)) {}

    void Write(int32_t level, int32_t code, int32_t systemError, const char* text) override;

private:
    std::shared_ptr<UiLink> m_link;
};

}  // namespace ZEL
