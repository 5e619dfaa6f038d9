#pragma once
// The program's guard against its own faults (the structured-exception guard of the
// components): SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT call a handler of the program, on a
// stack of its own, and the process then ends with the signal number as its exit code.
#include <cstdint>

namespace ZEL::os {

// `handler` gets the signal and the faulting address (0 when the signal carries none). It may
// take at most `seconds` (it may wait for a lock the fault left taken): then SIGALRM ends the
// process. The guard is installed once per process; false when the system refused it.
using FaultHandler = void (*)(int signal, uint64_t address);
bool InstallFaultGuard(FaultHandler handler, unsigned seconds);

}  // namespace ZEL::os
