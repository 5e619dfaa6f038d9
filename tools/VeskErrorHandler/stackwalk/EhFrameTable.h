#pragma once
// The unwind table of an x86-64 module as it lies loaded in a process: the index .eh_frame_hdr
// (which the PT_GNU_EH_FRAME program header points to) and the CIE and FDE records of .eh_frame
// it leads to. Pure code: the bytes come through a ReadGameMemory, only from the module's range.
//
// The index: version 1, the encodings of the .eh_frame pointer, of the FDE count and of the
// search table, the pointer, the count, then the table of (initial location, FDE address) pairs
// sorted by location, in an encoding of fixed size (relative to the index's start when data-
// relative). A record: a 32-bit length (0xffffffff: a 64-bit length follows; 0 ends .eh_frame),
// then a 32-bit CIE id (0 for a CIE; in an FDE the distance back from this field to its CIE).
// A CIE: version 1 or 3, its augmentation ("z" with "R", "P", "L" and "S", or ""), the code and
// data alignment factors, the return address register (16), its augmentation data, its initial
// instructions. An FDE: its first address and its length in the CIE's pointer encoding, its
// augmentation data (after "z"), its instructions (CallFrameInstructions).
//
// Whatever the bytes say, the table reads nothing outside the range it was given, reads records
// of at most kMaxRecordBytes, and every lookup ends. A damaged index or record gives no rule,
// and so does an index without a search table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VeskErrorHandler/stackwalk/ExtraRangeList.h"
#include "VeskErrorHandler/stackwalk/UnwindRule.h"

namespace ZEL {

class EhFrameTable {
public:
    static constexpr size_t kMaxRecordBytes = 64 * 1024;

    // Reads the index at `indexAddress`; the table reads only from [start, start + size). False
    // when the index cannot be used: then no address has a rule.
    bool Load(ReadGameMemory read, uint64_t start, uint64_t size, uint64_t indexAddress);

    // The rule of the row that holds the address in the FDE whose function holds it.
    bool FindRule(uint64_t address, UnwindRule& rule) const;

private:
    struct Cie {
        uint64_t codeAlignment = 0;
        int64_t dataAlignment = 0;
        uint8_t pointerEncoding = 0;  // of the FDEs' addresses
        bool hasAugmentationData = false;
        bool signalFrame = false;
    };

    bool InRange(uint64_t address, uint64_t size) const;
    // Copies bytes that lie wholly inside the range.
    bool Read(uint64_t address, void* out, size_t size) const;
    // The record at the address: its bytes after the length, and where they lie.
    bool ReadRecord(uint64_t address, std::vector<uint8_t>& bytes, uint64_t& contentAddress) const;
    // The address of the FDE of the last index entry whose location is not above the address.
    bool FindEntry(uint64_t address, uint64_t& fde) const;
    // The CIE at the address; its initial instructions are the end of `bytes` from `instructions`
    // on, which lay at `instructionsAddress`.
    bool ReadCie(uint64_t address, Cie& cie, std::vector<uint8_t>& bytes, size_t& instructions,
                 uint64_t& instructionsAddress) const;

    ReadGameMemory m_read;
    uint64_t m_start = 0;
    uint64_t m_size = 0;
    uint64_t m_index = 0;
    uint64_t m_table = 0;  // the first entry of the search table
    uint64_t m_count = 0;
    uint8_t m_tableEncoding = 0;
    size_t m_entryBytes = 0;
    bool m_loaded = false;
};

}  // namespace ZEL
