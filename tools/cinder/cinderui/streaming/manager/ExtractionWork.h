#pragma once
// The codec work of the PAK pipeline's extraction, spread over the PAK processor threads. An
// extraction job reads its PAK as one stream (one reader, on its own thread) and queues the
// conversion of each asset that needs one; every PAK thread takes conversions from the queue:
// threads without a job, and jobs that wait (for their own conversions to end, or for room to
// decode). One PAK then keeps every thread busy instead of one, and fewer PAKs need to be
// decoded at once: the decoders of compressed PAKs, whose dictionaries are most of the memory a
// run takes, are held to a budget.
//
// Thread-safe. A task runs on whichever thread takes it and must touch nothing but its own
// asset's results (and counters changed atomically).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "os/CompletionPort.h"

namespace ZEL {

class ExtractionWork {
public:
    // One job's tasks: how many have not ended yet, and whether one failed.
    struct Group {
        uint32_t pending = 0;
        bool failed = false;
    };
    // A conversion; false when it failed (it has logged why).
    using Task = std::function<bool()>;

    // `port` is the PAK threads' port: a packet with `wakeKey` (and this object as its pointer)
    // is posted for every task queued, so that a thread without a job takes it. At most
    // `queueLimit` tasks wait at once (each holds an asset's bytes). `decoderBudget` bytes of
    // decoder memory may be taken at once.
    ExtractionWork(os::CompletionPort& port, uintptr_t wakeKey, uint32_t queueLimit, uint64_t decoderBudget);
    ExtractionWork(const ExtractionWork&) = delete;
    ExtractionWork& operator=(const ExtractionWork&) = delete;

    // Queues a task of the group; false when the queue is full (the caller runs it itself).
    bool TryQueue(Group& group, Task task);
    // Runs one queued task; false when none was waiting (a packet whose task a waiting job took).
    bool RunOne();
    // Returns once every task of the group has ended, running queued tasks (of any group) while
    // it waits. True when none of the group's failed.
    bool Finish(Group& group);
    // Takes `bytes` of the decoder budget, running queued tasks while there is not enough left.
    // A decoder that is alone may take more than the budget: one always runs.
    void AcquireDecoder(uint64_t bytes);
    void ReleaseDecoder(uint64_t bytes);

private:
    struct Queued {
        Group* group = nullptr;
        Task task;
    };
    // Takes the oldest queued task (the lock held); false when none waits.
    bool TakeLocked(Queued& item);
    void Run(Queued& item);
    // Runs queued tasks (the lock let go meanwhile), or waits for a change, while `waiting()` holds.
    void WorkWhile(std::unique_lock<std::mutex>& hold, const std::function<bool()>& waiting);

    os::CompletionPort& m_port;
    const uintptr_t m_wakeKey;
    const uint32_t m_queueLimit;
    const uint64_t m_decoderBudget;
    std::mutex m_lock;
    // A task queued or ended, or decoder memory given back.
    std::condition_variable m_changed;
    std::deque<Queued> m_queue;
    uint64_t m_decoderBytes = 0;
    uint32_t m_decoders = 0;
};

}  // namespace ZEL
