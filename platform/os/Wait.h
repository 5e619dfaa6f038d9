#pragma once
// Waiting on several handles (events and process handles) with a time-out in seconds.
#include <cstddef>

#include "os/Handle.h"

namespace ZEL::os {

inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitFailed = -2;

// Converts a time-out in float seconds to poll(2) milliseconds: +infinity waits without
// limit (-1); any other value is seconds x 1000 truncated towards zero, negative values and
// NaN give 0 (test without waiting), values past the poll range are clamped to it.
int TimeoutToMilliseconds(float seconds);

// Waits until at least one handle is signalled (readable) or the time-out passes. Returns
// the lowest index among the signalled handles, kWaitTimeout, or kWaitFailed (a null or bad
// handle, or poll failing). A signal that interrupts the wait does not end it: the wait goes
// on for the rest of the time-out. Events are not reset here; the caller that acts on an
// event resets it.
int WaitForAny(const Handle* handles, size_t count, float seconds);

}  // namespace ZEL::os
