#pragma once
// The stack text of a walked stack and its 32-bit hash, which names the crash place. Pure.
//
// For every frame address: in a module, "<offset> " (8 or more upper-case hexadecimal digits)
// goes to the own text when the module is the game's executable, and "<file name>+<offset> " to
// the full text in every case; otherwise, in one of the game's extra ranges,
// "<identifier>+<offset from its base> " to the full text; elsewhere nothing. The hash is taken
// over the own text, or over the full text when the own text is empty, so two crashes reached
// from the same code of the executable hash alike whatever system module they end in.
#include <cstdint>
#include <string>
#include <vector>

#include "VeskErrorHandler/stackwalk/DumpModule.h"
#include "VeskErrorHandler/stackwalk/ExtraRange.h"

namespace ZEL {

struct StackTraceTexts {
    std::u16string own;
    std::u16string full;
};

// `modules` and `ranges` sorted by base; `executableName` lower-cased.
StackTraceTexts DescribeStackFrames(const std::vector<uint64_t>& frames, const std::vector<DumpModule>& modules,
                                    const std::vector<ExtraRange>& ranges, const std::u16string& executableName);

// From 2166136261, for each UTF-16 unit c (A-Z taken as a-z): hash = hash * 16777619 xor c.
uint32_t HashStackTraceText(const std::u16string& text);
uint32_t StackTraceHash(const StackTraceTexts& texts);
// The hash as the report carries it: 8 upper-case hexadecimal digits.
std::u16string FormatStackTraceHash(uint32_t hash);

}  // namespace ZEL
