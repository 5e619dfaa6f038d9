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

}  // namespace ZEL::os
