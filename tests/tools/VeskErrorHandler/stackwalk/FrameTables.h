/*
 * Builds frame tables for the tests. FrameTableContents packs the encoded records, one offset per
 * program and then the program pool into the unpacked contents. FrameTableBytes passes those
 * contents, with the record and program counts, to MakeFrameTable, and LoadTable feeds the
 * resulting bytes to a ZediFrameTable. Record fills a FrameRecord field by field and leaves the
 * optional fields zero.
 */
#pragma once
// Frame tables the tests lay out: records and programs in, the resource's bytes and a loaded
// table out.
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/stackwalk/FrameRecord.h"
#include "VeskErrorHandler/stackwalk/ZediFrameTable.h"
#include "support/FrameTableWriter.h"

namespace ZEL::test {

using Program = std::vector<uint8_t>;

// The unpacked contents: records, one offset per program, the programs back to back.
inline std::string FrameTableContents(const std::vector<FrameRecord>& records, const std::vector<Program>& programs)
{
    std::string contents;
    for (const FrameRecord& record : records) {
        uint8_t bytes[FrameRecord::kBytes];
        record.Encode(bytes);
        contents.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    }
    // Each offset is a little-endian 32-bit running total of the sizes of the programs before it.
    // Programs of 10 and 3 bytes get offsets 0 and 10 into a 13-byte pool, and the pool comes only
    // after all the offsets.
    uint32_t offset = 0;
    for (const Program& program : programs) {
        for (int i = 0; i < 4; ++i) {
            contents += static_cast<char>(offset >> (8 * i));
        }
        offset += static_cast<uint32_t>(program.size());
    }
    for (const Program& program : programs) {
        contents.append(program.begin(), program.end());
    }
    return contents;
}

inline std::string FrameTableBytes(const std::vector<FrameRecord>& records, const std::vector<Program>& programs)
{
    // The counts go to the header separately from the contents, so a test can make them disagree
    // with what the contents hold.
    return MakeFrameTable(FrameTableContents(records, programs), static_cast<uint32_t>(records.size()),
                          static_cast<uint32_t>(programs.size()));
}

inline ZediFrameTable::LoadResult LoadTable(ZediFrameTable& table, const std::string& bytes)
{
    return table.Load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Defaults let a row name only the start, length and kind it checks.
inline FrameRecord Record(uint32_t start, uint16_t length, uint8_t kind, uint16_t program = 0, uint8_t prolog = 0,
                          uint16_t locals = 0, uint8_t parameters = 0, uint8_t saved = 0)
{
    FrameRecord record;
    record.start = start;
    record.length = length;
    record.kind = kind;
    record.programIndex = program;
    record.prologLength = prolog;
    record.locals = locals;
    record.parameters = parameters;
    record.savedRegisters = saved;
    return record;
}

}  // namespace ZEL::test
