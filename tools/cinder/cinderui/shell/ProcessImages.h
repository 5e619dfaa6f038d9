#pragma once
// Running programs found by their image name: the file name of a process's executable, without
// its folder, exactly as it is spelt ("Vesk" and "vesk" are two names).
#include <QString>

#include <cstdint>

namespace ZEL {

// The file name of the process's executable; empty when the process cannot be inspected.
QString ProcessImageName(uint32_t pid);
// True when a process other than `skipPid` (0: none skipped) runs an executable of that name.
// Looks at most at the first 1024 processes listed; false when the list cannot be read.
bool IsProcessRunning(const QString& imageName, uint32_t skipPid);
bool IsProcessNotRunning(const QString& imageName);

}  // namespace ZEL
