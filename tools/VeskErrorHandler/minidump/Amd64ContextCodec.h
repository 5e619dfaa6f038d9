#pragma once
// The 1232 bytes of an x86-64 thread context in a minidump and the registers they hold. Pure.
//
//   0x000 six home words      0x030 flags, mxcsr     0x038 cs ds es fs gs ss (16-bit)
//   0x044 eflags              0x048 dr0-dr3, dr6, dr7
//   0x078 rax rcx rdx rbx rsp rbp rsi rdi r8-r15     0x0f8 rip
//   0x100 FXSAVE image (512)  0x300 vector registers and last-branch words (left 0)
#include <cstdint>

#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

namespace ZEL {

// Writes MinidumpFormat::kAmd64ContextBytes bytes.
void EncodeAmd64Context(const Amd64Context& context, uint8_t* out);
// Reads MinidumpFormat::kAmd64ContextBytes bytes.
void DecodeAmd64Context(const uint8_t* in, Amd64Context& context);

}  // namespace ZEL
