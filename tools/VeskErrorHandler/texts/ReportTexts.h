#pragma once
// Loading the reporter's texts in the chosen language, formatting them, and the error number
// that the error pages and the internal-error box show.
#include <cstdint>
#include <string>

#include "text/FormatText.h"

namespace ZEL {

// The longest text LoadText hands out; longer entries are cut.
constexpr size_t kMaxLoadedText = 4095;

// The text of an id in the language of ReportLanguage: true and the text, or false (missing or
// empty) with out unchanged.
bool LoadText(uint16_t id, std::u16string& out);
// The same in a given language (0: English).
bool LoadTextIn(uint16_t language, uint16_t id, std::u16string& out);

// The text of an id formatted with FormatText and the arguments; empty when it cannot be loaded.
template <class... Ts>
std::u16string LoadFormattedText(uint16_t id, const Ts&... args)
{
    std::u16string format;
    if (!LoadText(id, format))
        return std::u16string();
    return FormatTextString(format.c_str(), args...);
}

// "{0}" of the code without a system error, "{0}:{1:D4}" with one up to 9999 and "{0}:{1:X8}"
// above: 2005:0007, 2001, 1006:00002EFD.
std::u16string FormatErrorNumber(uint32_t code, uint32_t systemError);

}  // namespace ZEL
