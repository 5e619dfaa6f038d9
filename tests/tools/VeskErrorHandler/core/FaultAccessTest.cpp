// What a faulting instruction did at the faulting address, decoded from its bytes: one row per
// kind of instruction, with the registers it ran with and the address the fault named.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "VeskErrorHandler/core/FaultAccess.h"

namespace ZEL {
namespace {

using Kind = FaultAccessKind;

// Instruction and stack pointers shared by every row; rax is 0, so [rax] names address 0.
constexpr uint64_t kCode = 0x401000;
constexpr uint64_t kStack = 0x7ffd0000;

// fault is the address the fault named, nullopt when none was named; kind is the expected
// classification.
struct Row {
    const char* name;
    std::vector<uint8_t> code;
    std::optional<uint64_t> fault;
    Kind kind;
};

TEST(FaultAccess, TheOperandThatCoversTheAddressTellsWhatTheInstructionDid)
{
    os::ThreadContext context;
    context.rip = kCode;
    context.rsp = kStack;
    context.rax = 0;
    context.rsi = 0x5000;
    context.rdi = 0x6000;
    context.fsBase = 0x7000;
    // An operand is chosen when its bytes cover the fault address. A call pushes 8 bytes at
    // kStack-8, so kStack-4 falls in that write. fs:[0x28] with fsBase 0x7000 is 0x7028, and the
    // rip-relative write uses the next instruction's address kCode+6 plus 0x10.
    const Row rows[] = {
        {"mov dword [rax], 1", {0xc7, 0x00, 0x01, 0x00, 0x00, 0x00}, 0, Kind::kWrite},
        {"mov eax, [rax]", {0x8b, 0x00}, 0, Kind::kRead},
        {"mov eax, [rax + 8]", {0x8b, 0x40, 0x08}, 8, Kind::kRead},
        {"add [rax], eax (read and written)", {0x01, 0x00}, 0, Kind::kWrite},
        {"cmp dword [rax], 0", {0x83, 0x38, 0x00}, 0, Kind::kRead},
        {"push rax into the guard", {0x50}, kStack - 8, Kind::kWrite},
        {"call into the guard", {0xe8, 0x00, 0x00, 0x00, 0x00}, kStack - 4, Kind::kWrite},
        {"call [rax]: the pointer read", {0xff, 0x10}, 0, Kind::kRead},
        {"call [rax]: the return address written", {0xff, 0x10}, kStack - 8, Kind::kWrite},
        {"movsb: the source", {0xa4}, 0x5000, Kind::kRead},
        {"movsb: the destination", {0xa4}, 0x6000, Kind::kWrite},
        {"mov rax, fs:[0x28]", {0x64, 0x48, 0x8b, 0x04, 0x25, 0x28, 0x00, 0x00, 0x00}, 0x7028, Kind::kRead},
        {"mov [rip + 0x10], eax", {0x89, 0x05, 0x10, 0x00, 0x00, 0x00}, kCode + 6 + 0x10, Kind::kWrite},
        {"a fetch where the instruction pointer stands", {}, kCode, Kind::kExecute},
        {"no address named: the one operand writes", {0xc7, 0x00, 0x01, 0x00, 0x00, 0x00}, std::nullopt, Kind::kWrite},
        {"no address named: operands that disagree", {0xff, 0x10}, std::nullopt, Kind::kRead},
        {"lea touches no memory", {0x48, 0x8d, 0x04, 0x24}, 0x1234, Kind::kRead},
        {"code that does not decode (push es)", {0x06, 0x90}, 0, Kind::kRead},
        {"code cut short", {0xc7, 0x00}, 0, Kind::kRead},
        {"no code read", {}, 0, Kind::kRead},
    };
    // A fault at rip with no code is an execute. With no address named, a single written operand
    // gives a write. Code that does not decode, is cut short, has no memory operand or matches
    // nothing gives a read.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.kind, ClassifyFaultAccess(row.code.data(), row.code.size(), context, row.fault));
    }
}

}  // namespace
}  // namespace ZEL
