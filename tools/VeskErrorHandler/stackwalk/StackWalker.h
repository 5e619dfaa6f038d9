#pragma once
// Walks the call stack of a stopped thread frame by frame, from its registers and a private copy
// of its stack. Pure code: what it needs of the process comes through a WalkTarget, the stack
// from a StackView, the frame table of the target's executable from a ZediFrameTable.
//
// Generic over the word size: StackWalker<uint32_t> has the frame table's own semantics (4-byte
// words; sizes in the table count words), StackWalker<uint64_t> walks a 64-bit process with the
// same rules over 8-byte words.
//
// A step, from the frame described by the instruction, stack and frame pointer to its caller's:
//   1. The instruction pointer lies in the executable and a frame record covers it: unless the
//      stack pointer is off the stack or the instruction pointer is still in the record's prolog
//      (then the scan step), kind 2 and 3 records find the return address past the frame's
//      locals and saved registers, kinds 0 and 1 run the record's frame program. The callee's
//      parameter size becomes the record's.
//   2. Otherwise, in a 64-bit process, the unwind rule the target has for the frame's address
//      (its module's unwind table): the caller's stack pointer is the rule's CFA, its return
//      address and frame pointer are read where the rule says they were saved (a frame pointer
//      not saved is the caller's as well). A function that keeps no frame pointer leaves the
//      register to its nearest caller that does, so without the rule the frame-pointer step
//      would pass over every frame between. The frame's address is the instruction pointer
//      itself for the innermost frame and for a frame a signal interrupted, else the return
//      address - 1 (a call may be the last instruction of its function). A return address the
//      rule calls undefined is the outermost frame: the walk ends there. A rule whose caller
//      does not settle (code, a stack pointer on the stack and above this frame's) is left for
//      the next steps.
//   3. Otherwise the frame-pointer step, and when it fails the scan step; the callee's parameter
//      size becomes 0.
// The scan step looks upward from the stack pointer for the first return address; the caller's
// frame pointer becomes the last value on the way that looks like a stack address and points at
// a frame record (a saved frame pointer under a return address, as a callee without frame
// pointer saves its caller's), else the last value that looks like a stack address at all.
// A return address is an address in code whose call site looks like a call: the byte 5 before
// it is 0xE8 (a direct call), one of the bytes 7 to 2 before it is 0xFF (an indirect call), or
// those 7 bytes cannot be read. Everything the walker reads of the stack comes from the copy, at
// addresses it checked first; a frame program that would read outside the copy, divide by 0,
// pop an empty stack, use a temporary that does not exist, or run past its table fails its step.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "VeskErrorHandler/stackwalk/UnwindRule.h"
#include "VeskErrorHandler/stackwalk/ZediFrameTable.h"

namespace ZEL {

// What the walker asks of the stopped process.
template <typename Word>
class WalkTarget {
public:
    virtual ~WalkTarget() = default;
    // True when the address lies in code of a module.
    virtual bool IsInCode(Word address) const = 0;
    // Copies `size` bytes at the address; false when not all of them could be read.
    virtual bool ReadMemory(Word address, uint8_t* out, size_t size) const = 0;
    // The target's executable; false when it is not known.
    virtual bool GetOwnModule(Word& base, Word& size) const = 0;
    // True when one module holds both addresses.
    virtual bool IsInOneModule(Word first, Word second) const = 0;
    // The unwind rule of the frame whose address this is; false when none is known (the
    // module has no unwind table, or its table does not cover the address).
    virtual bool FindUnwindRule(Word address, UnwindRule& rule) const
    {
        static_cast<void>(address);
        static_cast<void>(rule);
        return false;
    }
};

// The copy of the stack: `size` bytes that lay at [limit, limit + size) in the process.
template <typename Word>
class StackView {
public:
    StackView() = default;
    StackView(Word limit, const uint8_t* bytes, size_t size) : m_limit(limit), m_bytes(bytes), m_size(size) {}

    bool IsEmpty() const { return m_size < sizeof(Word); }
    // A word-aligned address whose whole word lies in the copy.
    bool IsOnStack(Word address) const
    {
        return !IsEmpty() && address % sizeof(Word) == 0 && address >= m_limit &&
               static_cast<uint64_t>(address - m_limit) <= m_size - sizeof(Word);
    }
    // The word at an address that passed IsOnStack.
    Word ValueAt(Word address) const
    {
        Word value = 0;
        std::memcpy(&value, m_bytes + (address - m_limit), sizeof(Word));
        return value;
    }

private:
    Word m_limit = 0;
    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
};

template <typename Word>
struct WalkRegisters {
    Word instructionPointer = 0;
    Word stackPointer = 0;
    Word framePointer = 0;
};

template <typename Word>
class StackWalker {
    static_assert(std::is_same_v<Word, uint32_t> || std::is_same_v<Word, uint64_t>, "32- or 64-bit words");

public:
    static constexpr Word kWord = sizeof(Word);

    // Valid when the target knows its executable and the stack copy is not empty. `table`
    // may be null or empty (no frame records).
    StackWalker(const WalkTarget<Word>& target, const ZediFrameTable* table, StackView<Word> stack,
                WalkRegisters<Word> registers);

    bool IsValid() const { return m_valid; }
    const WalkRegisters<Word>& GetRegisters() const { return m_registers; }
    Word GetInstructionPointer() const { return m_registers.instructionPointer; }
    // True when the registers now describe the caller's frame; nothing changes otherwise.
    bool Step();

private:
    bool IsReturnAddress(Word address) const;
    // True when the call before `returnAddress` is a direct one whose function (reached through
    // its jump slot when it calls a stub of the linkage table) starts above `instructionPointer`
    // in the same module: a frame running there was not called by it. (A function of another
    // module may have jumped on to the running one, as thin wrappers of libraries do.)
    bool CallsAbove(Word returnAddress, Word instructionPointer) const;
    // The first position from `from` upward whose value is a return address.
    bool ScanForReturnAddress(Word from, Word& position) const;
    bool FindOwnRecord(Word address, FrameRecord& record) const;
    bool InProlog(const FrameRecord& record, Word address) const;
    Word SearchStart(const FrameRecord& record, const WalkRegisters<Word>& registers) const;
    bool Settled(const WalkRegisters<Word>& registers) const;

    enum class RuleStep {
        kNoRule,     // no rule, or none that settles: the next steps decide
        kStepped,    // `next` is the caller's frame
        kOutermost,  // the rule says the frame has no caller
    };
    RuleStep UnwindRuleStep(WalkRegisters<Word>& next, bool& interrupted) const;
    // A value of the rule from this frame's registers (and its CFA); false when it reads a word
    // off the stack copy.
    bool RuleValue(const UnwindRule::Value& value, Word cfa, Word& result) const;
    bool FramePointerStep(WalkRegisters<Word>& next) const;
    bool ScanStep(WalkRegisters<Word>& next) const;
    bool NoFramePointerStep(const FrameRecord& record, bool savedFramePointer, WalkRegisters<Word>& next) const;
    bool ProgramStep(const FrameRecord& record, WalkRegisters<Word>& next) const;

    const WalkTarget<Word>& m_target;
    const ZediFrameTable* m_table;
    StackView<Word> m_stack;
    WalkRegisters<Word> m_registers;
    Word m_ownBase = 0;
    Word m_ownSize = 0;
    Word m_calleeParameters = 0;  // bytes
    // The instruction pointer is the frame's own address (the innermost frame, or one a signal
    // interrupted), not a return address.
    bool m_exactAddress = true;
    bool m_valid = false;
};

extern template class StackWalker<uint32_t>;
extern template class StackWalker<uint64_t>;

// The instruction pointer and the one after each successful step, until a step fails, the
// stack pointer stops growing or `maxFrames` addresses were found (a walk going round in
// circles ends too). An invalid walker gives its first address only.
template <typename Word>
std::vector<Word> WalkFrames(StackWalker<Word>& walker, size_t maxFrames = 256);

extern template std::vector<uint32_t> WalkFrames(StackWalker<uint32_t>&, size_t);
extern template std::vector<uint64_t> WalkFrames(StackWalker<uint64_t>&, size_t);

}  // namespace ZEL
