#pragma once
// Result codes of the archive writer and their messages. 0 is success; the low codes are
// failures of the file or the compressor, the high ones mistakes of the caller or the writer.
#include <cstddef>
#include <cstdint>

namespace ZEL {

enum ZipResult : uint32_t {
    kZipOk = 0,
    kZipDuplicateHandle = 0x100,
    kZipCannotOpen = 0x200,  // a file could not be created or opened, or its status read
    kZipNoMemory = 0x300,
    kZipWriteError = 0x400,  // a short write, or the compressor failed
    kZipNotFound = 0x500,
    kZipMoreData = 0x600,
    kZipCorrupt = 0x700,
    kZipReadError = 0x800,  // a source could not be read to its end
    kZipBadArguments = 0x10000,
    kZipNotMemory = 0x20000,
    kZipMemorySize = 0x30000,
    kZipPreviousError = 0x40000,  // an earlier write to the archive failed
    kZipEnded = 0x50000,          // the archive was closed
    kZipWrongSize = 0x60000,
    kZipPartlyUnzipped = 0x70000,
    kZipWrongMode = 0x80000,  // not a writer made by CreateZip (or one already freed)
    kZipNotInitialised = 0x1000000,
    kZipSeek = 0x2000000,  // the output cannot be written at a position
    kZipNoChange = 0x4000000,
    kZipFlate = 0x5000000,
};

// The message of a code ("Success", "Error writing to file", ...); "unknown zip result code"
// for any other number.
const char* GetZipResultMessage(uint32_t code);

}  // namespace ZEL
