#include "VeskErrorHandler/core/FaultAccess.h"

#include <Zydis/Zydis.h>

namespace ZEL {
namespace {

struct MemoryAccess {
    bool located = false;  // the address could be computed
    uint64_t start = 0;
    uint64_t size = 0;
    bool writes = false;
};

ZydisRegisterContext RegisterContext(const os::ThreadContext& c)
{
    ZydisRegisterContext registers{};
    const struct {
        ZydisRegister name;
        uint64_t value;
    } values[] = {
        {ZYDIS_REGISTER_RAX, c.rax}, {ZYDIS_REGISTER_RCX, c.rcx}, {ZYDIS_REGISTER_RDX, c.rdx},
        {ZYDIS_REGISTER_RBX, c.rbx}, {ZYDIS_REGISTER_RSP, c.rsp}, {ZYDIS_REGISTER_RBP, c.rbp},
        {ZYDIS_REGISTER_RSI, c.rsi}, {ZYDIS_REGISTER_RDI, c.rdi}, {ZYDIS_REGISTER_R8, c.r8},
        {ZYDIS_REGISTER_R9, c.r9},   {ZYDIS_REGISTER_R10, c.r10}, {ZYDIS_REGISTER_R11, c.r11},
        {ZYDIS_REGISTER_R12, c.r12}, {ZYDIS_REGISTER_R13, c.r13}, {ZYDIS_REGISTER_R14, c.r14},
        {ZYDIS_REGISTER_R15, c.r15}, {ZYDIS_REGISTER_RIP, c.rip},
    };
    for (const auto& value : values) {
        registers.values[value.name] = value.value;
    }
    return registers;
}

}  // namespace

FaultAccessKind ClassifyFaultAccess(const uint8_t* code, size_t size, const os::ThreadContext& context,
                                    std::optional<uint64_t> faultAddress)
{
    // A jump or call to memory that cannot be run stops with the instruction pointer there.
    if (faultAddress.has_value() && *faultAddress == context.rip) {
        return FaultAccessKind::kExecute;
    }
    ZydisDecoder decoder;
    ZydisDecodedInstruction instruction;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    if (code == nullptr || size == 0 ||
        ZYAN_FAILED(ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64)) ||
        ZYAN_FAILED(ZydisDecoderDecodeFull(&decoder, code, size, &instruction, operands))) {
        return FaultAccessKind::kRead;
    }
    const ZydisRegisterContext registers = RegisterContext(context);
    MemoryAccess accesses[ZYDIS_MAX_OPERAND_COUNT];
    size_t count = 0;
    for (uint8_t i = 0; i < instruction.operand_count; ++i) {
        const ZydisDecodedOperand& operand = operands[i];
        // An address computation (lea) or a bound-table reference touches no memory.
        if (operand.type != ZYDIS_OPERAND_TYPE_MEMORY || operand.mem.type != ZYDIS_MEMOP_TYPE_MEM) {
            continue;
        }
        MemoryAccess& access = accesses[count++];
        access.writes = (operand.actions & ZYDIS_OPERAND_ACTION_MASK_WRITE) != 0;
        access.size = operand.size / 8 != 0 ? operand.size / 8 : 1;
        ZyanU64 address = 0;
        if (ZYAN_FAILED(ZydisCalcAbsoluteAddressEx(&instruction, &operand, context.rip, &registers, &address))) {
            continue;
        }
        // The decoder leaves segment bases out; fs and gs address the thread's own data.
        if (operand.mem.segment == ZYDIS_REGISTER_FS) {
            address += context.fsBase;
        } else if (operand.mem.segment == ZYDIS_REGISTER_GS) {
            address += context.gsBase;
        }
        access.located = true;
        // The stack slot of a push or call, which the decoder names by the stack pointer before
        // the instruction, lies just below it.
        const bool pushes = operand.visibility == ZYDIS_OPERAND_VISIBILITY_HIDDEN &&
                            operand.mem.base == ZYDIS_REGISTER_RSP && access.writes;
        access.start = pushes ? address - access.size : address;
    }
    for (size_t i = 0; i < count; ++i) {
        const MemoryAccess& access = accesses[i];
        if (access.located && faultAddress && *faultAddress - access.start < access.size) {
            return access.writes ? FaultAccessKind::kWrite : FaultAccessKind::kRead;
        }
    }
    // No operand covers the address (or none was named): the operands decide when they agree.
    bool allWrite = count != 0;
    for (size_t i = 0; i < count; ++i) {
        allWrite = allWrite && accesses[i].writes;
    }
    return allWrite ? FaultAccessKind::kWrite : FaultAccessKind::kRead;
}

}  // namespace ZEL
