/*
 * Carries worker records to the launcher through one UiLink that the manager and its remote logger
 * share. Send and SendWaiting take the link's lock and flush the queued information lines first,
 * so records leave in the order they were made. Queue takes only the queue's own lock, so a
 * logging thread never waits on a channel send. Write formats each log line into one record and,
 * by its level, either queues it or sends it at once.
 */
#include "cinder/cinderui/streaming/manager/RemoteLogger.h"

#include <string>

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL {

bool StreamingManager::UiLink::Send(const uint8_t* bytes, uint32_t length)
{
    // Checked before the lock so that a closed link costs no locking, and checked again under the
    // lock because the link may close while this thread waits for it.
    if (closed.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> hold(lock);
    if (closed.load(std::memory_order_relaxed))
        return false;
    // The queued information lines go first, so a warning or error never overtakes the lines
    // logged before it.
    SendWaitingLocked();
    // Without a channel the record is dropped but still counts as sent; the waiting lines were
    // dropped the same way.
    if (channel == nullptr)
        return true;
    return channel->Send(bytes, length);
}

void StreamingManager::UiLink::Queue(const uint8_t* bytes, uint32_t length)
{
    std::lock_guard<std::mutex> hold(m_waitingLock);
    m_waiting.emplace_back(bytes, bytes + length);
    // The release pairs with the acquire in SendWaiting, whose fast path skips the send lock while
    // nothing waits.
    m_anyWaiting.store(true, std::memory_order_release);
}

void StreamingManager::UiLink::SendWaiting()
{
    if (!m_anyWaiting.load(std::memory_order_acquire) || closed.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (!closed.load(std::memory_order_relaxed))
        SendWaitingLocked();
}

void StreamingManager::UiLink::SendWaitingLocked()
{
    std::vector<std::vector<uint8_t>> lines;
    {
        std::lock_guard<std::mutex> hold(m_waitingLock);
        // The queue is swapped out and its lock released before sending. A thread that queues
        // meanwhile waits only for the swap, and its line goes out with the next flush.
        lines.swap(m_waiting);
        m_anyWaiting.store(false, std::memory_order_release);
    }
    if (channel == nullptr)
        return;
    for (const std::vector<uint8_t>& line : lines)
        channel->Send(line.data(), static_cast<uint32_t>(line.size()));
}

void StreamingManager::RemoteLogger::Write(int32_t level, int32_t code, int32_t systemError, const char* text)
{
    // Dropped before any formatting once Finalize has closed the link.
    if (m_link->closed.load(std::memory_order_acquire))
        return;
    const std::string line = Logger::FormatPrefix(level, code, systemError) + text;
    // The text message builder cuts the line so that the record stays within the launcher's
    // 4096-byte receive buffer.
    MessageWriter writer(kWorkerMessageCapacity);
    WriteTextMessage(level < LogLevelAssert ? kMessageLog : kMessageError, line.c_str(), writer);
    // A warning or an error goes at once (the lines before it with it): it may be the last
    // thing the worker says.
    if (level < LogLevelWarning)
        m_link->Queue(writer.GetData(), writer.GetSize());
    else
        m_link->Send(writer.GetData(), writer.GetSize());
}

}  // namespace ZEL
