#pragma once
// Where a PAK file is in the pipeline that brings it into the local store: download, hash,
// verification, extraction, insertion. A job on a processor thread owns the PAK while its state
// is Hashing, Extracting or Inserting and publishes the next state as its last access.
#include <cstdint>

namespace ZEL {

enum PakJobState : uint32_t {
    kPakIdle = 0,  // not in the pipeline (never queued, or reset)
    kPakQueued = 1,
    kPakDownloading = 2,
    kPakDownloaded = 3,
    kPakHashing = 4,
    kPakHashed = 5,
    kPakExtracting = 6,
    kPakExtracted = 7,
    kPakInserting = 8,
    kPakInserted = 9,
    kPakFinished = 10,
    kPakAborted = 11,
    kPakFailed = 12,
};

}  // namespace ZEL
