#pragma once
// The language in which the reporter shows its texts: one process-wide language id, 0 until a
// "Language" property named one of the seven languages. It stays from one report to the next.
#include <cstdint>
#include <string_view>

namespace ZEL {

class ReportLanguage {
public:
    // Compares the name exactly (case matters) with "English", "French", "German", "Russian",
    // "Korean", "Chinese" and "Taiwanese", in that order; the first match sets the language id
    // and true comes back. Any other name leaves the id as it was.
    static bool Apply(std::u16string_view name);
    // The language id of the string table's block in use (0 = none chosen: English texts).
    static uint16_t GetId();
    // Sets the id directly (a fresh process starts with 0; tests start from a known one).
    static void SetId(uint16_t language);
};

}  // namespace ZEL
