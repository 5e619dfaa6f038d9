#pragma once
// Volume and descriptor facilities the patch engine needs beyond standard file I/O.
#include <cstdint>

namespace ZEL::os {

// Free bytes available to the caller on the volume holding the path. When the path does not
// exist yet, its nearest existing parent is asked (a relative path ends at "."). Returns
// UINT64_MAX when no existing folder can be asked or the question fails.
uint64_t FreeDiskSpace(const char* path);

// Positions the descriptor at size and makes size the end of the file.
bool TruncateDescriptor(int fd, uint64_t size);

// Waits until the file's data and metadata are on the disk (fsync).
bool SyncFile(int fd);

// The same for the file or folder at path, opened read-only for the purpose; syncing the
// folder after a rename makes the new directory entry durable.
bool SyncPath(const char* path);

}  // namespace ZEL::os
