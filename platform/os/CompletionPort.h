#pragma once
// An I/O completion port not tied to a file: a queue of packets (byte count, key, an opaque
// pointer) that any number of threads post to and wait on. Each packet goes to exactly one
// waiter, in posting order. The concurrency value is kept for the caller's own accounting; the
// system's scheduling limit has no counterpart here (every waiter runs).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace ZEL::os {

struct CompletionPacket {
    uint32_t bytes = 0;
    uintptr_t key = 0;
    void* overlapped = nullptr;
};

class CompletionPort {
public:
    explicit CompletionPort(uint32_t concurrency) : m_concurrency(concurrency) {}
    CompletionPort(const CompletionPort&) = delete;
    CompletionPort& operator=(const CompletionPort&) = delete;

    uint32_t GetConcurrency() const { return m_concurrency; }

    // PostQueuedCompletionStatus: queues one packet and wakes one waiter. Always true (the queue
    // grows as needed); a bool so callers keep the failure path of the system call.
    bool Post(const CompletionPacket& packet);
    // GetQueuedCompletionStatus without time limit: blocks until a packet is queued and takes it.
    CompletionPacket Get();
    // The same with a limit in milliseconds; false when none arrived in time.
    bool TryGet(CompletionPacket& packet, uint32_t milliseconds);

private:
    const uint32_t m_concurrency;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<CompletionPacket> m_packets;
};

}  // namespace ZEL::os
