// The stack walker over synthetic stacks of a 32-bit process (and one of a 64-bit process):
// frame-pointer chains, the return-address scan, frame records of each kind, frame programs,
// every fault of a program failing its step, and the unwind rules of a 64-bit process's modules.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FrameTables.h"
#include "UnwindRules.h"
#include "VeskErrorHandler/stackwalk/StackWalker.h"

namespace ZEL {
namespace {

using test::CallFrame;
using test::Cfa;
using test::Fp;
using test::FrameTableBytes;
using test::LoadTable;
using test::Program;
using test::Record;
using test::SavedAt;
using test::Sp;
using test::Undefined;

// A process with its executable at kOwnBase (code from +0x1000 to +0x9000, data above) and a
// system module at kSystemBase (code from +0x1000 to +0x9000). Code bytes are 0x90 unless a
// call is marked before a return address; the first page of each module cannot be read. Its
// modules' unwind rules are those a test gives for ranges of addresses.
template <typename Word>
class SyntheticProcess : public WalkTarget<Word> {
public:
    static constexpr Word kOwnBase = 0x00400000;
    static constexpr Word kSystemBase = 0x77000000;
    static constexpr Word kModuleSize = 0x10000;
    static constexpr Word kStackLimit = 0x0012e000;
    static constexpr size_t kStackBytes = 0x1000;

    bool IsInCode(Word address) const override
    {
        for (Word base : {kOwnBase, kSystemBase}) {
            if (address >= base + 0x1000 && address < base + 0x9000) {
                return true;
            }
        }
        return false;
    }

    bool ReadMemory(Word address, uint8_t* out, size_t size) const override
    {
        for (size_t i = 0; i < size; ++i) {
            const Word at = address + static_cast<Word>(i);
            const bool readable = (at >= kOwnBase + 0x1000 && at < kOwnBase + kModuleSize) ||
                                  (at >= kSystemBase + 0x1000 && at < kSystemBase + kModuleSize);
            if (!readable) {
                return false;
            }
            auto found = m_code.find(at);
            out[i] = found == m_code.end() ? 0x90 : found->second;
        }
        return true;
    }

    bool IsInOneModule(Word first, Word second) const override
    {
        for (Word base : {kOwnBase, kSystemBase}) {
            if (first >= base && first < base + kModuleSize) {
                return second >= base && second < base + kModuleSize;
            }
        }
        return false;
    }

    bool GetOwnModule(Word& base, Word& size) const override
    {
        base = kOwnBase;
        size = kModuleSize;
        return m_knowsOwnModule;
    }

    bool FindUnwindRule(Word address, UnwindRule& rule) const override
    {
        for (const RuleRange& range : m_rules) {
            if (address >= range.begin && address < range.end) {
                rule = range.rule;
                return true;
            }
        }
        return false;
    }

    // The rule of the addresses [begin, end).
    void Rule(Word begin, Word end, const UnwindRule& rule) { m_rules.push_back(RuleRange{begin, end, rule}); }

    // A direct call right before the return address, or an indirect one ending `back` bytes
    // before it (2 to 7).
    Word Call(Word returnAddress)
    {
        m_code[returnAddress - 5] = 0xe8;
        return returnAddress;
    }
    Word IndirectCall(Word returnAddress, Word back)
    {
        m_code[returnAddress - back] = 0xff;
        return returnAddress;
    }

    // A direct call of `target` right before the return address.
    Word CallTo(Word returnAddress, Word target)
    {
        PutCode(returnAddress - 5, {0xe8});
        PutCodeValue(returnAddress - 4, static_cast<uint32_t>(target - returnAddress), 4);
        return returnAddress;
    }
    // A stub of the linkage table at `stub` ("jmp [rip + slot]") whose slot holds `function`.
    void Stub(Word stub, Word slot, Word function)
    {
        PutCode(stub, {0xff, 0x25});
        PutCodeValue(stub + 2, static_cast<uint32_t>(slot - (stub + 6)), 4);
        PutCodeValue(slot, function, sizeof(Word));
    }

    void Put(Word address, Word value) { std::memcpy(m_stack.data() + (address - kStackLimit), &value, sizeof(value)); }
    StackView<Word> Stack() const { return StackView<Word>(kStackLimit, m_stack.data(), m_stack.size()); }

    bool m_knowsOwnModule = true;

private:
    void PutCode(Word address, const std::vector<uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            m_code[address + static_cast<Word>(i)] = bytes[i];
        }
    }
    void PutCodeValue(Word address, uint64_t value, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i) {
            m_code[address + static_cast<Word>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }

    struct RuleRange {
        Word begin;
        Word end;
        UnwindRule rule;
    };

    std::map<Word, uint8_t> m_code;
    std::vector<uint8_t> m_stack = std::vector<uint8_t>(kStackBytes, 0);
    std::vector<RuleRange> m_rules;
};

using Process = SyntheticProcess<uint32_t>;
using Registers = WalkRegisters<uint32_t>;

constexpr uint32_t kOwn = Process::kOwnBase;
constexpr uint32_t kSystem = Process::kSystemBase;
constexpr uint32_t kStack = Process::kStackLimit;

// Tokens.
constexpr uint8_t kAdd = 1, kSub = 2, kMul = 3, kDiv = 4, kRem = 5, kDeref = 6, kAssign = 7, kParams = 8, kSaved = 9,
                  kLocals = 10, kReturnPosition = 11, kSearchStart = 12, kConst = 13, kIp = 14, kSp = 15, kFp = 16,
                  kT0 = 17, kT1 = 18;

Program Constant(uint32_t value)
{
    return {kConst, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

Program operator+(Program a, const Program& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StackWalkerTest : public ::testing::Test {
protected:
    // The walker over the process's stack with the table (none when empty).
    StackWalker<uint32_t> Walker(Registers registers)
    {
        return StackWalker<uint32_t>(m_process, m_hasTable ? &m_table : nullptr, m_process.Stack(), registers);
    }

    void UseTable(const std::vector<FrameRecord>& records, const std::vector<Program>& programs)
    {
        ASSERT_EQ(ZediFrameTable::LoadResult::kLoaded, LoadTable(m_table, FrameTableBytes(records, programs)));
        m_hasTable = true;
    }

    static void ExpectRegisters(const Registers& expected, const Registers& actual)
    {
        EXPECT_EQ(expected.instructionPointer, actual.instructionPointer);
        EXPECT_EQ(expected.stackPointer, actual.stackPointer);
        EXPECT_EQ(expected.framePointer, actual.framePointer);
    }

    Process m_process;
    ZediFrameTable m_table;
    bool m_hasTable = false;
};

TEST_F(StackWalkerTest, WithoutTableAChainOfFramePointersUnwinds)
{
    const uint32_t r1 = m_process.Call(kOwn + 0x1500);
    const uint32_t r2 = m_process.IndirectCall(kSystem + 0x1234, 3);
    m_process.Put(kStack + 0x100, kStack + 0x200);  // frame 0: saved frame pointer, return address
    m_process.Put(kStack + 0x104, r1);
    m_process.Put(kStack + 0x200, kStack + 0x300);
    m_process.Put(kStack + 0x204, r2);
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1100, kStack + 0xf0, kStack + 0x100});
    ASSERT_TRUE(walker.IsValid());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r1, kStack + 0x108, kStack + 0x200}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r2, kStack + 0x208, kStack + 0x300}, walker.GetRegisters());
    // Nothing above looks like a return address: the walk ends and the registers stay.
    EXPECT_FALSE(walker.Step());
    ExpectRegisters({r2, kStack + 0x208, kStack + 0x300}, walker.GetRegisters());

    StackWalker<uint32_t> again = Walker({kOwn + 0x1100, kStack + 0xf0, kStack + 0x100});
    EXPECT_EQ((std::vector<uint32_t>{kOwn + 0x1100, r1, r2}), WalkFrames(again));
}

// A library function that uses the frame-pointer register for its own values may hold an
// address below its stack pointer: a frame that has returned, whose record is still there. A
// caller's frame lies above its callee's stack pointer, so the walker scans from the stack
// pointer instead of following that record.
TEST_F(StackWalkerTest, AFramePointerBelowTheStackPointerIsNoFrame)
{
    const uint32_t stale = m_process.Call(kOwn + 0x2000);
    const uint32_t intoCaller = m_process.Call(kOwn + 0x3000);
    m_process.Put(kStack + 0x40, kStack + 0x80);  // a returned frame's record
    m_process.Put(kStack + 0x44, stale);
    m_process.Put(kStack + 0x108, intoCaller);
    StackWalker<uint32_t> walker = Walker({kSystem + 0x1100, kStack + 0x100, kStack + 0x40});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoCaller, kStack + 0x10c, kStack + 0x40}, walker.GetRegisters());
}

TEST_F(StackWalkerTest, ScanFindsTheFirstReturnAddressAndTheLastFrameLikeValue)
{
    const uint32_t r1 = m_process.Call(kOwn + 0x2000);
    m_process.Put(kStack + 0x10, kStack + 0x400);  // looks like a frame on this stack
    m_process.Put(kStack + 0x14, kOwn + 0x2100);   // code, but no call before it
    m_process.Put(kStack + 0x18, kStack + 0x404);
    m_process.Put(kStack + 0x1c, 0x12345);
    m_process.Put(kStack + 0x20, r1);
    // The frame pointer leads nowhere, so the scan starts at the stack pointer.
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1100, kStack + 0x10, 0x5000});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r1, kStack + 0x24, kStack + 0x404}, walker.GetRegisters());

    // A stack pointer off the stack: the scan starts at the frame pointer (whose own chain
    // leads to no code).
    StackWalker<uint32_t> fromFrame = Walker({kOwn + 0x1100, 0x5000, kStack + 0x18});
    ASSERT_TRUE(fromFrame.Step());
    ExpectRegisters({r1, kStack + 0x24, kStack + 0x404}, fromFrame.GetRegisters());
}

// A caller that keeps a frame pointer, reached by scanning through a callee that keeps none: the
// callee saved the caller's frame pointer among other registers, and only that one points at a
// frame record (a saved frame pointer under a return address). The scan takes it, not the last
// value that merely looks like a stack address (a pointer to one of the caller's locals), so the
// walk goes on along the caller's chain.
TEST_F(StackWalkerTest, ScanTakesTheSavedFramePointerOfTheCallerItFinds)
{
    const uint32_t intoCaller = m_process.Call(kOwn + 0x2000);
    const uint32_t intoItsCaller = m_process.Call(kOwn + 0x3000);
    m_process.Put(kStack + 0x10, kStack + 0x300);  // the caller's saved frame pointer
    m_process.Put(kStack + 0x14, kStack + 0x180);  // the address of one of the caller's locals
    m_process.Put(kStack + 0x18, intoCaller);
    m_process.Put(kStack + 0x180, 7);
    m_process.Put(kStack + 0x300, kStack + 0x400);  // the caller's frame record
    m_process.Put(kStack + 0x304, intoItsCaller);
    StackWalker<uint32_t> walker = Walker({kSystem + 0x1100, kStack + 0x8, 0x5000});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoCaller, kStack + 0x1c, kStack + 0x300}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoItsCaller, kStack + 0x308, kStack + 0x400}, walker.GetRegisters());
}

TEST_F(StackWalkerTest, ReturnAddressesNeedACallSiteUnlessItCannotBeRead)
{
    const struct {
        const char* name;
        uint32_t value;
        bool isReturnAddress;
    } rows[] = {
        {"direct call", m_process.Call(kOwn + 0x3000), true},
        {"indirect call 7 back", m_process.IndirectCall(kOwn + 0x3100, 7), true},
        {"indirect call 2 back", m_process.IndirectCall(kOwn + 0x3200, 2), true},
        {"0xff 1 back", m_process.IndirectCall(kOwn + 0x3300, 1), false},
        {"no call", kOwn + 0x3400, false},
        {"call site unreadable", kOwn + 0x1003, true},
        {"data", kOwn + 0xa000, false},
        {"outside every module", 0x90000000, false},
    };
    for (const auto& row : rows) {
        m_process.Put(kStack + 0x40, row.value);
        StackWalker<uint32_t> walker = Walker({kOwn + 0x1100, kStack + 0x40, 0});
        EXPECT_EQ(row.isReturnAddress, walker.Step()) << row.name;
    }
}

// Tokens 15 15 13 4 1 7 0: the stack pointer moves by 4, nothing else; the step holds only when
// the unchanged instruction pointer is code.
TEST_F(StackWalkerTest, ProgramThatOnlyMovesTheStackPointer)
{
    UseTable(
        {Record(0x1000, 0x200, FrameRecord::kProgramStart, 0), Record(0xa000, 0x100, FrameRecord::kProgramStart, 0)},
        {{kSp, kSp, kConst, 4, 0, 0, 0, kAdd, kAssign, 0}});
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1100, kStack + 0x40, kStack + 0x80});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({kOwn + 0x1100, kStack + 0x44, kStack + 0x80}, walker.GetRegisters());

    StackWalker<uint32_t> inData = Walker({kOwn + 0xa010, kStack + 0x40, kStack + 0x80});
    EXPECT_FALSE(inData.Step());
    ExpectRegisters({kOwn + 0xa010, kStack + 0x40, kStack + 0x80}, inData.GetRegisters());
}

TEST_F(StackWalkerTest, LaterBlocksUseTheFunctionsProgramAndAStartEndsTheLookup)
{
    // Program 0 pops the return address; the frame pointer chain leads elsewhere.
    const Program pop = {kIp, kSp, kDeref, kAssign, kSp, kSp, kConst, 4, 0, 0, 0, kAdd, kAssign, 0};
    const uint32_t popped = m_process.Call(kOwn + 0x4000);
    const uint32_t chained = m_process.Call(kOwn + 0x5000);
    m_process.Put(kStack + 0x40, popped);
    m_process.Put(kStack + 0x80, kStack + 0x100);
    m_process.Put(kStack + 0x84, chained);
    for (uint8_t kind : {FrameRecord::kProgramContinued, FrameRecord::kProgramStart}) {
        UseTable({Record(0x1000, 0x200, FrameRecord::kProgramStart, 0),
                  Record(0x1100, 0x10, FrameRecord::kProgramContinued), Record(0x1180, 0x8, kind, 0)},
                 {pop});
        StackWalker<uint32_t> walker = Walker({kOwn + 0x11c0, kStack + 0x40, kStack + 0x80});
        ASSERT_TRUE(walker.Step());
        EXPECT_EQ(kind == FrameRecord::kProgramContinued ? popped : chained, walker.GetInstructionPointer());
    }
}

TEST_F(StackWalkerTest, InsideThePrologTheWalkerScansInsteadOfRunningTheProgram)
{
    const uint32_t r1 = m_process.Call(kOwn + 0x4000);
    m_process.Put(kStack + 0x48, r1);
    // A program that always fails (an assignment with nothing to assign).
    UseTable({Record(0x1000, 0x200, FrameRecord::kProgramStart, 0, 0x10)}, {{kIp, kAssign, 0}});
    StackWalker<uint32_t> inProlog = Walker({kOwn + 0x100f, kStack + 0x40, 0});
    ASSERT_TRUE(inProlog.Step());
    ExpectRegisters({r1, kStack + 0x4c, 0}, inProlog.GetRegisters());
    StackWalker<uint32_t> pastProlog = Walker({kOwn + 0x1010, kStack + 0x40, 0});
    EXPECT_FALSE(pastProlog.Step());
    // With the stack pointer off the stack the record is not used either.
    StackWalker<uint32_t> offStack = Walker({kOwn + 0x1010, 0x5000, kStack + 0x40});
    EXPECT_TRUE(offStack.Step());
}

TEST_F(StackWalkerTest, FramesWithoutFramePointerAndTheCalleesParameters)
{
    // Frame 0: 2 locals, 1 saved register, 3 parameters: the return address 12 bytes up.
    // Frame 1: nothing of its own, but its callee's 3 parameters lie above its stack pointer.
    const uint32_t r1 = m_process.Call(kOwn + 0x2000);
    const uint32_t r2 = m_process.Call(kSystem + 0x2000);
    UseTable({Record(0x1000, 0x100, FrameRecord::kNoFramePointer, 0, 0, 2, 3, 1),
              Record(0x2000 - 0x10, 0x20, FrameRecord::kSavedFramePointer, 0, 0, 1, 0, 0)},
             {});
    m_process.Put(kStack + 0x4c, r1);
    // Frame 1's slot: its stack pointer (0x50) + 12 of parameters + 4 for its one local.
    m_process.Put(kStack + 0x60, r2);
    m_process.Put(kStack + 0x54, kStack + 0x300);  // its saved frame pointer: slot - 4 - 8
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1010, kStack + 0x40, kStack + 0x200});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r1, kStack + 0x50, kStack + 0x200}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r2, kStack + 0x64, kStack + 0x300}, walker.GetRegisters());
}

TEST_F(StackWalkerTest, AFrameSlotThatHoldsNoCodeIsFoundByScanning)
{
    const uint32_t r1 = m_process.Call(kOwn + 0x2000);
    UseTable({Record(0x1000, 0x100, FrameRecord::kSavedFramePointer, 0, 0, 1, 0, 0)}, {});
    m_process.Put(kStack + 0x44, 0x1234);          // the slot: no code
    m_process.Put(kStack + 0x4c, r1);              // found by the scan
    m_process.Put(kStack + 0x40, kStack + 0x300);  // saved frame pointer: found - 4 - 8
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1010, kStack + 0x40, 0});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r1, kStack + 0x50, kStack + 0x300}, walker.GetRegisters());
}

TEST_F(StackWalkerTest, ProgramsComputeWithEveryToken)
{
    // 2 parameters, 1 saved register, 3 locals: the search start is sp + 16.
    // t1 = parameters + saved + locals (24); ip = [return address position]; sp = position + 4;
    // fp = [sp - t1]; then fp = fp * 3 / 2 % 1000 - 1.
    const uint32_t r1 = m_process.Call(kOwn + 0x6000);
    m_process.Put(kStack + 0x58, 0x1234);  // below the search start: not a return address
    m_process.Put(kStack + 0x5c, r1);      // found at 0x5c
    m_process.Put(kStack + 0x48, 700);     // sp after = 0x60; 0x60 - 24 = 0x48
    const Program program = Program{kT1, kParams, kSaved, kAdd, kLocals, kAdd, kAssign} +
                            Program{kIp, kReturnPosition, kDeref, kAssign} + Program{kSp, kReturnPosition} +
                            Constant(4) + Program{kAdd, kAssign} + Program{kFp, kSp, kT1, kSub, kDeref, kAssign} +
                            Program{kFp, kFp} + Constant(3) + Program{kMul} + Constant(2) + Program{kDiv} +
                            Constant(1000) + Program{kRem} + Constant(1) + Program{kSub, kAssign} +
                            Program{kT0, kT1, kSearchStart, kAdd, kAssign, 0};
    UseTable({Record(0x1000, 0x100, FrameRecord::kProgramStart, 0, 0, 3, 2, 1)}, {program});
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1010, kStack + 0x40, 0});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({r1, kStack + 0x60, (700 * 3 / 2) % 1000 - 1}, walker.GetRegisters());

    // Arithmetic wraps at 32 bits.
    UseTable({Record(0x1000, 0x100, FrameRecord::kProgramStart)},
             {Program{kFp} + Constant(5) + Constant(7) + Program{kSub, kAssign, 0}});
    StackWalker<uint32_t> wraps = Walker({kOwn + 0x1010, kStack + 0x40, 0});
    ASSERT_TRUE(wraps.Step());
    EXPECT_EQ(0xfffffffeu, wraps.GetRegisters().framePointer);
}

TEST_F(StackWalkerTest, EveryFaultOfAProgramFailsItsStep)
{
    const uint32_t outside = kStack - 4;
    const struct {
        const char* name;
        std::vector<Program> programs;
        uint16_t index;
    } rows[] = {
        {"division by 0", {Program{kFp} + Constant(1) + Constant(0) + Program{kDiv, kAssign, 0}}, 0},
        {"remainder by 0", {Program{kFp} + Constant(1) + Constant(0) + Program{kRem, kAssign, 0}}, 0},
        {"assignment from an empty stack", {{kFp, kAssign, 0}}, 0},
        {"operator with one value", {{kFp, kSp, kAdd, kAssign, 0}}, 0},
        {"dereference with nothing to dereference", {{kFp, kDeref, kAssign, 0}}, 0},
        {"dereference outside the copy", {Program{kFp} + Constant(outside) + Program{kDeref, kAssign, 0}}, 0},
        {"dereference of an unaligned address", {Program{kFp} + Constant(kStack + 2) + Program{kDeref, kAssign, 0}}, 0},
        {"temporary not made yet", {{kFp, kT0 + 3, kAssign, 0}}, 0},
        {"target that is no register", {{kRem, kSp, kAssign, 0}}, 0},
        {"token 0 inside a statement", {{kFp, 0, kAssign, 0}}, 0},
        {"no return address above the search start", {{kFp, kReturnPosition, kAssign, 0}}, 0},
        {"no end mark", {{kFp, kSp, kAssign}}, 0},
        {"constant cut by the end of the pool", {{kFp, kConst, 1, 2}}, 0},
        {"statement cut by the end of the pool", {{kFp, kSp}}, 0},
        {"program index beyond the table", {{0}}, 1},
        {"stack pointer moved off the stack", {Program{kSp} + Constant(0x5000) + Program{kAssign, 0}}, 0},
    };
    for (const auto& row : rows) {
        UseTable({Record(0x1000, 0x100, FrameRecord::kProgramStart, row.index)}, row.programs);
        StackWalker<uint32_t> walker = Walker({kOwn + 0x1010, kStack + 0x40, kStack + 0x80});
        EXPECT_FALSE(walker.Step()) << row.name;
        ExpectRegisters({kOwn + 0x1010, kStack + 0x40, kStack + 0x80}, walker.GetRegisters());
    }
    // The same program index, answered: the empty program leaves the registers as they are.
    UseTable({Record(0x1000, 0x100, FrameRecord::kProgramStart, 0)}, {{0}});
    EXPECT_TRUE(Walker({kOwn + 0x1010, kStack + 0x40, kStack + 0x80}).Step());
}

TEST_F(StackWalkerTest, SavedFramePointerOutsideTheCopyFailsTheStep)
{
    // The slot is sp + 164 (40 locals, one saved register); the saved frame pointer would lie
    // 168 bytes below it, 4 below the copy.
    m_process.Put(kStack + 0xa4, m_process.Call(kOwn + 0x2000));
    UseTable({Record(0x1000, 0x100, FrameRecord::kSavedFramePointer, 0, 0, 40, 0, 1)}, {});
    StackWalker<uint32_t> walker = Walker({kOwn + 0x1010, kStack, 0});
    EXPECT_FALSE(walker.Step());
    UseTable({Record(0x1000, 0x100, FrameRecord::kNoFramePointer, 0, 0, 40, 0, 1)}, {});
    EXPECT_TRUE(Walker({kOwn + 0x1010, kStack, 0}).Step());
}

TEST_F(StackWalkerTest, WalksEndWhenTheStackPointerStopsGrowingOrAfter256Frames)
{
    // A frame pointer that points at itself: the second step does not move the stack pointer.
    const uint32_t r1 = m_process.Call(kOwn + 0x2000);
    m_process.Put(kStack + 0x100, kStack + 0x100);
    m_process.Put(kStack + 0x104, r1);
    StackWalker<uint32_t> cycle = Walker({kOwn + 0x1100, kStack + 0xf0, kStack + 0x100});
    EXPECT_EQ((std::vector<uint32_t>{kOwn + 0x1100, r1}), WalkFrames(cycle));

    // 300 chained frames of 8 bytes each.
    for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t frame = kStack + 0x200 + 8 * i;
        m_process.Put(frame, frame + 8);
        m_process.Put(frame + 4, m_process.Call(kOwn + 0x3000 + 0x10 * i));
    }
    StackWalker<uint32_t> chain = Walker({kOwn + 0x1100, kStack + 0x1f0, kStack + 0x200});
    const std::vector<uint32_t> frames = WalkFrames(chain);
    ASSERT_EQ(256u, frames.size());
    EXPECT_EQ(kOwn + 0x3000 + 0x10 * 254, frames.back());
}

TEST_F(StackWalkerTest, WithoutTheExecutableOrAStackTheWalkerHasOnlyItsFirstAddress)
{
    m_process.Put(kStack + 0x40, m_process.Call(kOwn + 0x2000));
    m_process.m_knowsOwnModule = false;
    StackWalker<uint32_t> noModule = Walker({kOwn + 0x1100, kStack + 0x40, 0});
    EXPECT_FALSE(noModule.IsValid());
    EXPECT_FALSE(noModule.Step());
    EXPECT_EQ(std::vector<uint32_t>{kOwn + 0x1100}, WalkFrames(noModule));

    m_process.m_knowsOwnModule = true;
    StackWalker<uint32_t> noStack(m_process, nullptr, StackView<uint32_t>(), {kOwn + 0x1100, kStack + 0x40, 0});
    EXPECT_FALSE(noStack.IsValid());
    EXPECT_EQ(std::vector<uint32_t>{kOwn + 0x1100}, WalkFrames(noStack));
}

// The same rules over 8-byte words: the frame-pointer chain and a program.
TEST(StackWalker64, FramePointerChainAndProgramsOverEightByteWords)
{
    using Process64 = SyntheticProcess<uint64_t>;
    Process64 process;
    const uint64_t own = Process64::kOwnBase;
    const uint64_t stack = Process64::kStackLimit;
    const uint64_t r1 = process.Call(own + 0x1500);
    const uint64_t r2 = process.Call(own + 0x1600);
    process.Put(stack + 0x100, stack + 0x200);
    process.Put(stack + 0x108, r1);
    process.Put(stack + 0x118, r2);  // fetched by the program below: [sp + 8]
    ZediFrameTable table;
    ASSERT_EQ(ZediFrameTable::LoadResult::kLoaded,
              LoadTable(table, FrameTableBytes(
                                   {Record(0x1500, 0x10, FrameRecord::kProgramStart, 0)},
                                   {Program{kIp, kSp} + Constant(8) + Program{kAdd, kDeref, kAssign} +
                                    Program{kSp, kSp, kParams, kAdd} + Constant(16) + Program{kAdd, kAssign, 0}})));
    StackWalker<uint64_t> walker(process, &table, process.Stack(), {own + 0x1100, stack + 0xf0, stack + 0x100});
    ASSERT_TRUE(walker.Step());
    EXPECT_EQ(r1, walker.GetInstructionPointer());
    EXPECT_EQ(stack + 0x110, walker.GetRegisters().stackPointer);
    ASSERT_TRUE(walker.Step());
    EXPECT_EQ(r2, walker.GetInstructionPointer());
    EXPECT_EQ(stack + 0x120, walker.GetRegisters().stackPointer);
}

// A scan passes over a return address left over from an earlier call whose function starts
// above the running one in its module, called directly or through a stub of the linkage table
// and its slot: the running function was not called from there. A function of another module
// may have jumped on to the running one: its caller is taken.
TEST(StackWalker64, AScanPassesOverACallOfAFunctionAboveTheRunningOne)
{
    using Process64 = SyntheticProcess<uint64_t>;
    Process64 process;
    const uint64_t own = Process64::kOwnBase;
    const uint64_t system = Process64::kSystemBase;
    const uint64_t stack = Process64::kStackLimit;
    process.Stub(own + 0x8000, own + 0x9000, system + 0x5000);  // a function above the running one
    process.Stub(own + 0x8010, own + 0x9008, system + 0x1000);  // the running one
    const uint64_t direct = process.CallTo(own + 0x2000, system + 0x4000);
    const uint64_t throughStub = process.CallTo(own + 0x2100, own + 0x8000);
    const uint64_t caller = process.CallTo(own + 0x3000, own + 0x8010);
    process.Put(stack + 0x10, direct);
    process.Put(stack + 0x18, throughStub);
    process.Put(stack + 0x20, caller);
    StackWalker<uint64_t> walker(process, nullptr, process.Stack(), {system + 0x1100, stack + 0x8, 0});
    ASSERT_TRUE(walker.Step());
    EXPECT_EQ(caller, walker.GetInstructionPointer());
    EXPECT_EQ(stack + 0x28, walker.GetRegisters().stackPointer);

    // Running in the executable, below a function of the system module that called it.
    StackWalker<uint64_t> fromOwn(process, nullptr, process.Stack(), {own + 0x1100, stack + 0x8, 0});
    ASSERT_TRUE(fromOwn.Step());
    EXPECT_EQ(direct, fromOwn.GetInstructionPointer());
}

// A 64-bit process whose modules have unwind rules; the executable's code keeps frame pointers
// and has none unless a test gives one.
class UnwindRuleWalkTest : public ::testing::Test {
protected:
    using Process64 = SyntheticProcess<uint64_t>;
    using Registers64 = WalkRegisters<uint64_t>;
    static constexpr uint64_t kOwn64 = Process64::kOwnBase;
    static constexpr uint64_t kSystem64 = Process64::kSystemBase;
    static constexpr uint64_t kStack64 = Process64::kStackLimit;

    StackWalker<uint64_t> Walker(Registers64 registers)
    {
        return StackWalker<uint64_t>(m_process, nullptr, m_process.Stack(), registers);
    }

    static void ExpectRegisters(const Registers64& expected, const Registers64& actual)
    {
        EXPECT_EQ(expected.instructionPointer, actual.instructionPointer);
        EXPECT_EQ(expected.stackPointer, actual.stackPointer);
        EXPECT_EQ(expected.framePointer, actual.framePointer);
    }

    Process64 m_process;
};

// A library function that keeps no frame pointer (poll, syscall) leaves the register to its
// caller's frame: its rule finds its own return address at the stack pointer, so the walk names
// the caller that called it before that caller's callers.
TEST_F(UnwindRuleWalkTest, ALibraryFunctionWithoutFramePointerReturnsToItsCaller)
{
    const uint64_t intoCaller = m_process.Call(kOwn64 + 0x2000);
    const uint64_t intoItsCaller = m_process.Call(kOwn64 + 0x3000);
    m_process.Rule(kSystem64 + 0x1000, kSystem64 + 0x1200, CallFrame(Sp(8)));
    m_process.Put(kStack64 + 0x40, intoCaller);         // pushed by the call into the library
    m_process.Put(kStack64 + 0x100, kStack64 + 0x200);  // the caller's frame record
    m_process.Put(kStack64 + 0x108, intoItsCaller);
    StackWalker<uint64_t> walker = Walker({kSystem64 + 0x1100, kStack64 + 0x40, kStack64 + 0x100});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoCaller, kStack64 + 0x48, kStack64 + 0x100}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoItsCaller, kStack64 + 0x110, kStack64 + 0x200}, walker.GetRegisters());

    // The 32-bit walker has no rules of its own word: it follows the frame pointer.
    using Process32 = SyntheticProcess<uint32_t>;
    Process32 process32;
    process32.Rule(kSystem + 0x1000, kSystem + 0x1200, CallFrame(Sp(4)));
    process32.Put(kStack + 0x40, process32.Call(kOwn + 0x2000));
    process32.Put(kStack + 0x100, kStack + 0x200);
    process32.Put(kStack + 0x104, process32.Call(kOwn + 0x3000));
    StackWalker<uint32_t> walker32(process32, nullptr, process32.Stack(),
                                   {kSystem + 0x1100, kStack + 0x40, kStack + 0x100});
    ASSERT_TRUE(walker32.Step());
    EXPECT_EQ(kOwn + 0x3000, walker32.GetInstructionPointer());
}

// Our code called back from a library without frame pointers: the frame pointer our callback
// saved is the one its library caller found, our frame's that called into the library. The
// library frame's rule (looked up at its return address - 1: the call is the last instruction of
// its function) leads to that frame, and the frame pointer, which the library left alone, goes
// on from there.
TEST_F(UnwindRuleWalkTest, OurFrameThatCalledIntoALibraryIsNotPassedOver)
{
    const uint64_t intoLibrary = m_process.Call(kSystem64 + 0x1200);  // the library's call to our callback
    const uint64_t intoOurs = m_process.Call(kOwn64 + 0x2000);        // our call into the library
    const uint64_t intoOursCaller = m_process.Call(kOwn64 + 0x3000);
    m_process.Rule(kSystem64 + 0x1000, kSystem64 + 0x1200, CallFrame(Sp(0x20)));
    // The callback's frame record: our frame's frame pointer, the return into the library.
    m_process.Put(kStack64 + 0x40, kStack64 + 0x100);
    m_process.Put(kStack64 + 0x48, intoLibrary);
    // The library's frame: 0x18 bytes of its own, then the return into ours.
    m_process.Put(kStack64 + 0x68, intoOurs);
    m_process.Put(kStack64 + 0x100, kStack64 + 0x200);
    m_process.Put(kStack64 + 0x108, intoOursCaller);
    StackWalker<uint64_t> walker = Walker({kOwn64 + 0x1100, kStack64 + 0x30, kStack64 + 0x40});
    EXPECT_EQ((std::vector<uint64_t>{kOwn64 + 0x1100, intoLibrary, intoOurs, intoOursCaller}), WalkFrames(walker));
}

// A signal handler's caller is the signal trampoline, whose rule reads the interrupted frame's
// registers out of the signal's context on the stack; the interrupted frame's own address (not
// a return address) finds its rule, which starts right there.
TEST_F(UnwindRuleWalkTest, TheFrameASignalInterruptedIsLookedUpAtItsOwnAddress)
{
    const uint64_t trampoline = kSystem64 + 0x5000;
    const uint64_t interrupted = kSystem64 + 0x6000;
    const uint64_t intoCaller = m_process.Call(kOwn64 + 0x2000);
    const uint64_t intoItsCaller = m_process.Call(kOwn64 + 0x3000);
    UnwindRule signalFrame;
    signalFrame.cfa = Sp(160, true);
    signalFrame.returnAddress = SavedAt(Sp(168));
    signalFrame.framePointer = SavedAt(Sp(120));
    signalFrame.signalFrame = true;
    m_process.Rule(trampoline - 1, trampoline + 0x10, signalFrame);
    m_process.Rule(interrupted, interrupted + 0x10, CallFrame(Sp(8)));
    // The handler's frame record, whose return address is the trampoline.
    m_process.Put(kStack64 + 0x20, kStack64 + 0x300);
    m_process.Put(kStack64 + 0x28, trampoline);
    // The signal's context at the trampoline's stack pointer (0x30): rbp, rsp, rip.
    m_process.Put(kStack64 + 0x30 + 120, kStack64 + 0x300);
    m_process.Put(kStack64 + 0x30 + 160, kStack64 + 0x200);
    m_process.Put(kStack64 + 0x30 + 168, interrupted);
    // The interrupted function had just been called; its caller keeps a frame pointer.
    m_process.Put(kStack64 + 0x200, intoCaller);
    m_process.Put(kStack64 + 0x300, kStack64 + 0x400);
    m_process.Put(kStack64 + 0x308, intoItsCaller);
    StackWalker<uint64_t> walker = Walker({kOwn64 + 0x1100, kStack64 + 0x10, kStack64 + 0x20});
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({trampoline, kStack64 + 0x30, kStack64 + 0x300}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({interrupted, kStack64 + 0x200, kStack64 + 0x300}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    ExpectRegisters({intoCaller, kStack64 + 0x208, kStack64 + 0x300}, walker.GetRegisters());
    ASSERT_TRUE(walker.Step());
    EXPECT_EQ(intoItsCaller, walker.GetInstructionPointer());
}

// A rule that says the return address is undefined marks the outermost frame (a thread's or the
// program's start): the walk ends there, whatever the frame pointer or the stack still hold.
TEST_F(UnwindRuleWalkTest, AnUndefinedReturnAddressEndsTheWalk)
{
    UnwindRule outermost = CallFrame(Sp(8));
    outermost.returnAddress = Undefined();
    m_process.Rule(kOwn64 + 0x1000, kOwn64 + 0x1200, outermost);
    m_process.Put(kStack64 + 0x40, m_process.Call(kOwn64 + 0x2000));
    m_process.Put(kStack64 + 0x100, kStack64 + 0x200);
    m_process.Put(kStack64 + 0x108, m_process.Call(kOwn64 + 0x3000));
    StackWalker<uint64_t> walker = Walker({kOwn64 + 0x1100, kStack64 + 0x40, kStack64 + 0x100});
    EXPECT_EQ(std::vector<uint64_t>{kOwn64 + 0x1100}, WalkFrames(walker));
}

// A rule whose caller does not settle leaves the step to the frame pointer and the scan, as
// without a rule; so does a rule where a frame record of the executable covers the address.
TEST_F(UnwindRuleWalkTest, RulesThatDoNotSettleLeaveTheStepToTheOthers)
{
    const uint64_t chained = m_process.Call(kOwn64 + 0x3000);
    const uint64_t byRule = m_process.Call(kOwn64 + 0x5000);
    m_process.Put(kStack64 + 0x40, 0x1234);             // no code
    m_process.Put(kStack64 + 0x48, kStack64 + 0x2000);  // off the stack
    m_process.Put(kStack64 + 0x50, byRule);
    m_process.Put(kStack64 + 0x100, kStack64 + 0x200);
    m_process.Put(kStack64 + 0x108, chained);
    const auto rule = [](UnwindRule::Value cfa, UnwindRule::Register returnAddress,
                         UnwindRule::Register framePointer = test::Unchanged()) {
        UnwindRule made = CallFrame(cfa, framePointer);
        made.returnAddress = returnAddress;
        return made;
    };
    const struct {
        const char* name;
        UnwindRule rule;
        bool byTheRule;
    } rows[] = {
        {"a rule that settles", CallFrame(Sp(0x18)), true},
        {"return address no code", CallFrame(Sp(8)), false},
        {"CFA not above the stack pointer", rule(Sp(0), SavedAt(Cfa(0x10))), false},
        {"CFA read off the stack", CallFrame(Sp(0x2000, true)), false},
        {"CFA off the stack", CallFrame(Sp(0x2000)), false},
        {"return address read off the stack", rule(Sp(0x18), SavedAt(Cfa(0x2000))), false},
        {"frame pointer read off the stack", CallFrame(Sp(0x18), SavedAt(Cfa(0x2000))), false},
        {"CFA from the CFA", CallFrame(Cfa(0x18)), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Process64 process = m_process;
        process.Rule(kSystem64 + 0x1000, kSystem64 + 0x1200, row.rule);
        StackWalker<uint64_t> walker(process, nullptr, process.Stack(),
                                     {kSystem64 + 0x1100, kStack64 + 0x40, kStack64 + 0x100});
        ASSERT_TRUE(walker.Step());
        if (row.byTheRule) {
            ExpectRegisters({byRule, kStack64 + 0x58, kStack64 + 0x100}, walker.GetRegisters());
        } else {
            ExpectRegisters({chained, kStack64 + 0x110, kStack64 + 0x200}, walker.GetRegisters());
        }
    }

    // A frame record of the executable decides before the rule: its program pops the return
    // address at the stack pointer, where the rule would follow the frame pointer.
    const uint64_t popped = m_process.Call(kOwn64 + 0x4000);
    m_process.Put(kStack64 + 0x40, popped);
    m_process.Rule(kOwn64 + 0x1000, kOwn64 + 0x1200, CallFrame(Fp(16)));
    ZediFrameTable table;
    ASSERT_EQ(ZediFrameTable::LoadResult::kLoaded,
              LoadTable(table, FrameTableBytes({Record(0x1000, 0x200, FrameRecord::kProgramStart, 0)},
                                               {Program{kIp, kSp, kDeref, kAssign, kSp, kSp} + Constant(8) +
                                                Program{kAdd, kAssign, 0}})));
    StackWalker<uint64_t> withRecord(m_process, &table, m_process.Stack(),
                                     {kOwn64 + 0x1100, kStack64 + 0x40, kStack64 + 0x100});
    ASSERT_TRUE(withRecord.Step());
    ExpectRegisters({popped, kStack64 + 0x48, kStack64 + 0x100}, withRecord.GetRegisters());
}

}  // namespace
}  // namespace ZEL
