/*
 * Converts float-second time-outs to poll milliseconds, and waits with poll for the first readable
 * handle among up to eight. WaitForAny restarts poll after a signal with the time left before its
 * deadline.
 */
#include "os/Wait.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

#include <poll.h>

namespace ZEL::os {

int TimeoutToMilliseconds(float seconds)
{
    if (std::isinf(seconds) && seconds > 0) {
        return -1;
    }
    if (!(seconds > 0)) {
        return 0;
    }
    // The product is taken in float, like the time-out itself: 0.015f is a little below
    // 0.015, and a double product (14.9999996) would truncate to 14 ms instead of 15.
    const float ms = std::trunc(seconds * 1000.0f);
    // float(INT_MAX) rounds up to 2^31, so the comparison clamps before a cast that would
    // overflow. For example, 1e10 seconds gives INT_MAX.
    return ms >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

int WaitForAny(const Handle* handles, size_t count, float seconds)
{
    constexpr size_t kMaxHandles = 8;
    if (count == 0 || count > kMaxHandles) {
        return kWaitFailed;
    }
    pollfd fds[kMaxHandles];
    for (size_t i = 0; i < count; ++i) {
        if (handles[i] < 0) {
            return kWaitFailed;
        }
        fds[i] = pollfd{handles[i], POLLIN, 0};
    }
    using Clock = std::chrono::steady_clock;
    const int timeout = TimeoutToMilliseconds(seconds);
    // The deadline matters only for a positive time-out: -1 and 0 go back to poll unchanged after
    // a signal.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout < 0 ? 0 : timeout);
    int wait = timeout;
    for (;;) {
        int ready = ::poll(fds, count, wait);
        if (ready > 0) {
            break;
        }
        if (ready == 0) {
            return kWaitTimeout;
        }
        if (errno != EINTR) {
            return kWaitFailed;
        }
        if (timeout > 0) {
            // Rounded up, so 2.3 ms left waits 3 ms rather than waking just before the deadline.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (fds[i].revents & POLLNVAL) {
            return kWaitFailed;
        }
        // revents also carries POLLHUP and POLLERR, so a closed or failed handle counts as
        // signalled.
        if (fds[i].revents != 0) {
            return static_cast<int>(i);
        }
    }
    return kWaitFailed;
}

}  // namespace ZEL::os
