#pragma once
// Runs the call-frame instructions (DW_CFA_*) of a CIE and an FDE of an x86-64 unwind table up to
// an address, and gives the rule of the row that holds it (UnwindRule). Pure code over bytes.
//
// Only the CFA, the frame pointer (DWARF register 6) and the return address (16) are followed;
// the rules of other registers are read and left aside. A CFA that is a register and an offset
// is followed for the stack and the frame pointer (7 and 6); expressions (for the CFA and for
// where a register is) only in a small subset: DW_OP_lit<n>, DW_OP_breg<n> of the stack or frame
// pointer, DW_OP_plus_uconst, DW_OP_plus and DW_OP_minus with a constant, one DW_OP_deref of an
// address, DW_OP_nop. That covers the signal trampoline and frames that realign their stack. A
// row that uses anything else gives no rule; an instruction that is unknown or cut short, or a
// state restored that was never remembered, fails the run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VeskErrorHandler/stackwalk/DwarfReader.h"
#include "VeskErrorHandler/stackwalk/UnwindRule.h"

namespace ZEL {

class CallFrameInstructions {
public:
    // DWARF register numbers of x86-64.
    static constexpr uint64_t kFramePointerRegister = 6;
    static constexpr uint64_t kStackPointerRegister = 7;
    static constexpr uint64_t kReturnAddressRegister = 16;
    // Deeper nesting of remembered states fails the run: no compiler nests them so.
    static constexpr size_t kMaxRememberedStates = 32;

    // The CIE's factors, and the encoding of the addresses of DW_CFA_set_loc (the FDE pointer
    // encoding of its augmentation).
    CallFrameInstructions(uint64_t codeAlignment, int64_t dataAlignment, uint8_t addressEncoding)
        : m_codeAlignment(codeAlignment), m_dataAlignment(dataAlignment), m_addressEncoding(addressEncoding)
    {
    }

    // The CIE's initial instructions: the row they leave is the one DW_CFA_restore goes back to.
    bool RunInitial(DwarfReader instructions);
    // An FDE's instructions, from the row of its first address `start` on, until the row that
    // holds `address`.
    bool RunTo(DwarfReader instructions, uint64_t start, uint64_t address);
    // The rule of the row reached; false when it uses anything outside what is followed, or
    // says nothing of the return address.
    bool GetRule(UnwindRule& rule) const;

private:
    struct RegisterState {
        UnwindRule::Register rule;
        bool known = true;  // false: a rule outside what is followed
    };
    struct Row {
        uint64_t cfaRegister = ~uint64_t{0};  // none before the first DW_CFA_def_cfa
        int64_t cfaOffset = 0;
        bool cfaIsExpression = false;
        bool cfaExpressionKnown = false;
        UnwindRule::Value cfaExpression;
        RegisterState returnAddress;
        RegisterState framePointer;
    };

    bool Run(DwarfReader& instructions, uint64_t start, uint64_t address);
    // The state of register `number` in `row`, or nullptr for a register that is not followed.
    static RegisterState* Follow(Row& row, uint64_t number);

    uint64_t m_codeAlignment;
    int64_t m_dataAlignment;
    uint8_t m_addressEncoding;
    Row m_initial;
    Row m_row;
    std::vector<Row> m_remembered;
};

}  // namespace ZEL
