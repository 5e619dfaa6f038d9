#pragma once
// Files that one writer and any number of readers use at the same time, in place, at explicit
// offsets (the local asset store: the worker writes while the game reads; data goes through
// FileAccess.h's ReadFileAt and WriteFileAt). The writer's sharing
// rule is "others may read and delete, but not write": a writer holds an open-file-description
// lock (fcntl F_OFD_SETLK, write lock over the whole file) for as long as its handle is open, so a
// second writer, in this process or another, is refused with kSharingViolation. Readers take no
// lock and are never refused. Errors are errno values handed back through `error` (when not null).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/Handle.h"

namespace ZEL::os {

// The error of an open that another writer's lock refuses (Windows' sharing violation).
inline constexpr int kSharingViolation = EWOULDBLOCK;

// Opens an existing file, close-on-exec. A writer opens it for reading and writing and takes the
// writer lock; a reader opens it for reading only. A folder is refused with EISDIR. kNullHandle
// on failure.
Handle OpenSharedFile(const char* path, bool writer, int* error = nullptr);

// Creates the file as its writer, or replaces an existing one that no other writer holds: opened
// for reading and writing, the writer lock taken, then emptied (mode 0666 less the umask).
// kNullHandle on failure; a file held by another writer is left as it is (kSharingViolation).
Handle CreateSharedFile(const char* path, int* error = nullptr);

// Maps the first `size` bytes of an open file, shared with every other process that maps or reads
// the file: writable views write through to the file. The file must hold at least `size` bytes
// while it is mapped (an access past its end would fault). nullptr on failure.
void* MapFileShared(Handle file, size_t size, bool writable, int* error = nullptr);
// Unmaps a view of MapFileShared; null views are ignored.
void UnmapFileShared(void* view, size_t size);

// Makes size the end of the file (growing it with zero bytes, or cutting it).
bool SetFileSize(Handle file, uint64_t size, int* error = nullptr);

// One entry of a folder listing (FindFirstFile/FindNextFile).
struct FolderEntry {
    std::string name;
    bool isFolder = false;
    bool isFile = false;  // a regular file (a link counts as what it points to)
};
// The entries of a folder other than "." and "..", sorted by name (the order of the file system
// the programs came from, and the same on every run). A missing folder fails with ENOENT; an empty
// one gives an empty list.
bool ListFolder(const char* path, std::vector<FolderEntry>& entries, int* error = nullptr);

}  // namespace ZEL::os
