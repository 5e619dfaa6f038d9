/*
 * Packets live in a mutex-guarded deque. Post appends under the lock and wakes one waiter, and Get
 * and TryGet take from the front under the same lock, so each packet is taken once and in posting
 * order.
 */
#include "os/CompletionPort.h"

#include <chrono>

namespace ZEL::os {

bool CompletionPort::Post(const CompletionPacket& packet)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(packet);
    }
    // Notified after the lock is released, so the woken waiter can take the lock at once.
    m_posted.notify_one();
    return true;
}

CompletionPacket CompletionPort::Get()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_posted.wait(lock, [this] { return !m_packets.empty(); });
    const CompletionPacket packet = m_packets.front();
    m_packets.pop_front();
    return packet;
}

bool CompletionPort::TryGet(CompletionPacket& packet, uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_posted.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !m_packets.empty(); })) {
        return false;
    }
    packet = m_packets.front();
    m_packets.pop_front();
    return true;
}

}  // namespace ZEL::os
