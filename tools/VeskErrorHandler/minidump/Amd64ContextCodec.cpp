/*
 * Converts between Amd64Context and the fixed 1232-byte context record of a minidump, field by
 * field at the offsets below. EncodeAmd64Context and DecodeAmd64Context walk the same offsets and
 * the same two register lists, so a context that is encoded and then decoded comes back with every
 * field the layout holds. Bytes the layout leaves out are written as zero and ignored when read.
 */
#include "VeskErrorHandler/minidump/Amd64ContextCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "VeskErrorHandler/minidump/MinidumpFormat.h"
#include "os/LittleEndian.h"

namespace ZEL {
namespace {

// Each group starts where the one before it ends: six 16-bit segments from 0x38 end at 0x44, which
// is eflags, and sixteen 8-byte integers from 0x78 end at 0xf8, which is rip.
constexpr size_t kFlags = 0x30;
constexpr size_t kMxcsr = 0x34;
constexpr size_t kSegments = 0x38;
constexpr size_t kEflags = 0x44;
constexpr size_t kDebugRegisters = 0x48;
constexpr size_t kIntegers = 0x78;
constexpr size_t kRip = 0xf8;
constexpr size_t kFloatingPoint = 0x100;

// The sixteen integer registers in the context's order.
template <typename Context>
auto Integers(Context& c)
{
    // Because the context is a template parameter, the same list gives const pointers for encoding
    // and writable ones for decoding. The position in the list sets the offset, so rcx, the second
    // entry, sits at 0x78 + 8 = 0x80.
    return std::array{&c.rax, &c.rcx, &c.rdx, &c.rbx, &c.rsp, &c.rbp, &c.rsi, &c.rdi,
                      &c.r8,  &c.r9,  &c.r10, &c.r11, &c.r12, &c.r13, &c.r14, &c.r15};
}

template <typename Context>
auto Segments(Context& c)
{
    return std::array{&c.cs, &c.ds, &c.es, &c.fs, &c.gs, &c.ss};
}

}  // namespace

void EncodeAmd64Context(const Amd64Context& context, uint8_t* out)
{
    // Zeroing the whole record first leaves the home words, the vector registers and the
    // last-branch words at 0.
    std::memset(out, 0, MinidumpFormat::kAmd64ContextBytes);
    os::StoreLittleEndian<uint32_t>(out + kFlags, context.contextFlags);
    os::StoreLittleEndian<uint32_t>(out + kMxcsr, context.mxcsr);
    const auto segments = Segments(context);
    for (size_t i = 0; i < segments.size(); ++i) {
        os::StoreLittleEndian<uint16_t>(out + kSegments + 2 * i, *segments[i]);
    }
    os::StoreLittleEndian<uint32_t>(out + kEflags, context.eflags);
    for (size_t i = 0; i < context.debugRegisters.size(); ++i) {
        os::StoreLittleEndian<uint64_t>(out + kDebugRegisters + 8 * i, context.debugRegisters[i]);
    }
    const auto integers = Integers(context);
    for (size_t i = 0; i < integers.size(); ++i) {
        os::StoreLittleEndian<uint64_t>(out + kIntegers + 8 * i, *integers[i]);
    }
    os::StoreLittleEndian<uint64_t>(out + kRip, context.rip);
    std::copy(context.floatingPoint.begin(), context.floatingPoint.end(), out + kFloatingPoint);
}

void DecodeAmd64Context(const uint8_t* in, Amd64Context& context)
{
    // The context is reset first, so no field keeps a value from an earlier context.
    context = Amd64Context();
    context.contextFlags = os::LoadLittleEndian<uint32_t>(in + kFlags);
    context.mxcsr = os::LoadLittleEndian<uint32_t>(in + kMxcsr);
    const auto segments = Segments(context);
    for (size_t i = 0; i < segments.size(); ++i) {
        *segments[i] = os::LoadLittleEndian<uint16_t>(in + kSegments + 2 * i);
    }
    context.eflags = os::LoadLittleEndian<uint32_t>(in + kEflags);
    for (size_t i = 0; i < context.debugRegisters.size(); ++i) {
        context.debugRegisters[i] = os::LoadLittleEndian<uint64_t>(in + kDebugRegisters + 8 * i);
    }
    const auto integers = Integers(context);
    for (size_t i = 0; i < integers.size(); ++i) {
        *integers[i] = os::LoadLittleEndian<uint64_t>(in + kIntegers + 8 * i);
    }
    context.rip = os::LoadLittleEndian<uint64_t>(in + kRip);
    std::copy(in + kFloatingPoint, in + kFloatingPoint + context.floatingPoint.size(), context.floatingPoint.begin());
}

}  // namespace ZEL
