#pragma once
// Writes a ProcessSnapshot as a minidump container. Pure code: the caller writes the bytes.
//
// Layout: header, stream directory, then the streams in a fixed order (thread list with the
// threads' contexts, module list with the names, memory list, exception with its context,
// system information, process id, handle list with its names, the user streams) and last the
// memory contents, each part aligned to 8 bytes. An empty stream keeps its directory entry
// with size 0 and position 0. The same snapshot always gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

namespace ZEL {

class MinidumpWriter {
public:
    // False, with the reason, when the snapshot cannot be written: memory ranges that are
    // empty, overlap or are not ascending, a thread stack that no memory range holds, more than
    // 15 exception parameters, or a container beyond 4 GiB.
    [[nodiscard]] static bool Write(const ProcessSnapshot& snapshot, std::vector<uint8_t>& out, std::string& error);
};

}  // namespace ZEL
