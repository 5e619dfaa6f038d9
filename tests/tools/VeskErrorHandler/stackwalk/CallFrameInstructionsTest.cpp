// The numbers of call-frame information (fixed-size, LEB128, pointers in their encodings) and the
// call-frame instructions with the expression subset: the rule each leaves, and those that leave
// none.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "UnwindRules.h"
#include "VeskErrorHandler/stackwalk/CallFrameInstructions.h"
#include "VeskErrorHandler/stackwalk/DwarfReader.h"

namespace ZEL {
namespace {

using test::CallFrame;
using test::Cfa;
using test::Fp;
using test::Is;
using test::SavedAt;
using test::Sp;
using test::Unchanged;
using test::Undefined;
using Bytes = std::vector<uint8_t>;

TEST(DwarfReader, PointersInEachEncoding)
{
    const struct {
        const char* name;
        Bytes bytes;
        uint8_t encoding;
        bool haveDataBase;
        std::optional<uint64_t> value;  // none: the reader fails
    } rows[] = {
        {"absolute", {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}, 0x00, false, 0x1122334455667788},
        {"udata2", {0xfe, 0xff}, 0x02, false, 0xfffe},
        {"sdata2", {0xfe, 0xff}, 0x0a, false, ~uint64_t{1}},
        {"udata4", {0xfe, 0xff, 0xff, 0xff}, 0x03, false, 0xfffffffe},
        {"sdata4", {0xfe, 0xff, 0xff, 0xff}, 0x0b, false, ~uint64_t{1}},
        {"udata8", {1, 0, 0, 0, 0, 0, 0, 0x80}, 0x04, false, 0x8000000000000001},
        {"sdata8", {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0x0c, false, ~uint64_t{1}},
        {"uleb128", {0xe5, 0x8e, 0x26}, 0x01, false, 624485},
        {"sleb128", {0xc0, 0xbb, 0x78}, 0x09, false, static_cast<uint64_t>(int64_t{-123456})},
        {"pc-relative sdata4", {0xfc, 0xff, 0xff, 0xff}, 0x1b, false, 0x1000 - 4},
        {"pc-relative udata2", {0x10, 0x00}, 0x12, false, 0x1010},
        {"data-relative sdata4", {0x10, 0x00, 0x00, 0x00}, 0x3b, true, 0x5010},
        {"data-relative without a data base", {0x10, 0x00, 0x00, 0x00}, 0x3b, false, std::nullopt},
        {"text-relative", {0x10, 0x00, 0x00, 0x00}, 0x2b, false, std::nullopt},
        {"function-relative", {0x10, 0x00, 0x00, 0x00}, 0x4b, false, std::nullopt},
        {"indirect", {0x10, 0x00, 0x00, 0x00}, 0x9b, false, std::nullopt},
        {"omitted", {0x10}, 0xff, false, std::nullopt},
        {"unknown format", {0x10, 0x00, 0x00, 0x00}, 0x05, false, std::nullopt},
        {"udata4 cut short", {0x10, 0x00, 0x00}, 0x03, false, std::nullopt},
        {"uleb128 cut short", {0x80, 0x80}, 0x01, false, std::nullopt},
        {"uleb128 of eleven bytes", {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 0x01, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DwarfReader reader(row.bytes.data(), row.bytes.size(), 0x1000);
        const uint64_t value = reader.Pointer(row.encoding, 0x5000, row.haveDataBase);
        EXPECT_EQ(row.value.has_value(), reader.IsGood());
        if (row.value.has_value()) {
            EXPECT_EQ(*row.value, value);
            EXPECT_TRUE(reader.AtEnd());
            EXPECT_EQ(0x1000 + row.bytes.size(), reader.Address());
        } else {
            // Every later read fails as well.
            EXPECT_EQ(0u, reader.U8());
            EXPECT_FALSE(reader.IsGood());
        }
    }
}

// The rule after the instructions of an FDE that starts at 0x1000, under a CIE that says what
// every call leaves (CFA rsp+8, the return address at CFA-8), with the factors of x86-64 (code
// 1, data -8) and addresses pc-relative sdata4.
std::optional<UnwindRule> RuleAfter(const Bytes& instructions, uint64_t address = 0x1000)
{
    const Bytes initial = {0x0c, 0x07, 0x08, 0x90, 0x01};
    CallFrameInstructions program(1, -8, 0x1b);
    UnwindRule rule;
    if (!program.RunInitial(DwarfReader(initial.data(), initial.size(), 0x500)) ||
        !program.RunTo(DwarfReader(instructions.data(), instructions.size(), 0x2000), 0x1000, address) ||
        !program.GetRule(rule)) {
        return std::nullopt;
    }
    return rule;
}

TEST(CallFrameInstructions, WhatEachInstructionLeaves)
{
    UnwindRule realigned = CallFrame(Fp(-8, true), SavedAt(Fp(0)));
    UnwindRule returnAddressKept = CallFrame(Sp(8));
    returnAddressKept.returnAddress = Is(Sp(8));
    const struct {
        const char* name;
        Bytes instructions;
        uint64_t address;
        UnwindRule rule;
    } rows[] = {
        {"nothing: the CIE's rule", {}, 0x1000, CallFrame(Sp(8))},
        {"offset_extended", {0x05, 0x06, 0x02}, 0x1000, CallFrame(Sp(8), SavedAt(Cfa(-16)))},
        {"offset_extended_sf", {0x11, 0x06, 0x7e}, 0x1000, CallFrame(Sp(8), SavedAt(Cfa(16)))},
        {"GNU_negative_offset_extended", {0x2f, 0x06, 0x02}, 0x1000, CallFrame(Sp(8), SavedAt(Cfa(16)))},
        {"def_cfa_sf", {0x12, 0x06, 0x7e}, 0x1000, CallFrame(Fp(16))},
        {"def_cfa_offset_sf", {0x13, 0x7c}, 0x1000, CallFrame(Sp(32))},
        {"def_cfa_register keeps the offset", {0x0d, 0x06}, 0x1000, CallFrame(Fp(8))},
        {"val_offset", {0x14, 0x06, 0x02}, 0x1000, CallFrame(Sp(8), Is(Cfa(-16)))},
        {"val_offset_sf", {0x15, 0x06, 0x7e}, 0x1000, CallFrame(Sp(8), Is(Cfa(16)))},
        {"register: rbp in rsp", {0x09, 0x06, 0x07}, 0x1000, CallFrame(Sp(8), Is(Sp(0)))},
        {"register: rbp in itself", {0x86, 0x02, 0x09, 0x06, 0x06}, 0x1000, CallFrame(Sp(8))},
        {"same_value", {0x86, 0x02, 0x08, 0x06}, 0x1000, CallFrame(Sp(8))},
        {"undefined", {0x07, 0x06}, 0x1000, CallFrame(Sp(8), Undefined())},
        {"restore_extended", {0x86, 0x02, 0x06, 0x06}, 0x1000, CallFrame(Sp(8))},
        {"restore of the return address", {0x90, 0x02, 0xd0}, 0x1000, CallFrame(Sp(8))},
        {"other registers are left aside", {0x83, 0x03, 0x8c, 0x04, 0x05, 0x11, 0x05}, 0x1000, CallFrame(Sp(8))},
        {"GNU_args_size", {0x2e, 0x10, 0x0e, 0x10}, 0x1000, CallFrame(Sp(16))},
        {"before advance_loc1", {0x02, 0x10, 0x0e, 0x10}, 0x100f, CallFrame(Sp(8))},
        {"at advance_loc1", {0x02, 0x10, 0x0e, 0x10}, 0x1010, CallFrame(Sp(16))},
        {"before advance_loc2", {0x03, 0x00, 0x01, 0x0e, 0x10}, 0x10ff, CallFrame(Sp(8))},
        {"at advance_loc2", {0x03, 0x00, 0x01, 0x0e, 0x10}, 0x1100, CallFrame(Sp(16))},
        {"before advance_loc4", {0x04, 0x00, 0x00, 0x01, 0x00, 0x0e, 0x10}, 0x10fff, CallFrame(Sp(8))},
        {"at advance_loc4", {0x04, 0x00, 0x00, 0x01, 0x00, 0x0e, 0x10}, 0x11000, CallFrame(Sp(16))},
        // The field at 0x2001 + 0xfffff00f: 0x1010.
        {"before set_loc", {0x01, 0x0f, 0xf0, 0xff, 0xff, 0x0e, 0x10}, 0x100f, CallFrame(Sp(8))},
        {"at set_loc", {0x01, 0x0f, 0xf0, 0xff, 0xff, 0x0e, 0x10}, 0x1010, CallFrame(Sp(16))},
        // lea r10, [rsp+8]; and rsp, -32; push [r10-8]; push rbp; mov rbp, rsp; push r10: the
        // CFA is the word below the frame record, rbp lies at rbp.
        {"a realigned frame",
         {0x0c, 0x0a, 0x00, 0x10, 0x06, 0x02, 0x76, 0x00, 0x0f, 0x03, 0x76, 0x78, 0x06},
         0x1000,
         realigned},
        {"lit and plus", {0x0f, 0x04, 0x77, 0x00, 0x38, 0x22}, 0x1000, CallFrame(Sp(8))},
        {"plus of a register to a lit", {0x0f, 0x04, 0x38, 0x77, 0x00, 0x22}, 0x1000, CallFrame(Sp(8))},
        {"plus_uconst", {0x0f, 0x04, 0x77, 0x00, 0x23, 0x10}, 0x1000, CallFrame(Sp(16))},
        {"minus", {0x0f, 0x05, 0x77, 0x20, 0x38, 0x1c, 0x96}, 0x1000, CallFrame(Sp(24))},
        {"expression from the CFA pushed first",
         {0x10, 0x06, 0x02, 0x23, 0x08},
         0x1000,
         CallFrame(Sp(8), SavedAt(Cfa(8)))},
        {"val_expression of the return address", {0x16, 0x10, 0x02, 0x77, 0x08}, 0x1000, returnAddressKept},
        {"32 remembered states", Bytes(32, 0x0a), 0x1000, CallFrame(Sp(8))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<UnwindRule> rule = RuleAfter(row.instructions, row.address);
        ASSERT_TRUE(rule.has_value());
        EXPECT_EQ(row.rule, *rule);
    }
}

TEST(CallFrameInstructions, RowsTheWalkerCannotFollowAndBrokenInstructionsGiveNoRule)
{
    const struct {
        const char* name;
        Bytes instructions;
    } rows[] = {
        {"CFA from rbx", {0x0d, 0x03}},
        {"return address in rbx", {0x09, 0x10, 0x03}},
        {"return address the same value", {0x08, 0x10}},
        {"rbp at an expression of rbx", {0x10, 0x06, 0x02, 0x73, 0x00}},
        {"a register added to another", {0x0f, 0x05, 0x77, 0x00, 0x76, 0x00, 0x22}},
        {"a register taken from a lit", {0x0f, 0x05, 0x38, 0x77, 0x00, 0x1c}},
        {"two dereferences", {0x0f, 0x04, 0x77, 0x00, 0x06, 0x06}},
        {"a lit dereferenced", {0x0f, 0x02, 0x38, 0x06}},
        {"plus_uconst after a dereference", {0x0f, 0x05, 0x77, 0x00, 0x06, 0x23, 0x08}},
        {"a lit alone", {0x0f, 0x01, 0x38}},
        {"an empty CFA expression", {0x0f, 0x00}},
        {"an operation outside the subset", {0x0f, 0x03, 0x77, 0x00, 0x12}},
        {"plus with one value", {0x0f, 0x03, 0x77, 0x00, 0x22}},
        {"a deeper expression stack than any rule needs",
         {0x0f, 0x09, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30}},
        {"33 remembered states", Bytes(33, 0x0a)},
        {"a state restored that was never remembered", {0x0b}},
        {"an operand cut short", {0x0e}},
        {"a LEB128 cut short", {0x0e, 0x80}},
        {"an expression longer than the instructions", {0x0f, 0x08, 0x77}},
        {"a set_loc cut short", {0x01, 0x00, 0x00}},
        {"GNU_window_save", {0x2d}},
        {"an unknown instruction", {0x3f}},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(RuleAfter(row.instructions).has_value()) << row.name;
    }
    // A CIE whose initial instructions are broken, or give no CFA.
    for (const Bytes& initial : {Bytes{0x0c, 0x07}, Bytes{0x90, 0x01}}) {
        CallFrameInstructions program(1, -8, 0x1b);
        UnwindRule rule;
        const bool ran = program.RunInitial(DwarfReader(initial.data(), initial.size(), 0x500)) &&
                         program.RunTo(DwarfReader(nullptr, 0, 0x2000), 0x1000, 0x1000);
        EXPECT_FALSE(ran && program.GetRule(rule));
    }
}

}  // namespace
}  // namespace ZEL
