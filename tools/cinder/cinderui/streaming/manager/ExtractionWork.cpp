/*
 * Runs the shared conversion queue of the PAK threads. TryQueue adds a task under the lock, raises
 * its group's pending count and posts a wake packet so that an idle thread calls RunOne. Finish
 * and AcquireDecoder wait by running queued tasks themselves through WorkWhile, and sleep on
 * m_changed only while the queue is empty. Each change to the queue, a group's count or the
 * decoder bytes is followed by notify_all so that waiters check their condition again.
 */
#include "cinder/cinderui/streaming/manager/ExtractionWork.h"

#include <utility>

namespace ZEL {

ExtractionWork::ExtractionWork(os::CompletionPort& port, uintptr_t wakeKey, uint32_t queueLimit, uint64_t decoderBudget)
    : m_port(port), m_wakeKey(wakeKey), m_queueLimit(queueLimit), m_decoderBudget(decoderBudget)
{
}

bool ExtractionWork::TryQueue(Group& group, Task task)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_queue.size() >= m_queueLimit)
            return false;
        // Pending is raised under the same lock that queues the task, so Finish can never see zero
        // while a task of the group is still waiting.
        ++group.pending;
        m_queue.push_back(Queued{&group, std::move(task)});
    }
    m_changed.notify_all();
    // The packet is posted after the lock is let go. A waiting job may take the task first, and
    // the thread woken by this packet then finds RunOne returning false.
    os::CompletionPacket packet;
    packet.key = m_wakeKey;
    packet.overlapped = this;
    m_port.Post(packet);
    return true;
}

bool ExtractionWork::TakeLocked(Queued& item)
{
    if (m_queue.empty())
        return false;
    item = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void ExtractionWork::Run(Queued& item)
{
    // The task runs without the lock. Its failure and the drop in pending are recorded together
    // under the lock, so Finish reads both consistently.
    const bool ok = item.task();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!ok)
            item.group->failed = true;
        --item.group->pending;
    }
    m_changed.notify_all();
}

bool ExtractionWork::RunOne()
{
    Queued item;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!TakeLocked(item))
            return false;
    }
    Run(item);
    return true;
}

void ExtractionWork::WorkWhile(std::unique_lock<std::mutex>& hold, const std::function<bool()>& waiting)
{
    while (waiting()) {
        Queued item;
        if (TakeLocked(item)) {
            // The lock is dropped while the task runs so that other threads can queue and take
            // tasks meanwhile.
            hold.unlock();
            Run(item);
            hold.lock();
        } else {
            m_changed.wait(hold);
        }
    }
}

bool ExtractionWork::Finish(Group& group)
{
    std::unique_lock<std::mutex> hold(m_lock);
    WorkWhile(hold, [&] { return group.pending != 0; });
    return !group.failed;
}

void ExtractionWork::AcquireDecoder(uint64_t bytes)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The wait lasts only while another decoder is held and the total would pass the budget. With
    // a budget of 100 and 60 held, a request of 50 waits; with none held, a request of 150 goes
    // ahead at once.
    WorkWhile(hold, [&] { return m_decoders != 0 && m_decoderBytes + bytes > m_decoderBudget; });
    ++m_decoders;
    m_decoderBytes += bytes;
}

void ExtractionWork::ReleaseDecoder(uint64_t bytes)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        --m_decoders;
        m_decoderBytes -= bytes;
    }
    m_changed.notify_all();
}

}  // namespace ZEL
