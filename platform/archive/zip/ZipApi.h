#pragma once
// The archive writer's handle interface: create an archive (a new file, an open descriptor, or
// any ZipOutput), add files by name, from an open descriptor or as folders, close it. Every
// call records its result as the calling thread's most recent result (GetLastZipResult).
// A handle is valid from CreateZip until CloseZip; any other value is refused.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/zip/ZipOutput.h"
#include "archive/zip/ZipResult.h"
#include "os/Handle.h"

namespace ZEL {

struct ZipArchive;
using HZIP = ZipArchive*;

// Creates (or empties) the file and writes the archive into it. A password would ask for
// encrypted entries, which this writer does not make: a non-empty one is refused
// (kZipBadArguments). Null on failure (kZipCannotOpen when the file cannot be created).
HZIP CreateZip(const char16_t* fileName, const char* password);
// Writes the archive into an open, writable file from the descriptor's current position; the
// descriptor stays the caller's (close it after CloseZip). kZipSeek for a descriptor that
// cannot be written at a position (a pipe).
HZIP CreateZip(os::Handle file, const char* password);
// Writes the archive onto the given output (memory, in tests and fuzzers).
HZIP CreateZip(std::unique_ptr<ZipOutput> output, const char* password);

// Adds the whole file `sourceFile` (opened and closed here) under `entryName`.
uint32_t ZipAdd(HZIP zip, const char16_t* entryName, const char16_t* sourceFile);
// Adds the data of an open file, read from its first byte to its end; size, times and
// attributes come from the file itself, so `size` is not needed. The descriptor stays the
// caller's.
uint32_t ZipAddHandle(HZIP zip, const char16_t* entryName, os::Handle source, uint32_t size);
// Adds a folder entry stamped with the current time.
uint32_t ZipAddFolder(HZIP zip, const char16_t* entryName);
// Writes the central directory and frees the handle (in every case).
uint32_t CloseZip(HZIP zip);

// The calling thread's most recent result.
uint32_t GetLastZipResult();
// Copies the message of `code` (1: the most recent result) into `buffer`, at most size - 1
// characters and a terminating zero; returns the message's full length. With no buffer only
// the length.
size_t FormatZipMessage(uint32_t code, char* buffer, size_t size);

}  // namespace ZEL
