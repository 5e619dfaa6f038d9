/*
 * Turns a list of frame addresses into stack text and a hash. Each frame is named by the module
 * that holds it or, failing that, by the game's extra range that holds it; both lists must be
 * sorted by base. `full` lists every frame placed, and `own` lists only the offsets inside the
 * executable. The hash prefers `own`.
 */
#include "VeskErrorHandler/stackwalk/StackTraceText.h"

#include <algorithm>

#include "text/FormatText.h"

namespace ZEL {
namespace {

// The last element whose base is not above the address, or nullptr.
template <typename T>
const T* LastAtOrBelow(const std::vector<T>& sorted, uint64_t address)
{
    // upper_bound finds the first element whose base is above the address. The element before it
    // is the only candidate, and the caller still checks it by size.
    auto after = std::upper_bound(sorted.begin(), sorted.end(), address,
                                  [](uint64_t value, const T& item) { return value < item.base; });
    return after == sorted.begin() ? nullptr : &*(after - 1);
}

}  // namespace

StackTraceTexts DescribeStackFrames(const std::vector<uint64_t>& frames, const std::vector<DumpModule>& modules,
                                    const std::vector<ExtraRange>& ranges, const std::u16string& executableName)
{
    StackTraceTexts texts;
    for (uint64_t address : frames) {
        const DumpModule* module = LastAtOrBelow(modules, address);
        // Modules are tried first. An address past the candidate module's end falls through to the
        // extra ranges, and an address in neither adds nothing to either text.
        if (module != nullptr && address - module->base < module->size) {
            const uint64_t offset = address - module->base;
            const std::u16string name = module->FileName();
            // The name test is exact, so executableName must already be lower-cased like the
            // module paths.
            if (name == executableName) {
                texts.own += FormatTextString(u"{0:X8} ", offset);
            }
            texts.full += FormatTextString(u"{0}+{1:X8} ", name.c_str(), offset);
            continue;
        }
        const ExtraRange* range = LastAtOrBelow(ranges, address);
        if (range != nullptr && range->Holds(address)) {
            texts.full += FormatTextString(u"{0:X8}+{1:X8} ", range->identifier, address - range->base);
        }
    }
    return texts;
}

uint32_t HashStackTraceText(const std::u16string& text)
{
    // FNV-1 over UTF-16 units folded to lower case in A-Z, so "AB" and "ab" hash alike.
    uint32_t hash = 2166136261u;
    for (char16_t c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        hash = (hash * 16777619u) ^ c;
    }
    return hash;
}

uint32_t StackTraceHash(const StackTraceTexts& texts)
{
    // When the executable has frames, only they are hashed, so frames outside it do not change the
    // hash.
    return HashStackTraceText(texts.own.empty() ? texts.full : texts.own);
}

std::u16string FormatStackTraceHash(uint32_t hash)
{
    return FormatTextString(u"{0:X8}", hash);
}

}  // namespace ZEL
