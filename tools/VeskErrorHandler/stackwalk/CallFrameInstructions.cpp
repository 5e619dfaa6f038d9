/*
 * Interprets DWARF call-frame instructions to find, for one code address, how to recover the
 * caller's CFA, return address and frame pointer. RunInitial runs the shared initial instructions
 * and keeps the resulting row as the baseline. RunTo replays one entry's instructions from that
 * baseline and stops at the row that covers the address. GetRule then turns that row into an
 * UnwindRule. Only the return-address and frame-pointer registers get rules; rules for other
 * registers are read and dropped, and expressions are reduced to a base plus an offset. RunInitial
 * must run before RunTo.
 */
#include "VeskErrorHandler/stackwalk/CallFrameInstructions.h"

namespace ZEL {
namespace {

// Call-frame instructions.
enum : uint8_t {
    // These three opcodes are held in the top two bits; their low six bits are clear, so they
    // match the value left after masking.
    kAdvanceLoc = 0x40,
    kOffset = 0x80,
    kRestore = 0xc0,
    kNop = 0x00,
    kSetLoc = 0x01,
    kAdvanceLoc1 = 0x02,
    kAdvanceLoc2 = 0x03,
    kAdvanceLoc4 = 0x04,
    kOffsetExtended = 0x05,
    kRestoreExtended = 0x06,
    kUndefined = 0x07,
    kSameValue = 0x08,
    kRegister = 0x09,
    kRememberState = 0x0a,
    kRestoreState = 0x0b,
    kDefCfa = 0x0c,
    kDefCfaRegister = 0x0d,
    kDefCfaOffset = 0x0e,
    kDefCfaExpression = 0x0f,
    kExpression = 0x10,
    kOffsetExtendedSf = 0x11,
    kDefCfaSf = 0x12,
    kDefCfaOffsetSf = 0x13,
    kValOffset = 0x14,
    kValOffsetSf = 0x15,
    kValExpression = 0x16,
    // These are GNU extensions: an argument-area size that is read and ignored, and an offset that
    // is negated before use.
    kGnuArgsSize = 0x2e,
    kGnuNegativeOffsetExtended = 0x2f,
};

// Expression operations of the subset.
enum : uint8_t {
    kOpDeref = 0x06,
    kOpMinus = 0x1c,
    kOpPlus = 0x22,
    kOpPlusUconst = 0x23,
    // lit0 through lit31 push the constants 0 through 31.
    kOpLit0 = 0x30,
    kOpLit31 = 0x4f,
    // breg0 through breg31 push that register plus a signed LEB128 offset.
    kOpBreg0 = 0x70,
    kOpBreg31 = 0x8f,
    kOpNop = 0x96,
};

// A value of the expression's stack, kept as what it is computed from.
struct Symbol {
    // A value is a base (a constant, the CFA, or one of the two tracked registers) plus an offset,
    // optionally read from memory. Any expression that leaves this shape makes Evaluate fail.
    enum class Kind : uint8_t { kConstant, kCfa, kStackPointer, kFramePointer };
    Kind kind = Kind::kConstant;
    uint64_t offset = 0;  // wraps as the target's arithmetic does
    bool dereference = false;
};

// Caps the stack depth; an expression that pushes past it fails.
constexpr size_t kMaxExpressionDepth = 8;

// Evaluates an expression of the subset; the CFA is pushed first for where a register is.
bool Evaluate(DwarfReader expression, bool pushCfa, UnwindRule::Value& value)
{
    std::vector<Symbol> stack;
    // For a register's expression, the CFA is the implicit first entry on the stack. A CFA
    // expression gets no such entry, since it is the one defining the CFA.
    if (pushCfa) {
        stack.push_back(Symbol{Symbol::Kind::kCfa, 0, false});
    }
    while (!expression.AtEnd()) {
        const uint8_t op = expression.U8();
        if (op >= kOpLit0 && op <= kOpLit31) {
            stack.push_back(Symbol{Symbol::Kind::kConstant, static_cast<uint64_t>(op - kOpLit0), false});
        } else if (op >= kOpBreg0 && op <= kOpBreg31) {
            // A negative offset is kept as its two's-complement bits, so -8 becomes 2^64-8, and
            // later additions wrap back to the right value.
            const auto offset = static_cast<uint64_t>(expression.Sleb128());
            const unsigned reg = op - kOpBreg0;
            if (reg == CallFrameInstructions::kStackPointerRegister) {
                stack.push_back(Symbol{Symbol::Kind::kStackPointer, offset, false});
            } else if (reg == CallFrameInstructions::kFramePointerRegister) {
                stack.push_back(Symbol{Symbol::Kind::kFramePointer, offset, false});
            } else {
                // Any other base register cannot be expressed as an UnwindRule::Value.
                return false;
            }
        } else if (op == kOpPlusUconst) {
            const uint64_t addend = expression.Uleb128();
            // Adding to a value already read from memory would need a second level of indirection,
            // which the rule form cannot hold.
            if (stack.empty() || stack.back().dereference) {
                return false;
            }
            stack.back().offset += addend;
        } else if (op == kOpPlus || op == kOpMinus) {
            if (stack.size() < 2) {
                return false;
            }
            const Symbol a = stack.back();
            stack.pop_back();
            Symbol& b = stack.back();
            if (a.dereference || b.dereference) {
                return false;
            }
            // With a constant on top, it is folded into b's offset. For example, a stack-pointer
            // entry with offset 16 followed by lit8 and minus leaves the stack pointer with offset
            // 8.
            if (a.kind == Symbol::Kind::kConstant) {
                b.offset = op == kOpPlus ? b.offset + a.offset : b.offset - a.offset;
            } else if (op == kOpPlus && b.kind == Symbol::Kind::kConstant) {
                b = Symbol{a.kind, a.offset + b.offset, false};
            } else {
                return false;  // a register added to or taken from another
            }
        } else if (op == kOpDeref) {
            // Only a register-based value can be read from memory, and only once.
            if (stack.empty() || stack.back().dereference || stack.back().kind == Symbol::Kind::kConstant) {
                return false;
            }
            stack.back().dereference = true;
        } else if (op != kOpNop) {
            return false;
        }
        // This is checked after every operation, so a truncated operand or an overlong stack stops
        // evaluation at once.
        if (!expression.IsGood() || stack.size() > kMaxExpressionDepth) {
            return false;
        }
    }
    // A bare constant has no base register, so it cannot be a result.
    if (stack.empty() || stack.back().kind == Symbol::Kind::kConstant) {
        return false;
    }
    const Symbol& top = stack.back();
    value.base = top.kind == Symbol::Kind::kCfa            ? UnwindRule::Value::Base::kCfa
                 : top.kind == Symbol::Kind::kStackPointer ? UnwindRule::Value::Base::kStackPointer
                                                           : UnwindRule::Value::Base::kFramePointer;
    // Reinterpreting the wrapped bits as signed turns 2^64-8 back into -8.
    value.offset = static_cast<int64_t>(top.offset);
    value.dereference = top.dereference;
    return true;
}

}  // namespace

// Maps a DWARF register number to the row's slot for it. Only the return-address and frame-pointer
// registers have slots, so the callers drop rules for every other register.
CallFrameInstructions::RegisterState* CallFrameInstructions::Follow(Row& row, uint64_t number)
{
    if (number == kReturnAddressRegister) {
        return &row.returnAddress;
    }
    if (number == kFramePointerRegister) {
        return &row.framePointer;
    }
    return nullptr;
}

bool CallFrameInstructions::RunInitial(DwarfReader instructions)
{
    // Starts from a default row with no remembered states, so nothing from an earlier run carries
    // over.
    m_row = Row();
    m_remembered.clear();
    // The initial instructions hold no advance in practice; any there has nowhere to stop.
    if (!Run(instructions, 0, ~uint64_t{0})) {
        return false;
    }
    // This row is the baseline for RunTo and for the restore instructions.
    m_initial = m_row;
    return true;
}

bool CallFrameInstructions::RunTo(DwarfReader instructions, uint64_t start, uint64_t address)
{
    // Each query restarts from the initial row, so after one RunInitial, RunTo can be called for
    // many addresses.
    m_row = m_initial;
    m_remembered.clear();
    return Run(instructions, start, address);
}

// Runs instructions until the end, or until an advance would pass the address. Stopping early
// returns true with m_row describing the address. It returns false on an unknown opcode, a
// truncated read, or a remember stack that overflows or is popped when empty.
bool CallFrameInstructions::Run(DwarfReader& in, uint64_t start, uint64_t address)
{
    uint64_t location = start;
    // Moves the location on; false when that passes the address: the row that holds it is reached.
    const auto advanceTo = [&](uint64_t to) {
        // With location 0x1000 and address 0x1010, an advance to 0x1010 is taken because the row
        // starting there still covers the address. An advance to 0x1011 ends the run.
        if (to < location || to > address) {
            return false;
        }
        location = to;
        return true;
    };
    const auto advanceBy = [&](uint64_t delta) {
        // The check is made in alignment units before multiplying, so a huge delta cannot
        // overflow. With alignment 4, location 0x1000 and address 0x1010, a delta of 4 is taken
        // and a delta of 5 stops the run.
        if (m_codeAlignment != 0 && delta > (address - location) / m_codeAlignment) {
            return false;
        }
        return advanceTo(location + delta * m_codeAlignment);
    };
    // offsetRule means the register is saved in memory at CFA + offset; valueRule means the
    // register's value is CFA + offset itself.
    const auto offsetRule = [](int64_t offset) {
        return UnwindRule::Register{UnwindRule::Register::How::kSavedAt,
                                    UnwindRule::Value{UnwindRule::Value::Base::kCfa, offset, false}};
    };
    const auto valueRule = [](int64_t offset) {
        return UnwindRule::Register{UnwindRule::Register::How::kIs,
                                    UnwindRule::Value{UnwindRule::Value::Base::kCfa, offset, false}};
    };
    // The factored offsets wrap as the target's arithmetic does.
    const auto factored = [this](uint64_t value) {
        // Multiplying as unsigned keeps the wrap defined: a factored offset of 2 with a data
        // alignment of -8 gives -16.
        return static_cast<int64_t>(value * static_cast<uint64_t>(m_dataAlignment));
    };
    // Setting a register that has no slot does nothing. known = false records a rule that cannot
    // be followed, and GetRule then refuses the row.
    const auto set = [this](uint64_t number, const UnwindRule::Register& rule, bool known = true) {
        if (RegisterState* state = Follow(m_row, number)) {
            state->rule = rule;
            state->known = known;
        }
    };
    // Restoring copies the slot from the initial row, rule and known flag together.
    const auto restore = [this](uint64_t number) {
        if (RegisterState* state = Follow(m_row, number)) {
            *state = *Follow(m_initial, number);
        }
    };

    while (!in.AtEnd()) {
        const uint8_t byte = in.U8();
        // The three instructions of the top two bits carry their operand in the low six.
        const uint8_t operand = byte & 0x3f;
        // For example, 0x45 is advance_loc by 5 and 0x86 is offset for register 6; bytes below
        // 0x40 are opcodes of their own.
        const uint8_t opcode = (byte & 0xc0) != 0 ? static_cast<uint8_t>(byte & 0xc0) : byte;
        switch (opcode) {
        case kAdvanceLoc:
            if (!advanceBy(operand)) {
                // Reaching the row that covers the address counts as success, not as an error.
                return true;
            }
            break;
        case kOffset: set(operand, offsetRule(factored(in.Uleb128()))); break;
        case kRestore: restore(operand); break;
        case kNop: break;
        case kSetLoc: {
            // set_loc gives an absolute address in the entry's pointer encoding.
            const uint64_t to = in.Pointer(m_addressEncoding);
            if (!in.IsGood()) {
                return false;
            }
            if (!advanceTo(to)) {
                return true;
            }
            break;
        }
        case kAdvanceLoc1:
        case kAdvanceLoc2:
        case kAdvanceLoc4: {
            // The operand is 1, 2 or 4 bytes and is then scaled by the code alignment, like
            // advance_loc.
            const uint64_t delta = byte == kAdvanceLoc1 ? in.U8() : byte == kAdvanceLoc2 ? in.U16() : in.U32();
            if (!in.IsGood()) {
                return false;
            }
            if (!advanceBy(delta)) {
                return true;
            }
            break;
        }
        case kOffsetExtended: {
            const uint64_t number = in.Uleb128();
            set(number, offsetRule(factored(in.Uleb128())));
            break;
        }
        case kOffsetExtendedSf: {
            const uint64_t number = in.Uleb128();
            set(number, offsetRule(factored(static_cast<uint64_t>(in.Sleb128()))));
            break;
        }
        case kGnuNegativeOffsetExtended: {
            // The unsigned operand is factored, then negated: an operand of 2 with an alignment of
            // -8 gives +16.
            const uint64_t number = in.Uleb128();
            set(number, offsetRule(static_cast<int64_t>(0 - static_cast<uint64_t>(factored(in.Uleb128())))));
            break;
        }
        case kValOffset: {
            const uint64_t number = in.Uleb128();
            set(number, valueRule(factored(in.Uleb128())));
            break;
        }
        case kValOffsetSf: {
            const uint64_t number = in.Uleb128();
            set(number, valueRule(factored(static_cast<uint64_t>(in.Sleb128()))));
            break;
        }
        case kRestoreExtended: restore(in.Uleb128()); break;
        // Undefined means the register has no recoverable value in the caller.
        case kUndefined: set(in.Uleb128(), UnwindRule::Register{UnwindRule::Register::How::kUndefined, {}}); break;
        // This gives the same rule that the register instruction gives when a register is copied
        // from itself.
        case kSameValue: set(in.Uleb128(), UnwindRule::Register{}); break;
        case kRegister: {
            const uint64_t number = in.Uleb128();
            const uint64_t from = in.Uleb128();
            // Copying a register from itself leaves it unchanged. Copying from the stack or frame
            // pointer becomes that register's value with offset 0. Any other source cannot be
            // expressed and is marked unknown.
            if (from == number) {
                set(number, UnwindRule::Register{});
            } else if (from == kStackPointerRegister || from == kFramePointerRegister) {
                set(number, UnwindRule::Register{UnwindRule::Register::How::kIs,
                                                 UnwindRule::Value{from == kStackPointerRegister
                                                                       ? UnwindRule::Value::Base::kStackPointer
                                                                       : UnwindRule::Value::Base::kFramePointer,
                                                                   0, false}});
            } else {
                set(number, UnwindRule::Register{}, false);
            }
            break;
        }
        case kRememberState:
            // The limit bounds how many rows a chain of remember instructions can store.
            if (m_remembered.size() >= kMaxRememberedStates) {
                return false;
            }
            m_remembered.push_back(m_row);
            break;
        case kRestoreState:
            if (m_remembered.empty()) {
                return false;
            }
            // restore_state brings back the whole row, CFA included, as the most recent
            // remember_state saved it.
            m_row = m_remembered.back();
            m_remembered.pop_back();
            break;
        case kDefCfa:
            m_row.cfaRegister = in.Uleb128();
            // The def_cfa offset is not factored, unlike the def_cfa_sf offset.
            m_row.cfaOffset = static_cast<int64_t>(in.Uleb128());
            m_row.cfaIsExpression = false;
            break;
        case kDefCfaSf:
            m_row.cfaRegister = in.Uleb128();
            m_row.cfaOffset = factored(static_cast<uint64_t>(in.Sleb128()));
            m_row.cfaIsExpression = false;
            break;
        case kDefCfaRegister:
            m_row.cfaRegister = in.Uleb128();
            m_row.cfaIsExpression = false;
            break;
        case kDefCfaOffset: m_row.cfaOffset = static_cast<int64_t>(in.Uleb128()); break;
        case kDefCfaOffsetSf: m_row.cfaOffset = factored(static_cast<uint64_t>(in.Sleb128())); break;
        case kDefCfaExpression: {
            const DwarfReader expression = in.Block(in.Uleb128());
            m_row.cfaIsExpression = true;
            // An expression the subset cannot reduce still marks the CFA as defined by an
            // expression, but unknown, so GetRule refuses this row instead of using the previous
            // register rule.
            m_row.cfaExpressionKnown = in.IsGood() && Evaluate(expression, false, m_row.cfaExpression);
            break;
        }
        case kExpression:
        case kValExpression: {
            const uint64_t number = in.Uleb128();
            const DwarfReader expression = in.Block(in.Uleb128());
            UnwindRule::Register rule{
                byte == kExpression ? UnwindRule::Register::How::kSavedAt : UnwindRule::Register::How::kIs, {}};
            // The rule is known only when its expression reduces; otherwise it is recorded as
            // unknown.
            const bool known = in.IsGood() && Evaluate(expression, true, rule.where);
            set(number, rule, known);
            break;
        }
        // The argument size does not affect the rules, so its operand is read and dropped.
        case kGnuArgsSize: in.Uleb128(); break;
        // Any other opcode ends the run as a failure, because the length of its operands is not
        // known.
        default: return false;
        }
        // A read past the end inside any instruction ends the run as a failure.
        if (!in.IsGood()) {
            return false;
        }
    }
    return in.IsGood();
}

// Gives a rule only when the row fully determines the caller. The CFA must come from the stack or
// frame pointer, directly or through a reduced expression, and the return-address and
// frame-pointer rules must both be known.
bool CallFrameInstructions::GetRule(UnwindRule& rule) const
{
    UnwindRule result;
    if (m_row.cfaIsExpression) {
        // A CFA expression whose result is based on the CFA itself cannot be evaluated.
        if (!m_row.cfaExpressionKnown || m_row.cfaExpression.base == UnwindRule::Value::Base::kCfa) {
            return false;
        }
        result.cfa = m_row.cfaExpression;
    } else if (m_row.cfaRegister == kStackPointerRegister || m_row.cfaRegister == kFramePointerRegister) {
        result.cfa =
            UnwindRule::Value{m_row.cfaRegister == kStackPointerRegister ? UnwindRule::Value::Base::kStackPointer
                                                                         : UnwindRule::Value::Base::kFramePointer,
                              m_row.cfaOffset, false};
    } else {
        // A CFA based on any other register cannot be computed.
        return false;
    }
    // An unchanged return-address register gives no new return address for the caller, so the row
    // is refused.
    if (!m_row.returnAddress.known || !m_row.framePointer.known ||
        m_row.returnAddress.rule.how == UnwindRule::Register::How::kUnchanged) {
        return false;
    }
    result.returnAddress = m_row.returnAddress.rule;
    result.framePointer = m_row.framePointer.rule;
    // rule is written only on success; when false is returned, it keeps its previous contents.
    rule = result;
    return true;
}

}  // namespace ZEL
