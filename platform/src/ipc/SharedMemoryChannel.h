#pragma once
// A two-way message channel between two processes of the same user on one machine.
//
// Each direction is a ChannelRing in a shared mapping; four auto-reset events and the peer's
// process handle signal new data and the end of the conversation. The parent calls
// CreateChannel and puts its process id and GetMappingHandle() on the child's command line;
// the child calls OpenChannel, which opens every other handle out of the parent through the
// handshake record and answers with its own process id; the parent completes the connection
// with Accept. Time-outs are float seconds: +infinity waits without limit, 0 only tests.
//
// The channel has no lock: one thread sends and one thread receives at a time.
#include <atomic>
#include <cstdint>

#include "ipc/ChannelRing.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class SharedMemoryChannel {
public:
    // Bytes of the handshake, the first record in the parent's send ring: eight u32, the
    // parent's send and receive ring sizes and its send event, receive event, own-closed
    // event, peer-closed event, send mapping and receive mapping handles.
    static constexpr uint32_t kHandshakeSize = 32;
    // Largest ring accepted, from either side.
    static constexpr uint32_t kMaxRingSize = 1u << 30;
    // Longest time a Send relies on the peer's last liveness test instead of testing again.
    static constexpr double kPeerCheckSeconds = 0.001;
    // Longest time a waiting Receive watches the ring before it sleeps on the event.
    static constexpr double kSpinSeconds = 50e-6;

    SharedMemoryChannel() = default;
    SharedMemoryChannel(const SharedMemoryChannel&) = delete;
    SharedMemoryChannel& operator=(const SharedMemoryChannel&) = delete;
    ~SharedMemoryChannel();

    // Parent side: makes both rings (sizes rounded up to the allocation granularity), the
    // events, and writes the handshake. False (everything released) on failure.
    bool CreateChannel(uint32_t sendSize, uint32_t receiveSize);
    // Child side: opens the parent's channel from its process id and its send mapping handle
    // value; connected afterwards. False (everything released) on failure.
    bool OpenChannel(uint32_t parentPid, uint32_t mappingHandle);
    // Parent side: true once the child's process-id answer has been read and the child opened.
    bool Accept(float seconds);

    bool IsConnected();
    // True when the channel is (now) closed: the peer closed it or its process ended.
    bool PollPeer(float seconds);

    // Writes one record; false when not connected or when the record does not fit the free
    // space of the send ring (it is then not sent; nothing waits for room). The peer's liveness
    // is tested when the last test is older than kPeerCheckSeconds and whenever the record does
    // not fit, so a burst of records costs no system call per record for it.
    bool Send(const void* data, uint32_t length);
    // Length of the record received into buffer, 0 for none (time-out, closed channel, or an
    // empty record). A record longer than the buffer, or a ring the peer corrupted, closes the
    // channel; such a record stays unread.
    // A receive that has to wait first watches the ring for up to kSpinSeconds (never longer
    // than asked) before it sleeps on the event, so a peer that answers quickly costs no sleep
    // and wake-up.
    uint32_t Receive(void* buffer, uint32_t size, float seconds);

    uint32_t GetFreeSpace() const;
    // A receive buffer size that always suffices: receive ring size - 12 (0 without a ring).
    uint32_t GetMaxReceiveSize() const;
    // The send mapping's handle: the value the parent passes to the child.
    os::Handle GetMappingHandle() const { return m_sendMapping.get(); }
    // The event the peer sets when it writes a record into an empty ring (kNullHandle without a
    // channel), for an owner that sleeps on this channel and other handles at once. Such an
    // owner resets the event (os::ResetEvent), then receives with time-out 0 until no record is
    // left, and only then waits on it: a record written after that last look sets it again, so
    // none is missed. A parent resets it only once Accept succeeded, because Accept reads the
    // child's answer only after the event.
    os::Handle GetReceiveEvent() const { return m_receiveEvent.get(); }

    // Signals the peer that this side is done and marks the channel closed.
    void MarkClosed();
    // MarkClosed, then releases every handle and mapping.
    void Close();

private:
    bool WaitForData(float seconds);
    bool SpinForData(double seconds);
    uint32_t ReadRecord(void* buffer, uint32_t size);
    bool CheckHasData();
    // False when the channel is closed; tests the peer first when the last test is stale.
    bool IsPeerAliveForSend();
    void NotePeerAlive();

    uint32_t m_sendSize = 0;
    uint32_t m_receiveSize = 0;
    os::OwnedHandle m_sendEvent;
    os::OwnedHandle m_receiveEvent;
    os::OwnedHandle m_ownClosedEvent;
    os::OwnedHandle m_peerClosedEvent;
    os::OwnedHandle m_sendMapping;
    void* m_sendView = nullptr;
    os::OwnedHandle m_receiveMapping;
    void* m_receiveView = nullptr;
    os::OwnedHandle m_peerProcess;
    // Written and read by the sending and the receiving thread (a failed wait on either side
    // marks the channel closed), so atomic.
    std::atomic<bool> m_closed{false};
    // When the peer was last found alive (PollPeer, Accept, OpenChannel), in steady-clock
    // ticks; atomic because the sending and the receiving thread may both test the peer.
    std::atomic<int64_t> m_peerCheckTicks{0};

    ChannelRing m_sendRing;
    ChannelRing m_receiveRing;
};

}  // namespace ZEL
