#pragma once
// How to find the caller of an x86-64 frame at one address, as the unwind table of the module
// that holds the address says: where the canonical frame address (CFA, the caller's stack pointer)
// lies, where the return address and the caller's frame pointer were saved. Only what the stack
// walker follows is kept: the stack pointer, the frame pointer and the return address.
#include <cstdint>

namespace ZEL {

struct UnwindRule {
    // A value computed from the frame's registers: the base plus the offset, then, when
    // `dereference`, the word stored at that address.
    struct Value {
        enum class Base : uint8_t {
            kCfa,  // only for where a register is; the CFA itself is never computed from it
            kStackPointer,
            kFramePointer,
        };
        Base base = Base::kStackPointer;
        int64_t offset = 0;
        bool dereference = false;

        bool operator==(const Value&) const = default;
    };

    // How the caller's value of a register is found.
    struct Register {
        enum class How : uint8_t {
            kUnchanged,  // the frame left it as its caller had it
            kUndefined,  // lost; for the return address: the frame is the outermost one
            kSavedAt,    // stored at the address `where`
            kIs,         // `where` is the value itself
        };
        How how = How::kUnchanged;
        Value where;

        bool operator==(const Register&) const = default;
    };

    Value cfa;
    Register returnAddress;
    Register framePointer;
    // The frame of a signal trampoline: its caller was interrupted, not calling, so the caller's
    // address is its exact instruction (not a return address, whose call lies before it).
    bool signalFrame = false;

    bool operator==(const UnwindRule&) const = default;
};

}  // namespace ZEL
