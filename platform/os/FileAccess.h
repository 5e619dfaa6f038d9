#pragma once
// Open files as the archive writer and the report builder expect them of the system (beside
// File.h's opening and sequential reading): reads and writes at a position, what the system
// keeps about a file (size, times, mode) and temporary files kept open. Errors are errno
// values handed back through `error` (when not null).
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/Handle.h"

namespace ZEL::os {

// Reads up to `size` bytes at `offset` (pread, continued until the end of the file); the
// bytes read go to `done`. False on an error, with the bytes read before it in `done`.
bool ReadFileAt(Handle file, uint64_t offset, void* buffer, size_t size, size_t& done, int* error = nullptr);

// Writes every byte at `offset` without moving the descriptor's position (pwrite, continued
// after short writes). False on an error (ENOSPC for a full disk).
bool WriteFileAt(Handle file, uint64_t offset, const void* data, size_t size, int* error = nullptr);

// Copies up to `size` bytes at `fromOffset` of one file to `toOffset` of another inside the
// system (copy_file_range: the bytes do not pass through the caller's memory), continued until
// the end of the source; the bytes copied go to `done`. False on an error, with the bytes copied
// before it in `done`; a file system that cannot copy this way fails with EXDEV, EINVAL or
// EOPNOTSUPP before any byte is copied, and the caller reads and writes instead.
bool CopyFileRange(Handle from, uint64_t fromOffset, Handle to, uint64_t toOffset, size_t size, size_t& done,
                   int* error = nullptr);

// What the system keeps about a file (statx). Times are seconds since 1970 (UTC); the
// creation time is the birth time where the file system keeps one, else the modification time.
struct FileStatus {
    uint64_t size = 0;
    int64_t accessTime = 0;
    int64_t modifyTime = 0;
    int64_t creationTime = 0;
    uint32_t mode = 0;  // permission bits (07777)
    bool isFolder = false;
    bool isRegularFile = false;
};
bool GetFileStatus(Handle file, FileStatus& status, int* error = nullptr);

// Creates a new, empty file "<folder>/<prefix>XXXXXX" (mkstemp: mode 0600, a name nobody else
// can take first) and keeps it open for reading and writing, close-on-exec. The path goes to
// `path`. kNullHandle on failure.
Handle CreateOpenTempFile(const char* folder, const char* prefix, std::string& path, int* error = nullptr);

}  // namespace ZEL::os
