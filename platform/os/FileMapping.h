#pragma once
// Read-only views of whole files (a file mapping and its view in one step).
#include <cstddef>
#include <cstdint>

#include "os/Handle.h"

namespace ZEL::os {

// Maps the first `size` bytes of a file opened for reading, read-only and private to the
// process. An empty size fails with EINVAL, as a file of no bytes cannot be mapped. The view
// holds what the file holds while it is mapped; the file must not be cut short meanwhile (an
// access past its end would fault). nullptr on failure.
const void* MapFileReadOnly(Handle file, size_t size, int* error = nullptr);

// Unmaps a view of MapFileReadOnly; null views are ignored.
void UnmapFile(const void* view, size_t size);

}  // namespace ZEL::os
