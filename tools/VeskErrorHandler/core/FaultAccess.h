#pragma once
// What a faulting instruction did at the address that faulted: read it, wrote it or tried to run
// code there. The kernel keeps the processor's fault code out of reach of a tracer, so the
// instruction's bytes are decoded: the memory operand that covers the faulting address tells.
// Pure: the caller reads the bytes.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "os/Debugger.h"

namespace ZEL {

// The first parameter of an access fault's exception record, as the dumps of access violations
// hold it.
enum class FaultAccessKind : uint64_t { kRead = 0, kWrite = 1, kExecute = 8 };

// The access of the instruction at `context.rip` (its first `size` bytes in `code`, fewer when
// the rest could not be read) that faulted at `faultAddress` (none: the processor named no
// address). An instruction fetch from the faulting address is kExecute; an operand that writes
// memory covering the address is kWrite; without an operand that covers it, the instruction's
// memory operands decide when all of them write. Code that cannot be decoded, or operands that
// do not tell, count as kRead.
FaultAccessKind ClassifyFaultAccess(const uint8_t* code, size_t size, const os::ThreadContext& context,
                                    std::optional<uint64_t> faultAddress);

}  // namespace ZEL
