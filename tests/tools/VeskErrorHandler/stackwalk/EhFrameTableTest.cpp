// A module's unwind table as it lies loaded: the rules of the fixture's functions along their
// code, the tables that give none (damaged, cut short, lying, going round), and that no lookup
// reads outside the range the table was given.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "UnwindRules.h"
#include "VeskErrorHandler/stackwalk/EhFrameTable.h"
#include "support/EhFrameFixture.h"

namespace ZEL {
namespace {

using test::CallFrame;
using test::Cfa;
using test::Fp;
using test::kEhFrameBase;
using test::SavedAt;
using test::Sp;
using test::Undefined;

class EhFrameTableTest : public ::testing::Test {
protected:
    // The rule at base + `offset` of a table given the first `range` bytes (all of them when 0);
    // none when there is none.
    std::optional<UnwindRule> RuleAt(uint64_t offset, size_t range = 0)
    {
        EhFrameTable table;
        if (!table.Load(Reader(), kEhFrameBase, range == 0 ? m_bytes.size() : range, kEhFrameBase)) {
            return std::nullopt;
        }
        UnwindRule rule;
        if (!table.FindRule(kEhFrameBase + offset, rule)) {
            return std::nullopt;
        }
        return rule;
    }

    // Serves every byte it has, inside the range or not, and notes what it was asked for.
    ReadGameMemory Reader()
    {
        return [this](uint64_t address, void* out, size_t size) {
            m_reads.emplace_back(address, size);
            size_t copied = 0;
            for (;
                 copied < size && address + copied >= kEhFrameBase && address + copied - kEhFrameBase < m_bytes.size();
                 ++copied) {
                static_cast<uint8_t*>(out)[copied] = m_bytes[address + copied - kEhFrameBase];
            }
            return copied;
        };
    }

    std::vector<uint8_t> m_bytes{std::begin(test::kEhFrameFixture), std::end(test::kEhFrameFixture)};
    std::vector<std::pair<uint64_t, size_t>> m_reads;
};

TEST_F(EhFrameTableTest, RulesAlongTheFunctionsOfTheTable)
{
    UnwindRule trampoline;
    trampoline.cfa = Sp(160, true);
    trampoline.returnAddress = SavedAt(Sp(168));
    trampoline.framePointer = SavedAt(Sp(120));
    trampoline.signalFrame = true;
    UnwindRule outermost = CallFrame(Sp(8));
    outermost.returnAddress = Undefined();
    const struct {
        uint64_t offset;
        UnwindRule rule;
    } rows[] = {
        {0x1000, CallFrame(Sp(8))},                      // entry
        {0x1001, CallFrame(Sp(16), SavedAt(Cfa(-16)))},  // after push rbp
        {0x1003, CallFrame(Sp(16), SavedAt(Cfa(-16)))},  //
        {0x1004, CallFrame(Fp(16), SavedAt(Cfa(-16)))},  // after mov rbp, rsp
        {0x101d, CallFrame(Fp(16), SavedAt(Cfa(-16)))},  //
        {0x101e, CallFrame(Sp(8))},                      // after pop rbp: restored
        {0x101f, CallFrame(Sp(8))},                      // the last byte of the function
        {0x1020, CallFrame(Sp(8))},                      // the next function's entry
        {0x1024, CallFrame(Sp(32))},                     // after sub rsp, 24
        {0x1030, CallFrame(Sp(8))},                      // the early return's epilogue
        {0x1034, CallFrame(Sp(8))},                      //
        {0x1035, CallFrame(Sp(32))},                     // the state remembered before it
        {0x104f, CallFrame(Sp(32))},                     //
        {0x10ff, trampoline},                            // the byte before the trampoline
        {0x1100, trampoline},                            //
        {0x110f, trampoline},                            //
        {0x1200, outermost},                             //
        {0x120f, outermost},                             //
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "+0x" << std::hex << row.offset);
        const std::optional<UnwindRule> rule = RuleAt(row.offset);
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(row.rule, *rule);
    }
    // No FDE covers these.
    for (uint64_t offset : {uint64_t{0}, uint64_t{0xfff}, uint64_t{0x1050}, uint64_t{0x10fe}, uint64_t{0x1110},
                            uint64_t{0x1210}, uint64_t{0x7fffffff}}) {
        EXPECT_FALSE(RuleAt(offset).has_value()) << std::hex << offset;
    }
}

TEST_F(EhFrameTableTest, DamagedTablesGiveNoRule)
{
    const struct {
        const char* name;
        std::vector<std::pair<size_t, uint8_t>> changes;  // byte offset, new value
        size_t range;                                     // bytes given; 0: all
        uint64_t offset;                                  // of the address looked up
        bool ruleStays;                                   // what else the damage leaves
        uint64_t otherOffset;
    } rows[] = {
        {"index cut short", {}, 10, 0x1000, false, 0},
        {"range ends in the last FDE", {}, 0xf0, 0x1100, true, 0x1000},
        {"index version 2", {{0x00, 2}}, 0, 0x1000, false, 0},
        {"no search table", {{0x03, 0xff}}, 0, 0x1000, false, 0},
        {"search table of LEB128 numbers", {{0x03, 0x31}}, 0, 0x1000, false, 0},
        {"more FDEs than the range holds",
         {{0x08, 0xff}, {0x09, 0xff}, {0x0a, 0xff}, {0x0b, 0xff}},
         0,
         0x1000,
         false,
         0},
        {"entries out of order", {{0x0d, 0x13}}, 0, 0x1000, true, 0x1020},
        {"entry leads to another function's FDE", {{0x10, 0x68}}, 0, 0x1000, true, 0x1020},
        {"entry leads to a CIE", {{0x10, 0x30}}, 0, 0x1000, true, 0x1020},
        {"entry leads outside the range", {{0x13, 0x80}}, 0, 0x1000, true, 0x1020},
        {"FDE longer than the range", {{0x49, 0xf0}}, 0, 0x1000, true, 0x1020},
        {"FDE longer than any record", {{0x4b, 0xf0}}, 0, 0x1000, true, 0x1020},
        {"64-bit length beyond the range", {{0x73, 0x01}}, 0, 0x1024, true, 0x1000},
        {"FDE cut before its instructions end", {{0x48, 0x17}}, 0, 0x101e, true, 0x1020},
        {"CIE before the range", {{0x4d, 0x10}}, 0, 0x1000, true, 0x1020},
        {"CIE pointer back to the FDE itself", {{0x4c, 0x04}}, 0, 0x1000, true, 0x1020},
        {"CIE of version 2", {{0x38, 2}}, 0, 0x1000, true, 0x1200},
        {"augmentation without z", {{0x39, 'e'}}, 0, 0x1000, true, 0x1200},
        {"unknown augmentation", {{0x3a, 'X'}}, 0, 0x1000, true, 0x1200},
        {"return address in another register", {{0x3e, 0x0f}}, 0, 0x1000, true, 0x1200},
        {"FDE addresses indirect", {{0x40, 0x9b}}, 0, 0x1000, true, 0x1200},
        {"FDE addresses data-relative", {{0x40, 0x3b}}, 0, 0x1000, true, 0x1200},
        {"personality pointer aligned", {{0x9e, 0x50}}, 0, 0x1200, true, 0x1000},
        {"unknown instruction", {{0x5a, 0x3f}}, 0, 0x1001, true, 0x1000},
        {"CFA from r10", {{0x60, 0x0a}}, 0, 0x1004, true, 0x1001},
        {"state restored that was never remembered", {{0x85, 0x00}}, 0, 0x1035, true, 0x1030},
        {"expression of rbx", {{0xf3, 0x73}}, 0, 0x1100, true, 0x1000},
        {"expression cut by its record", {{0xf2, 0x40}}, 0, 0x1100, true, 0x1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_bytes.assign(std::begin(test::kEhFrameFixture), std::end(test::kEhFrameFixture));
        for (const auto& [offset, value] : row.changes) {
            m_bytes[offset] = value;
        }
        EXPECT_FALSE(RuleAt(row.offset, row.range).has_value());
        if (row.ruleStays) {
            EXPECT_TRUE(RuleAt(row.otherOffset, row.range).has_value());
        }
    }
}

// Every address from below the first function to past the last, in tables given ever fewer
// bytes, and in damaged ones: the reads stay inside the range.
TEST_F(EhFrameTableTest, ReadsStayInsideTheRangeItWasGiven)
{
    const std::vector<std::vector<std::pair<size_t, uint8_t>>> damages = {
        {},
        {{0x49, 0xf0}},                // an FDE longer than the range
        {{0x70, 0xff}, {0x71, 0xff}},  // a 64-bit length
        {{0x4d, 0x10}},                // a CIE before the range
        {{0x08, 0x40}},                // 0x40 FDEs
    };
    for (const auto& damage : damages) {
        m_bytes.assign(std::begin(test::kEhFrameFixture), std::end(test::kEhFrameFixture));
        for (const auto& [offset, value] : damage) {
            m_bytes[offset] = value;
        }
        for (size_t range : {m_bytes.size(), size_t{0xf0}, size_t{0x60}, size_t{0x30}, size_t{0x0c}, size_t{2}}) {
            for (uint64_t offset = 0xff0; offset < 0x1220; ++offset) {
                m_reads.clear();
                RuleAt(offset, range);
                for (const auto& [address, size] : m_reads) {
                    ASSERT_GE(address, kEhFrameBase) << range << " " << offset;
                    ASSERT_LE(address + size, kEhFrameBase + range) << range << " " << offset;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ZEL
