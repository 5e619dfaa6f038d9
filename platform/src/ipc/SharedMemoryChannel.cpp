#include "ipc/SharedMemoryChannel.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "os/Event.h"
#include "os/LittleEndian.h"
#include "os/Process.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"
#include "timing/Stopwatch.h"

namespace ZEL {
namespace {

// Rounds a requested ring size up to the allocation granularity; 0 when the result would be
// empty or larger than the channel accepts.
uint32_t RoundRingSize(uint32_t requested)
{
    const uint64_t granularity = os::GetAllocationGranularity();
    const uint64_t rounded = (static_cast<uint64_t>(requested) + granularity - 1) / granularity * granularity;
    return rounded == 0 || rounded > SharedMemoryChannel::kMaxRingSize ? 0 : static_cast<uint32_t>(rounded);
}

bool IsValidRingSize(uint64_t size)
{
    return size != 0 && size <= SharedMemoryChannel::kMaxRingSize && size % os::GetAllocationGranularity() == 0;
}

// Tells the processor that this is a busy-wait loop (frees the core's resources for its
// sibling thread and avoids a memory-order flush when the loop ends).
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

using SteadyClock = std::chrono::steady_clock;

int64_t SteadyTicks()
{
    return static_cast<int64_t>(SteadyClock::now().time_since_epoch().count());
}

// A waiting Receive watches the ring this long before it also yields between looks.
constexpr double kYieldAfterSeconds = 2e-6;

// Watching the ring only pays when the peer can run at the same time.
bool CanSpin()
{
    static const bool canSpin = std::thread::hardware_concurrency() > 1;
    return canSpin;
}

}  // namespace

SharedMemoryChannel::~SharedMemoryChannel()
{
    Close();
}

bool SharedMemoryChannel::CreateChannel(uint32_t sendSize, uint32_t receiveSize)
{
    Close();
    m_sendSize = RoundRingSize(sendSize);
    m_receiveSize = RoundRingSize(receiveSize);
    m_closed = false;
    if (m_sendSize == 0 || m_receiveSize == 0) {
        Close();
        return false;
    }

    m_sendEvent.reset(os::CreateEvent());
    m_receiveEvent.reset(os::CreateEvent());
    m_ownClosedEvent.reset(os::CreateEvent());
    m_peerClosedEvent.reset(os::CreateEvent());
    if (!m_sendEvent || !m_receiveEvent || !m_ownClosedEvent || !m_peerClosedEvent) {
        Close();
        return false;
    }

    m_sendMapping.reset(os::CreateSharedMemory(m_sendSize));
    m_sendView = os::MapSharedMemory(m_sendMapping.get(), m_sendSize);
    m_receiveMapping.reset(os::CreateSharedMemory(m_receiveSize));
    m_receiveView = os::MapSharedMemory(m_receiveMapping.get(), m_receiveSize);
    if (m_sendView == nullptr || m_receiveView == nullptr) {
        Close();
        return false;
    }
    m_sendRing = ChannelRing(m_sendView, m_sendSize);
    m_receiveRing = ChannelRing(m_receiveView, m_receiveSize);

    uint8_t handshake[kHandshakeSize];
    const uint32_t fields[8] = {
        m_sendSize,
        m_receiveSize,
        static_cast<uint32_t>(m_sendEvent.get()),
        static_cast<uint32_t>(m_receiveEvent.get()),
        static_cast<uint32_t>(m_ownClosedEvent.get()),
        static_cast<uint32_t>(m_peerClosedEvent.get()),
        static_cast<uint32_t>(m_sendMapping.get()),
        static_cast<uint32_t>(m_receiveMapping.get()),
    };
    for (int i = 0; i < 8; ++i) {
        os::StoreLittleEndian<uint32_t>(handshake + 4 * i, fields[i]);
    }
    m_sendRing.Write(handshake, kHandshakeSize);
    os::SetEvent(m_sendEvent.get());
    return true;
}

bool SharedMemoryChannel::OpenChannel(uint32_t parentPid, uint32_t mappingHandle)
{
    Close();
    m_sendSize = 0;
    m_receiveSize = 0;
    m_closed = false;

    m_peerProcess.reset(os::OpenProcess(parentPid));
    if (!m_peerProcess) {
        Close();
        return false;
    }
    NotePeerAlive();

    size_t mappedSize = 0;
    m_receiveMapping.reset(os::OpenSharedMemoryOfProcess(parentPid, mappingHandle, mappedSize));
    if (!m_receiveMapping || !IsValidRingSize(mappedSize)) {
        Close();
        return false;
    }
    m_receiveView = os::MapSharedMemory(m_receiveMapping.get(), mappedSize);
    if (m_receiveView == nullptr) {
        Close();
        return false;
    }
    m_receiveSize = static_cast<uint32_t>(mappedSize);
    m_receiveRing = ChannelRing(m_receiveView, m_receiveSize);

    // The parent wrote the handshake before it started us: no waiting.
    uint8_t handshake[kHandshakeSize];
    uint32_t length = 0;
    if (m_receiveRing.Read(handshake, kHandshakeSize, length) != ChannelRing::Status::kOk || length != kHandshakeSize) {
        Close();
        return false;
    }
    uint32_t fields[8];
    for (int i = 0; i < 8; ++i) {
        fields[i] = os::LoadLittleEndian<uint32_t>(handshake + 4 * i);
    }
    // The sizes the parent announces must be those of the mappings we really map.
    if (fields[0] != m_receiveSize) {
        Close();
        return false;
    }

    m_sendMapping.reset(os::OpenSharedMemoryOfProcess(parentPid, fields[7], mappedSize));
    if (!m_sendMapping || !IsValidRingSize(mappedSize) || mappedSize != fields[1]) {
        Close();
        return false;
    }
    m_sendSize = fields[1];
    m_sendView = os::MapSharedMemory(m_sendMapping.get(), m_sendSize);
    m_receiveEvent.reset(os::OpenEventOfProcess(parentPid, fields[2]));
    m_sendEvent.reset(os::OpenEventOfProcess(parentPid, fields[3]));
    m_peerClosedEvent.reset(os::OpenEventOfProcess(parentPid, fields[4]));
    m_ownClosedEvent.reset(os::OpenEventOfProcess(parentPid, fields[5]));
    if (m_sendView == nullptr || !m_receiveEvent || !m_sendEvent || !m_peerClosedEvent || !m_ownClosedEvent) {
        Close();
        return false;
    }
    m_sendRing = ChannelRing(m_sendView, m_sendSize);

    uint8_t answer[4];
    os::StoreLittleEndian<uint32_t>(answer, os::GetCurrentProcessId());
    Send(answer, sizeof(answer));
    return true;
}

bool SharedMemoryChannel::Accept(float seconds)
{
    if (m_peerProcess && !m_closed) {
        return true;
    }
    if (m_closed) {
        return false;
    }
    const os::Handle receiveEvent = m_receiveEvent.get();
    if (os::WaitForAny(&receiveEvent, 1, seconds) != 0) {
        return false;
    }
    os::ResetEvent(m_receiveEvent.get());
    uint8_t answer[4];
    uint32_t length = 0;
    switch (m_receiveRing.Read(answer, sizeof(answer), length)) {
    case ChannelRing::Status::kEmpty: return false;
    case ChannelRing::Status::kOk:
        if (length == sizeof(answer)) {
            m_peerProcess.reset(os::OpenProcess(os::LoadLittleEndian<uint32_t>(answer)));
            NotePeerAlive();
            return m_peerProcess.get() != os::kNullHandle;
        }
        break;
    default: break;
    }
    // Anything but a process id as the first record: this is no peer of ours.
    MarkClosed();
    return false;
}

bool SharedMemoryChannel::IsConnected()
{
    if (!m_peerProcess || m_closed) {
        return Accept(0.0f);
    }
    return !PollPeer(0.0f);
}

bool SharedMemoryChannel::PollPeer(float seconds)
{
    if (!m_closed) {
        const os::Handle handles[2] = {m_peerClosedEvent.get(), m_peerProcess.get()};
        if (os::WaitForAny(handles, 2, seconds) != os::kWaitTimeout) {
            MarkClosed();
        } else {
            NotePeerAlive();
        }
    }
    return m_closed;
}

bool SharedMemoryChannel::IsPeerAliveForSend()
{
    if (!m_peerProcess || m_closed) {
        return IsConnected();
    }
    // A record written just before the peer dies is lost whatever we test first, so a test
    // that is a moment old proves as much as a fresh one; polling on every record would cost
    // a system call per record of a burst.
    static const int64_t checkTicks = static_cast<int64_t>(
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kPeerCheckSeconds)).count());
    if (SteadyTicks() - m_peerCheckTicks.load(std::memory_order_relaxed) >= checkTicks) {
        return !PollPeer(0.0f);
    }
    return true;
}

void SharedMemoryChannel::NotePeerAlive()
{
    m_peerCheckTicks.store(SteadyTicks(), std::memory_order_relaxed);
}

bool SharedMemoryChannel::Send(const void* data, uint32_t length)
{
    if (!IsPeerAliveForSend()) {
        return false;
    }
    bool wasEmpty = true;
    switch (m_sendRing.Write(data, length, &wasEmpty)) {
    case ChannelRing::Status::kOk:
        // A consumer waits only after it found the ring empty, and it tests the offsets after
        // every wake-up; records that follow one it has not taken yet need no wake-up of their
        // own. That saves a system call per record of a burst.
        if (wasEmpty) {
            os::SetEvent(m_sendEvent.get());
        }
        return true;
    case ChannelRing::Status::kCorrupt: MarkClosed(); return false;
    default:
        // No room: a full ring may mean the consumer is gone, and a caller that tries again
        // must learn that, so this test is not put off.
        PollPeer(0.0f);
        return false;
    }
}

uint32_t SharedMemoryChannel::Receive(void* buffer, uint32_t size, float seconds)
{
    return WaitForData(seconds) ? ReadRecord(buffer, size) : 0;
}

bool SharedMemoryChannel::CheckHasData()
{
    switch (m_receiveRing.HasData()) {
    case ChannelRing::Status::kOk: return true;
    case ChannelRing::Status::kCorrupt: MarkClosed(); return false;
    default: return false;
    }
}

bool SharedMemoryChannel::WaitForData(float seconds)
{
    if (m_receiveView == nullptr) {
        return false;
    }
    // Records already in the ring are delivered even when the channel is closed.
    bool data = CheckHasData();
    const Stopwatch stopwatch;
    const bool forever = std::isinf(seconds) && seconds > 0;
    if (!data && !m_closed && seconds > 0) {
        data = SpinForData(forever || seconds > kSpinSeconds ? kSpinSeconds : static_cast<double>(seconds));
    }
    double elapsed = stopwatch.GetElapsedSeconds();
    while (!m_closed && !data && static_cast<double>(seconds) > elapsed) {
        const os::Handle handles[3] = {m_receiveEvent.get(), m_peerClosedEvent.get(), m_peerProcess.get()};
        const float left = forever ? seconds : static_cast<float>(seconds - elapsed);
        const int outcome = os::WaitForAny(handles, 3, left);
        if (outcome == 0) {
            os::ResetEvent(m_receiveEvent.get());
            data = CheckHasData();
        } else if (outcome != os::kWaitTimeout) {
            MarkClosed();
        }
        elapsed = stopwatch.GetElapsedSeconds();
    }
    return data;
}

bool SharedMemoryChannel::SpinForData(double seconds)
{
    if (!CanSpin()) {
        return false;
    }
    // The producer sets the event only when it found the ring empty after publishing; bytes
    // left in the event by records taken here are drained by the next real wait, which then
    // tests the offsets again, so no wake-up is lost and none is needed here.
    const Stopwatch stopwatch;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            CpuRelax();
            if (CheckHasData()) {
                return true;
            }
            if (m_closed) {
                return false;  // the ring was damaged
            }
        }
        const double elapsed = stopwatch.GetElapsedSeconds();
        if (elapsed >= seconds) {
            return false;
        }
        // Past the first moments, offer the processor between looks: on a busy machine the
        // peer may be waiting for this very processor to produce the record.
        if (elapsed >= kYieldAfterSeconds) {
            std::this_thread::yield();
        }
    }
}

uint32_t SharedMemoryChannel::ReadRecord(void* buffer, uint32_t size)
{
    uint32_t length = 0;
    switch (m_receiveRing.Read(buffer, size, length)) {
    case ChannelRing::Status::kOk: return length;
    case ChannelRing::Status::kEmpty: return 0;
    default: MarkClosed(); return 0;
    }
}

uint32_t SharedMemoryChannel::GetFreeSpace() const
{
    uint32_t free = 0;
    m_sendRing.GetFreeSpace(free);
    return free;
}

uint32_t SharedMemoryChannel::GetMaxReceiveSize() const
{
    return m_receiveSize == 0 ? 0 : m_receiveSize - 12;
}

void SharedMemoryChannel::MarkClosed()
{
    if (m_ownClosedEvent) {
        os::SetEvent(m_ownClosedEvent.get());
    }
    m_closed = true;
}

void SharedMemoryChannel::Close()
{
    MarkClosed();
    m_peerProcess.reset();
    m_receiveRing = ChannelRing();
    os::UnmapSharedMemory(m_receiveView, m_receiveSize);
    m_receiveView = nullptr;
    m_receiveMapping.reset();
    m_sendRing = ChannelRing();
    os::UnmapSharedMemory(m_sendView, m_sendSize);
    m_sendView = nullptr;
    m_sendMapping.reset();
    m_peerClosedEvent.reset();
    m_ownClosedEvent.reset();
    m_receiveEvent.reset();
    m_sendEvent.reset();
    m_sendSize = 0;
    m_receiveSize = 0;
}

}  // namespace ZEL
