#pragma once
// Waiting for a child process that a test started.
#include <cstdint>

namespace ZEL::test {

// The child's exit code (128 + the signal for one ended by a signal), or -1 when it did not
// end within the time; it is then killed and reaped.
int WaitForExit(uint32_t pid, double seconds);

}  // namespace ZEL::test
