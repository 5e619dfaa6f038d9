/*
 * Builds the unwind rules the stack-walk tests expect from small factories: a value is an offset
 * from the stack pointer, frame pointer or CFA, optionally read through, and a register rule says
 * how the caller's value is found. CallFrame puts these together into a whole rule with the return
 * address fixed. The stream operators print values, register rules and whole rules in a compact
 * form, so a failed expectation shows both sides readably.
 */
#pragma once
// Unwind rules as the tests write them, and as a failed expectation prints them.
#include <cstdint>
#include <ostream>

#include "VeskErrorHandler/stackwalk/UnwindRule.h"

namespace ZEL {

namespace test {

using Base = UnwindRule::Value::Base;
using How = UnwindRule::Register::How;

// With dereference true the value is the word stored at the address rather than the address
// itself, so Sp(8, true) prints as [rsp+8].
inline UnwindRule::Value Sp(int64_t offset, bool dereference = false)
{
    return {Base::kStackPointer, offset, dereference};
}
inline UnwindRule::Value Fp(int64_t offset, bool dereference = false)
{
    return {Base::kFramePointer, offset, dereference};
}
inline UnwindRule::Value Cfa(int64_t offset, bool dereference = false)
{
    return {Base::kCfa, offset, dereference};
}

// SavedAt means the caller's value is stored at the address the value gives, while Is means the
// value itself is the caller's value; the printer shows them as "at ..." and "is ...".
inline UnwindRule::Register SavedAt(UnwindRule::Value where)
{
    return {How::kSavedAt, where};
}
inline UnwindRule::Register Is(UnwindRule::Value value)
{
    return {How::kIs, value};
}
inline UnwindRule::Register Unchanged()
{
    return {};
}
// Unchanged returns a default Register as UnwindRule defines it, while Undefined names its How
// explicitly and leaves the value default.
inline UnwindRule::Register Undefined()
{
    return {How::kUndefined, {}};
}

// A frame whose return address lies at CFA-8, as every call leaves it.
inline UnwindRule CallFrame(UnwindRule::Value cfa, UnwindRule::Register framePointer = Unchanged())
{
    // signalFrame stays at whatever UnwindRule's default is, so a rule built here never prints ",
    // signal frame".
    UnwindRule rule;
    rule.cfa = cfa;
    // With Sp(16) as the CFA the return address is read from rsp+16-8, that is rsp+8.
    rule.returnAddress = SavedAt(Cfa(-8));
    rule.framePointer = framePointer;
    return rule;
}

}  // namespace test

inline std::ostream& operator<<(std::ostream& out, const UnwindRule::Value& value)
{
    // Only kCfa and kStackPointer are tested, so any other base prints as rbp.
    const char* base = value.base == UnwindRule::Value::Base::kCfa            ? "cfa"
                       : value.base == UnwindRule::Value::Base::kStackPointer ? "rsp"
                                                                              : "rbp";
    // A negative offset brings its own minus sign from the integer output and a non-negative one
    // gets a '+', so Cfa(-8) prints cfa-8 and Sp(0, true) prints [rsp+0].
    out << (value.dereference ? "[" : "") << base << (value.offset < 0 ? "" : "+") << value.offset
        << (value.dereference ? "]" : "");
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const UnwindRule::Register& how)
{
    switch (how.how) {
    case UnwindRule::Register::How::kUnchanged: return out << "unchanged";
    case UnwindRule::Register::How::kUndefined: return out << "undefined";
    case UnwindRule::Register::How::kSavedAt: return out << "at " << how.where;
    case UnwindRule::Register::How::kIs: return out << "is " << how.where;
    }
    // Reached only for a How outside the four cases, which then prints nothing.
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const UnwindRule& rule)
{
    // CallFrame(Sp(16)) prints as {cfa rsp+16, return address at cfa-8, rbp unchanged}.
    return out << "{cfa " << rule.cfa << ", return address " << rule.returnAddress << ", rbp " << rule.framePointer
               << (rule.signalFrame ? ", signal frame}" : "}");
}

}  // namespace ZEL
