/*
 * Carries out the walker's steps for 32-bit and 64-bit words. Step picks one method per frame. If
 * the executable has a frame record for the frame, it uses the record's fixed layout or runs its
 * frame program. Otherwise it tries the module's unwind rule, then the frame-pointer chain, then a
 * scan for a return address. Between calls Step keeps two values: the frame's parameter bytes from
 * its record, which the caller's step skips, and whether the next frame's address is exact.
 * WalkFrames calls Step until a step fails or the stack pointer stops rising.
 */
#include "VeskErrorHandler/stackwalk/StackWalker.h"

#include <limits>

#include "os/LittleEndian.h"

namespace ZEL {
namespace {

// Frame program tokens.
enum Token : uint8_t {
    // 0 ends a program. Tokens 1 to 7 are operators, and 8 to 13 push values taken from the
    // record, the stack or the program. Tokens 14 to 16 name registers, both as operands and as
    // assignment targets, and 17 and up name temporaries.
    kEnd = 0,
    kAdd = 1,
    kSubtract = 2,
    kMultiply = 3,
    kDivide = 4,
    kRemainder = 5,
    kDereference = 6,
    kAssign = 7,
    kParameterSize = 8,
    kSavedRegisterSize = 9,
    kLocalsSize = 10,
    kReturnAddressPosition = 11,
    kSearchStart = 12,
    kConstant = 13,
    kInstructionPointer = 14,
    kStackPointer = 15,
    kFramePointer = 16,
    kFirstTemporary = 17,
};

}  // namespace

template <typename Word>
StackWalker<Word>::StackWalker(const WalkTarget<Word>& target, const ZediFrameTable* table, StackView<Word> stack,
                               WalkRegisters<Word> registers)
    : m_target(target), m_table(table), m_stack(stack), m_registers(registers)
{
    // GetOwnModule is only asked when the copy holds at least one word. It fills m_ownBase and
    // m_ownSize, which FindOwnRecord and InProlog use to turn addresses into the table's 32-bit
    // offsets.
    m_valid = !m_stack.IsEmpty() && m_target.GetOwnModule(m_ownBase, m_ownSize);
}

template <typename Word>
bool StackWalker<Word>::IsReturnAddress(Word address) const
{
    if (!m_target.IsInCode(address)) {
        return false;
    }
    uint8_t site[7];
    // site[2] is the byte 5 before the address, where a direct call's opcode sits, and site[0..5]
    // are the bytes 7 to 2 before it, where an indirect call's 0xFF can lie. An address below 7,
    // or whose bytes cannot be read, counts as a return address, so unreadable code does not stop
    // a walk.
    if (address < sizeof(site) || !m_target.ReadMemory(address - sizeof(site), site, sizeof(site))) {
        return true;
    }
    if (site[2] == 0xe8) {
        return true;
    }
    for (size_t i = 0; i < 6; ++i) {
        if (site[i] == 0xff) {
            return true;
        }
    }
    return false;
}

template <typename Word>
bool StackWalker<Word>::CallsAbove(Word returnAddress, Word instructionPointer) const
{
    uint8_t call[5];
    // call[0] would be the opcode of a 5-byte direct call that ends at the return address. Its
    // signed 32-bit displacement counts from the return address, so return address 0x1005 with
    // displacement 0x20 calls 0x1025.
    if (returnAddress < sizeof(call) || !m_target.ReadMemory(returnAddress - sizeof(call), call, sizeof(call)) ||
        call[0] != 0xe8) {
        return false;
    }
    const auto displacement = static_cast<int32_t>(os::LoadLittleEndian<uint32_t>(call + 1));
    Word target = returnAddress + static_cast<Word>(static_cast<int64_t>(displacement));
    // A stub of the linkage table, "jmp [rip + slot]" (after "endbr64" and a "bnd" prefix where
    // the program was built for them): the function is where its slot points.
    uint8_t stub[11];
    // The stub is followed only for 64-bit words, since rip-relative jumps exist only in 64-bit
    // code.
    if constexpr (sizeof(Word) == 8) {
        if (m_target.ReadMemory(target, stub, sizeof(stub))) {
            size_t at = 0;
            if (stub[0] == 0xf3 && stub[1] == 0x0f && stub[2] == 0x1e && stub[3] == 0xfa) {
                at = 4;
            }
            if (stub[at] == 0xf2) {
                ++at;
            }
            uint8_t slot[sizeof(Word)];
            if (stub[at] == 0xff && stub[at + 1] == 0x25) {
                const auto offset = static_cast<int32_t>(os::LoadLittleEndian<uint32_t>(stub + at + 2));
                // The slot's address counts from the end of the 6-byte jump. With endbr64 and bnd
                // (at = 5), the jump ends at target + 11, the end of the 11 bytes read.
                const Word address =
                    target + static_cast<Word>(at + 6) + static_cast<Word>(static_cast<int64_t>(offset));
                if (m_target.ReadMemory(address, slot, sizeof(slot))) {
                    // When the slot cannot be read, target stays the stub itself.
                    target = os::LoadLittleEndian<Word>(slot);
                }
            }
        }
    }
    // A called function at or below the instruction pointer, or in another module, may be the one
    // running, so the value stays a candidate caller.
    return m_target.IsInCode(target) && target > instructionPointer &&
           m_target.IsInOneModule(target, instructionPointer);
}

template <typename Word>
bool StackWalker<Word>::ScanForReturnAddress(Word from, Word& position) const
{
    // A `from` that is not word-aligned finds nothing, since IsOnStack rejects it.
    for (Word at = from; m_stack.IsOnStack(at); at += kWord) {
        if (IsReturnAddress(m_stack.ValueAt(at))) {
            position = at;
            return true;
        }
    }
    return false;
}

template <typename Word>
bool StackWalker<Word>::FindOwnRecord(Word address, FrameRecord& record) const
{
    // The table is indexed by 32-bit offsets from the executable's base. An address outside the
    // module, or more than 4 GiB past its base, has no record.
    if (m_table == nullptr || address < m_ownBase || address - m_ownBase >= m_ownSize ||
        address - m_ownBase > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    return m_table->FindRecord(static_cast<uint32_t>(address - m_ownBase), record);
}

template <typename Word>
bool StackWalker<Word>::InProlog(const FrameRecord& record, Word address) const
{
    return address >= m_ownBase && address - m_ownBase <= std::numeric_limits<uint32_t>::max() &&
           record.InProlog(static_cast<uint32_t>(address - m_ownBase));
}

template <typename Word>
Word StackWalker<Word>::SearchStart(const FrameRecord& record, const WalkRegisters<Word>& registers) const
{
    // In the prolog the frame has not yet reserved its locals or saved its registers, so the
    // search starts at the stack pointer. Otherwise it skips the callee's parameter bytes and this
    // frame's locals and saved registers. With 4-byte words, 8 parameter bytes, 3 locals and 2
    // saved registers, it starts at sp + 8 + 20.
    if (InProlog(record, registers.instructionPointer)) {
        return registers.stackPointer;
    }
    return registers.stackPointer + m_calleeParameters +
           (static_cast<Word>(record.locals) + record.savedRegisters) * kWord;
}

template <typename Word>
bool StackWalker<Word>::Settled(const WalkRegisters<Word>& registers) const
{
    // A caller is taken only when its instruction pointer is code and its stack pointer is a word
    // inside the copy.
    return m_target.IsInCode(registers.instructionPointer) && m_stack.IsOnStack(registers.stackPointer);
}

template <typename Word>
bool StackWalker<Word>::Step()
{
    if (!m_valid) {
        return false;
    }
    WalkRegisters<Word> next;
    bool stepped = false;
    bool interrupted = false;  // the caller's frame was interrupted by a signal
    FrameRecord record;
    if (FindOwnRecord(m_registers.instructionPointer, record)) {
        // A record's layout holds only once the prolog is done and the stack pointer lies in the
        // copy. Otherwise the scan step is used, and record kinds other than the two fixed ones
        // run their frame program.
        if (m_stack.IsOnStack(m_registers.stackPointer) && !InProlog(record, m_registers.instructionPointer)) {
            switch (record.kind) {
            case FrameRecord::kNoFramePointer: stepped = NoFramePointerStep(record, false, next); break;
            case FrameRecord::kSavedFramePointer: stepped = NoFramePointerStep(record, true, next); break;
            default: stepped = ProgramStep(record, next); break;
            }
        } else {
            stepped = ScanStep(next);
        }
        // This is set for the caller's step, whether or not this step worked. The callee's
        // parameters lie between the caller's stack pointer and its locals, so SearchStart and
        // NoFramePointerStep skip them.
        m_calleeParameters = static_cast<Word>(record.parameters) * kWord;
    } else {
        const RuleStep ruleStep = UnwindRuleStep(next, interrupted);
        // The rule says the frame has no caller. Step fails with the registers unchanged, which
        // ends WalkFrames.
        if (ruleStep == RuleStep::kOutermost) {
            return false;
        }
        // The frame-pointer step runs only when no rule gave a settled caller, and the scan runs
        // only when the frame-pointer step fails too.
        stepped = ruleStep == RuleStep::kStepped || FramePointerStep(next) || ScanStep(next);
        m_calleeParameters = 0;
    }
    if (stepped) {
        m_registers = next;
        // Only the caller of a signal frame has an exact address. Any other caller's instruction
        // pointer is a return address, looked up as address - 1 by the next rule step.
        m_exactAddress = interrupted;
    }
    return stepped;
}

template <typename Word>
bool StackWalker<Word>::RuleValue(const UnwindRule::Value& value, Word cfa, Word& result) const
{
    Word base = 0;
    switch (value.base) {
    case UnwindRule::Value::Base::kCfa: base = cfa; break;
    case UnwindRule::Value::Base::kStackPointer: base = m_registers.stackPointer; break;
    case UnwindRule::Value::Base::kFramePointer: base = m_registers.framePointer; break;
    }
    // Offsets are signed and the sum wraps in Word, so a negative offset subtracts: a CFA of
    // 0x7010 with offset -8 gives 0x7008.
    result = base + static_cast<Word>(value.offset);
    if (value.dereference) {
        // A dereference reads only from the copy; a word outside it fails the value.
        if (!m_stack.IsOnStack(result)) {
            return false;
        }
        result = m_stack.ValueAt(result);
    }
    return true;
}

template <typename Word>
typename StackWalker<Word>::RuleStep StackWalker<Word>::UnwindRuleStep(WalkRegisters<Word>& next,
                                                                       bool& interrupted) const
{
    // The rules are of x86-64: its registers and its word.
    if constexpr (sizeof(Word) != 8) {
        return RuleStep::kNoRule;
    }
    const Word ip = m_registers.instructionPointer;
    UnwindRule rule;
    // A return address of 0 is not looked up, since ip - 1 would wrap to the top of the address
    // space.
    if ((!m_exactAddress && ip == 0) || !m_target.FindUnwindRule(m_exactAddress ? ip : ip - 1, rule)) {
        return RuleStep::kNoRule;
    }
    if (rule.returnAddress.how == UnwindRule::Register::How::kUndefined) {
        return RuleStep::kOutermost;
    }
    Word cfa = 0;
    // A CFA based on itself would have no value yet, so such a rule counts as no rule. Because of
    // this check, the 0 passed for the CFA here is never read.
    if (rule.cfa.base == UnwindRule::Value::Base::kCfa || !RuleValue(rule.cfa, 0, cfa)) {
        return RuleStep::kNoRule;
    }
    // The caller's value of a register whose value in this frame is `current`.
    const auto restore = [&](const UnwindRule::Register& how, Word current, Word& value) {
        switch (how.how) {
        case UnwindRule::Register::How::kUnchanged: value = current; return true;
        // For the return address this case never reaches the lambda, since kOutermost was returned
        // above.
        case UnwindRule::Register::How::kUndefined: value = 0; return true;
        case UnwindRule::Register::How::kIs: return RuleValue(how.where, cfa, value);
        case UnwindRule::Register::How::kSavedAt: {
            Word at = 0;
            // `where` gives the address of the saved value, and that address must lie in the copy.
            if (!RuleValue(how.where, cfa, at) || !m_stack.IsOnStack(at)) {
                return false;
            }
            value = m_stack.ValueAt(at);
            return true;
        }
        }
        return false;
    };
    WalkRegisters<Word> caller;
    caller.stackPointer = cfa;
    // The stack grows downward, so the caller's stack pointer must lie strictly above this
    // frame's. A rule that would not move upward is left to the next steps.
    if (!restore(rule.returnAddress, ip, caller.instructionPointer) ||
        !restore(rule.framePointer, m_registers.framePointer, caller.framePointer) || !Settled(caller) ||
        caller.stackPointer <= m_registers.stackPointer) {
        return RuleStep::kNoRule;
    }
    next = caller;
    // A trampoline's rule marks its caller as interrupted, and Step passes that on as
    // m_exactAddress.
    interrupted = rule.signalFrame;
    return RuleStep::kStepped;
}

template <typename Word>
bool StackWalker<Word>::FramePointerStep(WalkRegisters<Word>& next) const
{
    const Word frame = m_registers.framePointer;
    // The saved frame pointer must lie in the copy as well as the return address above it.
    if (!m_stack.IsOnStack(frame + kWord) || !m_stack.IsOnStack(frame)) {
        return false;
    }
    // A caller's frame lies above its callee's stack pointer. Below it, the register holds
    // something else (a library function's own value), often a frame that has returned, whose
    // record still names its caller.
    if (m_stack.IsOnStack(m_registers.stackPointer) && frame < m_registers.stackPointer) {
        return false;
    }
    // With 8-byte words and a frame of 0x7000, the return address is read at 0x7008, the caller's
    // stack pointer is 0x7010 and its frame pointer is the word at 0x7000.
    const WalkRegisters<Word> caller{m_stack.ValueAt(frame + kWord), static_cast<Word>(frame + 2 * kWord),
                                     m_stack.ValueAt(frame)};
    if (!Settled(caller)) {
        return false;
    }
    next = caller;
    return true;
}

template <typename Word>
bool StackWalker<Word>::ScanStep(WalkRegisters<Word>& next) const
{
    // When the stack pointer is off the copy, the frame pointer is the only stack address left to
    // start from.
    const Word start =
        m_stack.IsOnStack(m_registers.stackPointer) ? m_registers.stackPointer : m_registers.framePointer;
    // A caller whose frame pointer is never found keeps this frame's.
    WalkRegisters<Word> caller = m_registers;
    // A callee without a frame pointer of its own keeps its caller's among the registers it
    // saved: of the values that look like a frame on this stack, the last one that points at a
    // frame record (a saved frame pointer under a return address) is that one; other such
    // values are the addresses of locals.
    bool recordFound = false;
    Word record = 0;
    for (Word at = start; m_stack.IsOnStack(at); at += kWord) {
        const Word value = m_stack.ValueAt(at);
        // A return address left over from an earlier call (a frame's slot not written since)
        // often names a function that cannot be the one running: its caller is no candidate.
        if (IsReturnAddress(value) && !CallsAbove(value, m_registers.instructionPointer)) {
            caller.instructionPointer = value;
            caller.stackPointer = at + kWord;
            // A record at or below `at` lies under the caller's stack pointer (at + kWord), so it
            // cannot be the caller's frame. In that case the last stack-like value stands.
            if (recordFound && record > at) {
                caller.framePointer = record;
            }
            // The first accepted return address decides: if its caller does not settle, the scan
            // fails instead of looking further up.
            if (!Settled(caller)) {
                return false;
            }
            next = caller;
            return true;
        }
        if (m_stack.IsOnStack(value)) {
            caller.framePointer = value;  // the last value that looks like a frame on this stack
            if (m_stack.IsOnStack(value + kWord) && IsReturnAddress(m_stack.ValueAt(value + kWord))) {
                recordFound = true;
                record = value;
            }
        }
    }
    return false;
}

template <typename Word>
bool StackWalker<Word>::NoFramePointerStep(const FrameRecord& record, bool savedFramePointer,
                                           WalkRegisters<Word>& next) const
{
    // The return address is expected just above the callee's parameters and this frame's locals
    // and saved registers, the same sum that SearchStart makes outside a prolog.
    const Word slot = m_registers.stackPointer + m_calleeParameters +
                      (static_cast<Word>(record.locals) + record.savedRegisters) * kWord;
    if (!m_stack.IsOnStack(slot)) {
        return false;
    }
    WalkRegisters<Word> caller = m_registers;
    Word found = slot;
    caller.instructionPointer = m_stack.ValueAt(slot);
    caller.stackPointer = slot + kWord;
    // If the word there does not settle, the layout does not match the stack. The search then goes
    // upward from the slot for the first word that looks like a return address.
    if (!Settled(caller)) {
        if (!ScanForReturnAddress(slot, found)) {
            return false;
        }
        caller.instructionPointer = m_stack.ValueAt(found);
        caller.stackPointer = found + kWord;
    }
    if (savedFramePointer) {
        // With 4-byte words, 3 locals and the return address found at 0x100, the saved frame
        // pointer is read at 0x100 - 12 - 8 = 0xEC. Without a saved frame pointer, the caller
        // keeps this frame's.
        const Word saved = found - static_cast<Word>(record.locals) * kWord - 2 * kWord;
        if (!m_stack.IsOnStack(saved)) {
            return false;
        }
        caller.framePointer = m_stack.ValueAt(saved);
    }
    next = caller;
    return true;
}

template <typename Word>
bool StackWalker<Word>::ProgramStep(const FrameRecord& record, WalkRegisters<Word>& next) const
{
    const uint8_t* at = nullptr;
    const uint8_t* end = nullptr;
    // The program runs from its offset in the pool up to the end of the table's contents, so only
    // its own end mark stops it normally.
    if (m_table == nullptr || !m_table->GetProgram(record.programIndex, at, end)) {
        return false;
    }
    // Statements assign to r in order. A later statement that reads a register, or that calls
    // SearchStart, sees the values assigned before it.
    WalkRegisters<Word> r = m_registers;
    std::vector<Word> values;
    std::vector<Word> temporaries;
    auto pop = [&values]() {
        const Word value = values.back();
        values.pop_back();
        return value;
    };
    for (;;) {
        if (at == end) {
            return false;  // no end mark before the end of the pool
        }
        // Each statement is a target byte followed by tokens up to kAssign, which pops the result
        // into the target. Bytes below kInstructionPointer are operators or sizes, not places to
        // assign.
        const uint8_t target = *at++;
        if (target == kEnd) {
            break;
        }
        if (target < kInstructionPointer) {
            return false;
        }
        // A temporary target grows the list to hold it, so later tokens may read it. For example,
        // target 19 sizes the list to 3.
        if (target >= kFirstTemporary && temporaries.size() <= size_t{target} - kFirstTemporary) {
            temporaries.resize(size_t{target} - kFirstTemporary + 1, 0);
        }
        for (bool assigned = false; !assigned;) {
            if (at == end) {
                return false;
            }
            const uint8_t token = *at++;
            switch (token) {
            case kAdd:
            case kSubtract:
            case kMultiply:
            case kDivide:
            case kRemainder: {
                if (values.size() < 2) {
                    return false;
                }
                // a is the top value and b the one below it. Pushing sp, then constant 8, then
                // kSubtract gives sp - 8.
                const Word a = pop();
                const Word b = pop();
                if ((token == kDivide || token == kRemainder) && a == 0) {
                    return false;
                }
                values.push_back(token == kAdd        ? static_cast<Word>(b + a)
                                 : token == kSubtract ? static_cast<Word>(b - a)
                                 : token == kMultiply ? static_cast<Word>(b * a)
                                 : token == kDivide   ? static_cast<Word>(b / a)
                                                      : static_cast<Word>(b % a));
                break;
            }
            case kDereference: {
                if (values.empty()) {
                    return false;
                }
                const Word address = pop();
                // Programs reach memory only through the stack copy.
                if (!m_stack.IsOnStack(address)) {
                    return false;
                }
                values.push_back(m_stack.ValueAt(address));
                break;
            }
            case kAssign: {
                if (values.empty()) {
                    return false;
                }
                const Word value = pop();
                switch (target) {
                case kInstructionPointer: r.instructionPointer = value; break;
                case kStackPointer: r.stackPointer = value; break;
                case kFramePointer: r.framePointer = value; break;
                default: temporaries[target - kFirstTemporary] = value; break;
                }
                assigned = true;
                break;
            }
            case kParameterSize: values.push_back(static_cast<Word>(record.parameters) * kWord); break;
            case kSavedRegisterSize: values.push_back(static_cast<Word>(record.savedRegisters) * kWord); break;
            case kLocalsSize: values.push_back(static_cast<Word>(record.locals) * kWord); break;
            case kReturnAddressPosition: {
                Word position = 0;
                if (!ScanForReturnAddress(SearchStart(record, r), position)) {
                    return false;
                }
                values.push_back(position);
                break;
            }
            case kSearchStart: values.push_back(SearchStart(record, r)); break;
            case kConstant:
                if (end - at < 4) {
                    return false;
                }
                // A constant is 4 little-endian bytes, taken unsigned and zero-extended to the
                // word.
                values.push_back(os::LoadLittleEndian<uint32_t>(at));
                at += 4;
                break;
            case kInstructionPointer: values.push_back(r.instructionPointer); break;
            case kStackPointer: values.push_back(r.stackPointer); break;
            case kFramePointer: values.push_back(r.framePointer); break;
            default:
                if (token < kFirstTemporary || size_t{token} - kFirstTemporary >= temporaries.size()) {
                    return false;  // token 0, or a temporary no statement made yet
                }
                values.push_back(temporaries[token - kFirstTemporary]);
                break;
            }
        }
    }
    // The registers a finished program leaves must settle before they become the caller's.
    if (!Settled(r)) {
        return false;
    }
    next = r;
    return true;
}

template <typename Word>
std::vector<Word> WalkFrames(StackWalker<Word>& walker, size_t maxFrames)
{
    // The first address is taken before any step, so even an invalid walker returns it.
    std::vector<Word> frames{walker.GetInstructionPointer()};
    while (walker.IsValid() && frames.size() < maxFrames) {
        const Word stackPointer = walker.GetRegisters().stackPointer;
        // A step that does not raise the stack pointer could revisit frames, so stopping there
        // ends walks that go round in circles.
        if (!walker.Step() || walker.GetRegisters().stackPointer <= stackPointer) {
            break;
        }
        frames.push_back(walker.GetInstructionPointer());
    }
    return frames;
}

// The header declares these instantiations extern, so their code is generated only here.
template class StackWalker<uint32_t>;
template class StackWalker<uint64_t>;
template std::vector<uint32_t> WalkFrames(StackWalker<uint32_t>&, size_t);
template std::vector<uint64_t> WalkFrames(StackWalker<uint64_t>&, size_t);

}  // namespace ZEL
