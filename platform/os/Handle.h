#pragma once
// Handles of the platform layer. A handle is a file descriptor owned by whoever opened it;
// a handle value that travels between processes (in a message or on a command line) is the
// decimal descriptor number in the sending process.
#include <cstdint>

namespace ZEL::os {

using Handle = int;
inline constexpr Handle kNullHandle = -1;

// Closes the handle when it is open and sets it to kNullHandle.
void CloseHandle(Handle& handle);

// Opens another process's handle as a handle of our own: the object behind descriptor
// `value` of process `pid`, reopened through /proc/<pid>/fd/<value> read/write, non-blocking
// and close-on-exec. Works for memfd mappings and pipes of a process of the same user (it
// needs only ptrace read access to the process). Returns kNullHandle on failure.
Handle DuplicateHandleFromProcess(uint32_t pid, uint32_t value);

}  // namespace ZEL::os
