#pragma once
// Both directions of a channel at once: sends `count` pattern records of side `ownSide` and
// receives and checks `count` records of side `peerSide`, never blocking on a full ring.
#include <chrono>
#include <cstdint>
#include <vector>

#include "ChannelPattern.h"
#include "ipc/SharedMemoryChannel.h"

namespace ZEL::test {

enum class ExchangeResult { kOk, kBadRecord, kClosed, kStalled };

inline ExchangeResult ExchangePattern(SharedMemoryChannel& channel, uint32_t count, uint32_t ownSide, uint32_t peerSide)
{
    std::vector<uint8_t> record;
    std::vector<uint8_t> buffer(channel.GetMaxReceiveSize());
    uint32_t sent = 0;
    uint32_t received = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    auto take = [&](uint32_t length) { return CheckPattern(buffer.data(), length, received++, peerSide); };
    FillPattern(record, 0, ownSide);
    while (sent < count || received < count) {
        bool progress = false;
        while (sent < count && channel.Send(record.data(), static_cast<uint32_t>(record.size()))) {
            if (++sent < count) {
                FillPattern(record, sent, ownSide);
            }
            progress = true;
        }
        uint32_t length;
        while (received < count &&
               (length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 0.0f)) != 0) {
            if (!take(length)) {
                return ExchangeResult::kBadRecord;
            }
            progress = true;
        }
        if (progress) {
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (!channel.IsConnected()) {
            return ExchangeResult::kClosed;
        }
        if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(60)) {
            return ExchangeResult::kStalled;
        }
        if (received < count) {
            // Nothing moved: wait for the peer, which drains our records or sends its own.
            length = channel.Receive(buffer.data(), static_cast<uint32_t>(buffer.size()), 0.05f);
            if (length != 0 && !take(length)) {
                return ExchangeResult::kBadRecord;
            }
            if (length == 0 && !channel.IsConnected()) {
                return ExchangeResult::kClosed;
            }
        } else {
            // Everything received; our last records wait for room.
            if (channel.PollPeer(0.001f)) {
                return ExchangeResult::kClosed;
            }
        }
    }
    return ExchangeResult::kOk;
}

}  // namespace ZEL::test
