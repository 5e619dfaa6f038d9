#pragma once
// Auto-reset events that another process of the same user can open by handle value.
//
// An event is a pipe reopened read/write and non-blocking through /proc/self/fd/<n>: one
// descriptor that is both ends, so it never sees end-of-file and another process can open
// the same pipe through /proc/<pid>/fd/<n> (an eventfd cannot be reopened that way).
// Set = write one byte (a full pipe is already set); a wait is poll(2) for readability
// (WaitForAny); the waiter that wakes resets it by draining the bytes.
#include <cstdint>

#include "os/Handle.h"

namespace ZEL::os {

// Creates a close-on-exec event, not signalled. kNullHandle on failure.
Handle CreateEvent();

// Opens descriptor `value` of process `pid` as an event; fails unless it is a pipe.
Handle OpenEventOfProcess(uint32_t pid, uint32_t value);

// Signals the event; true when it is signalled afterwards.
bool SetEvent(Handle event);

// Clears the event (drains every byte written so far).
void ResetEvent(Handle event);

}  // namespace ZEL::os
