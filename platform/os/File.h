#pragma once
// Files opened for reading the way the streaming code expects of the system: shared with every
// other reader, writer and deleter (always so here), positions of 64 bits, errors as errno
// values handed back through `error` (when not null).
#include <cstddef>
#include <cstdint>

#include "os/Handle.h"

namespace ZEL::os {

// Opens an existing file for reading, close-on-exec. `sequential` tells the system that the file
// is read from start to end (read-ahead). kNullHandle on failure.
Handle OpenFileForReading(const char* path, bool sequential, int* error = nullptr);

// Reads up to count bytes at the current position; fewer only at the end of the file. An
// interrupted read is continued. False on failure, with the bytes read before it in `done`.
bool ReadFile(Handle file, void* buffer, size_t count, size_t& done, int* error = nullptr);

// Moves the position by distance from where it is (it may lie past the end of the file, where
// reads find nothing) and gives the new position.
bool MoveFilePosition(Handle file, int64_t distance, uint64_t& position, int* error = nullptr);

// The size of the open file.
bool GetFileSize(Handle file, uint64_t& size, int* error = nullptr);

// Removes the file's name (views and handles that are open stay valid).
bool DeleteFile(const char* path, int* error = nullptr);

}  // namespace ZEL::os
