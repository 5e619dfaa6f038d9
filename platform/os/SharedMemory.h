#pragma once
// Shared memory: unnamed mappings that another process of the same user can open by handle
// value, and named sections that another process opens by name.
#include <cstddef>
#include <cstdint>

#include "os/Handle.h"

namespace ZEL::os {

// The granularity to which shared mapping sizes are rounded up: 65536 bytes, independent of
// the page size, because ring sizes that travel in messages are multiples of it.
uint32_t GetAllocationGranularity();

// Creates an unnamed, zero-filled, close-on-exec mapping of `size` bytes (a memfd). Its size
// is sealed: nobody, including a peer that opened it, can shrink or grow it, so a view of
// `size` bytes never faults. kNullHandle on failure.
Handle CreateSharedMemory(size_t size);

// Opens descriptor `value` of process `pid` as a mapping made by CreateSharedMemory. Fails
// (kNullHandle) unless the object is a memfd whose size is sealed against shrinking; its
// size goes to `size`.
Handle OpenSharedMemoryOfProcess(uint32_t pid, uint32_t value, size_t& size);

// Maps the whole mapping read/write and shared; nullptr on failure.
void* MapSharedMemory(Handle mapping, size_t size);

// Unmaps a view made by MapSharedMemory or MapNamedSharedMemory; null views are ignored.
void UnmapSharedMemory(void* view, size_t size);

// Makes a view read-only (readOnly true) or read/write again; true on success.
bool ProtectSharedMemory(void* view, size_t size, bool readOnly);

// Named sections (POSIX shared memory; the name is given without the leading slash).
// Creates a new section of `size` zero bytes, readable and writable by the owner only.
// A section of the same name is removed first: the name carries the creator's process id,
// so an existing one was left behind by an ended process that had the same id.
Handle CreateNamedSharedMemory(const char* name, size_t size);

// Opens an existing section read-only or read/write; its size goes to `size`.
Handle OpenNamedSharedMemory(const char* name, bool readOnly, size_t& size);

// Maps a named section read-only or read/write; nullptr on failure.
void* MapNamedSharedMemory(Handle section, size_t size, bool readOnly);

// Copies up to `size` bytes from the start of a named section into `buffer` without mapping it
// (a section cut short by its owner meanwhile gives fewer bytes instead of a fault); the count
// goes to `copied`. False when reading failed.
bool ReadNamedSharedMemory(Handle section, void* buffer, size_t size, size_t& copied);

// Removes the name; views and handles stay valid. True when the name was removed.
bool RemoveNamedSharedMemory(const char* name);

// Removes the sections "<prefix><process id in decimal>" of this user whose process has ended:
// names a creator that was killed could not remove. A section of a running process (or of a
// process that took the ended one's id) is kept, and so is every other user's. The number
// removed.
int RemoveNamedSharedMemoryOfEndedProcesses(const char* prefix);

}  // namespace ZEL::os
