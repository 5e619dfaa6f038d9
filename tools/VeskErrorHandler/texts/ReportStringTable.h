#pragma once
// The reporter's string table, compiled in: every text the reporter shows, in seven languages.
// Each language block holds the same ids with the same placeholders and link markup, so one
// formatting call serves every language.
#include <cstdint>
#include <span>

namespace ZEL {

// Language ids under which the blocks are stored.
constexpr uint16_t kLanguageEnglish = 9;
constexpr uint16_t kLanguageFrench = 12;
constexpr uint16_t kLanguageGerman = 7;
constexpr uint16_t kLanguageRussian = 25;
constexpr uint16_t kLanguageKorean = 18;
constexpr uint16_t kLanguageChineseSimplified = 2052;
constexpr uint16_t kLanguageChineseTraditional = 1028;

struct ReportString {
    uint16_t id;
    const char16_t* text;
};

struct ReportStringBlock {
    uint16_t language;
    std::span<const ReportString> strings;
};

class ReportStringTable {
public:
    // The seven blocks, English first.
    static std::span<const ReportStringBlock> GetBlocks();
    // The block stored under the language id, or null. Language 0 (none chosen yet) reads the
    // English block.
    static const ReportStringBlock* FindBlock(uint16_t language);
    // The text of an id in a language, or null when the block or the id is missing.
    static const char16_t* Find(uint16_t language, uint16_t id);
};

}  // namespace ZEL
