#pragma once
// Reads a minidump container back into a ProcessSnapshot. Pure code over the file's bytes.
//
// Understood: the thread list, module list, memory list, exception, system information, process
// id (misc information) and handle list streams, and user streams (above 0xffff) and unused
// entries, which are kept as they are; other streams are skipped. Every position and count is
// checked against the bytes given: a cut or damaged file is refused with a reason, never read
// outside its bytes. The bytes taken out of the file (memory, names, records, user streams)
// may add up to at most eight times the file's size, so a file whose entries all point at the
// same bytes cannot make the reader allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

namespace ZEL {

class MinidumpReader {
public:
    [[nodiscard]] static bool Read(const uint8_t* data, size_t size, ProcessSnapshot& snapshot, std::string& error);
};

}  // namespace ZEL
