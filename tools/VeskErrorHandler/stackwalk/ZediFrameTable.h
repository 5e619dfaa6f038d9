#pragma once
// The frame table of the game's executable, which the reporter carries as its resource 102. Pure
// code over the resource's bytes.
//
//   0 "ZEDI"   4 version (u32, 1)   8 unpacked size (u32)   12 record count (u32)
//   16 program count (u32)          20 the contents as a gzip stream
//
// The unpacked contents: the FrameRecords (13 bytes each, sorted by start), then one u32 offset
// per program (from the start of the program pool), then the program pool. Magic and version
// are not looked at.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VeskErrorHandler/stackwalk/FrameRecord.h"

namespace ZEL {

class ZediFrameTable {
public:
    enum class LoadResult {
        kLoaded,
        kTooShort,        // fewer than the 20 header bytes
        kBadStream,       // the contents are no gzip stream, or it ends early
        kCountsTooLarge,  // the records and the offset table do not fit into the unpacked size
    };
    static constexpr size_t kHeaderBytes = 20;

    // Unpacks the contents (in memory) and checks the counts against the unpacked size. On
    // any failure the table stays empty: no records, no programs.
    LoadResult Load(const uint8_t* bytes, size_t size);

    bool IsLoaded() const { return m_loaded; }
    uint32_t GetRecordCount() const { return m_recordCount; }
    uint32_t GetProgramCount() const { return m_programCount; }
    FrameRecord GetRecord(uint32_t index) const;

    // The record that covers the offset: from the last record whose start is not above it,
    // backwards while a record that does not cover it is of kind 1.
    bool FindRecord(uint32_t offset, FrameRecord& record) const;
    // The program's bytes up to the end of the pool; false for an index beyond the offset
    // table or an offset outside the pool.
    bool GetProgram(uint32_t index, const uint8_t*& begin, const uint8_t*& end) const;

private:
    std::vector<uint8_t> m_contents;
    uint32_t m_recordCount = 0;
    uint32_t m_programCount = 0;
    size_t m_poolStart = 0;
    bool m_loaded = false;
};

}  // namespace ZEL
