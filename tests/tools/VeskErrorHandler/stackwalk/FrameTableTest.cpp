// The frame table: its records' bytes, loading the resource (header, gzip contents, counts) and
// the lookups of records and programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameTables.h"

namespace ZEL {
namespace {

using test::FrameTableBytes;
using test::FrameTableContents;
using test::LoadTable;
using test::Program;
using test::Record;
using Result = ZediFrameTable::LoadResult;

TEST(FrameRecord, ThirteenPackedBytes)
{
    FrameRecord record = Record(0x01020304, 0x0506, FrameRecord::kNoFramePointer, 0x1234, 9, 0x0708, 10, 11);
    uint8_t bytes[FrameRecord::kBytes];
    record.Encode(bytes);
    const uint8_t expected[] = {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0a, 0x0b, 0x34, 0x92};
    EXPECT_EQ(0, std::memcmp(expected, bytes, sizeof(expected)));
    const FrameRecord back = FrameRecord::Decode(expected);
    EXPECT_EQ(0x01020304u, back.start);
    EXPECT_EQ(0x0506u, back.length);
    EXPECT_EQ(0x0708u, back.locals);
    EXPECT_EQ(9u, back.prologLength);
    EXPECT_EQ(10u, back.parameters);
    EXPECT_EQ(11u, back.savedRegisters);
    EXPECT_EQ(0x1234u, back.programIndex);
    EXPECT_EQ(FrameRecord::kNoFramePointer, back.kind);
}

// Records A (kind 0) covering 0x1000-0x11ff, B (kind 1) 0x1100-0x110f, C 0x1180-0x1187 of the
// kind each row gives, D (kind 0) 0x3000-0x30ff.
TEST(FrameTable, LookupGoesBackOnlyPastRecordsOfKindOne)
{
    const struct {
        uint8_t kindOfC;
        uint32_t offset;
        int found;  // start of the record found, -1 for none
    } rows[] = {
        {FrameRecord::kProgramContinued, 0x11c0, 0x1000},  // C and B are later blocks: back to A
        {FrameRecord::kProgramStart, 0x11c0, -1},          // C ends the lookup
        {FrameRecord::kProgramStart, 0x1184, 0x1180},      // C covers it
        {FrameRecord::kProgramContinued, 0x1105, 0x1100},  // B covers it
        {FrameRecord::kProgramContinued, 0x1000, 0x1000},
        {FrameRecord::kProgramContinued, 0x0fff, -1},  // before the first record
        {FrameRecord::kProgramContinued, 0x2000, -1},  // D is not reached, and A does not cover it
        {FrameRecord::kProgramContinued, 0x30ff, 0x3000},
        {FrameRecord::kProgramContinued, 0x3100, -1},
    };
    for (const auto& row : rows) {
        const std::vector<FrameRecord> records = {
            Record(0x1000, 0x200, FrameRecord::kProgramStart), Record(0x1100, 0x10, FrameRecord::kProgramContinued),
            Record(0x1180, 0x8, row.kindOfC), Record(0x3000, 0x100, FrameRecord::kProgramStart)};
        ZediFrameTable table;
        ASSERT_EQ(Result::kLoaded, LoadTable(table, FrameTableBytes(records, {})));
        FrameRecord found;
        const bool ok = table.FindRecord(row.offset, found);
        EXPECT_EQ(row.found >= 0, ok) << std::hex << row.offset;
        if (ok) {
            EXPECT_EQ(static_cast<uint32_t>(row.found), found.start) << std::hex << row.offset;
        }
    }
}

TEST(FrameTable, ProgramsRunToTheEndOfThePoolAndOutsideIndexesFail)
{
    const std::vector<Program> programs = {{15, 15, 13, 4, 0, 0, 0, 1, 7, 0}, {14, 7, 0}};
    ZediFrameTable table;
    ASSERT_EQ(Result::kLoaded, LoadTable(table, FrameTableBytes({Record(0, 1, 0)}, programs)));
    EXPECT_EQ(1u, table.GetRecordCount());
    EXPECT_EQ(2u, table.GetProgramCount());
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    ASSERT_TRUE(table.GetProgram(1, begin, end));
    EXPECT_EQ(3, end - begin);
    EXPECT_EQ(14, begin[0]);
    ASSERT_TRUE(table.GetProgram(0, begin, end));
    EXPECT_EQ(13, end - begin);
    EXPECT_FALSE(table.GetProgram(2, begin, end));

    // An offset that points past the pool.
    std::string contents = FrameTableContents({Record(0, 1, 0)}, programs);
    contents[FrameRecord::kBytes + 4] = 13;  // the second offset: 13, the pool's size
    ASSERT_EQ(Result::kLoaded, LoadTable(table, test::MakeFrameTable(contents, 1, 2)));
    EXPECT_TRUE(table.GetProgram(0, begin, end));
    EXPECT_FALSE(table.GetProgram(1, begin, end));
}

TEST(FrameTable, LoadChecksSizeStreamAndCountsButNotMagicOrVersion)
{
    const std::string contents = FrameTableContents({Record(0x10, 4, 0), Record(0x20, 4, 2)}, {{14, 7, 0}});
    const std::string good = test::MakeFrameTable(contents, 2, 1);
    // An offset past the table's end is a fault of the row, not a byte written somewhere.
    auto with = [&good](size_t at, char value) {
        std::string bytes = good;
        bytes.at(at) = value;
        return bytes;
    };
    auto u32 = [](std::string bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.at(at + i) = static_cast<char>(value >> (8 * i));
        }
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
        Result result;
    } rows[] = {
        {"good", good, Result::kLoaded},
        {"two gzip members", test::MakeFrameTable(contents, 2, 1, 2), Result::kLoaded},
        {"other magic", with(0, 'X'), Result::kLoaded},
        {"other version", with(4, 7), Result::kLoaded},
        {"empty", test::MakeFrameTable("", 0, 0), Result::kLoaded},
        {"header cut", good.substr(0, 19), Result::kTooShort},
        {"no contents", good.substr(0, 20), Result::kBadStream},
        {"stream cut", good.substr(0, good.size() - 12), Result::kBadStream},
        {"stream damaged", with(22, '\x55'), Result::kBadStream},
        {"size above the stream's", u32(good, 8, static_cast<uint32_t>(contents.size() + 1)), Result::kBadStream},
        {"size far above the stream's", u32(u32(good, 8, 0xffffffff), 12, 2), Result::kBadStream},
        {"records beyond the size", u32(good, 12, 3), Result::kCountsTooLarge},
        {"programs beyond the size", u32(good, 16, 4), Result::kCountsTooLarge},
        {"counts that overflow 32 bits", u32(u32(good, 12, 0x80000000), 16, 0x80000000), Result::kCountsTooLarge},
    };
    for (const auto& row : rows) {
        ZediFrameTable table;
        EXPECT_EQ(row.result, LoadTable(table, row.bytes)) << row.name;
        EXPECT_EQ(row.result == Result::kLoaded, table.IsLoaded()) << row.name;
        FrameRecord record;
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (row.result != Result::kLoaded) {
            // A table that did not load has nothing in it.
            EXPECT_FALSE(table.FindRecord(0x10, record)) << row.name;
            EXPECT_FALSE(table.GetProgram(0, begin, end)) << row.name;
        }
    }
    ZediFrameTable table;
    ASSERT_EQ(Result::kLoaded, LoadTable(table, good));
    FrameRecord record;
    ASSERT_TRUE(table.FindRecord(0x21, record));
    EXPECT_EQ(FrameRecord::kNoFramePointer, record.kind);
}

}  // namespace
}  // namespace ZEL
