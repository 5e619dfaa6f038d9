/*
 * Looks up each language's name, code and LANGID in one table and maps text and LANGIDs back to
 * languages. An unknown language gives "", 1024 or None.
 */
#include "VeskInstaller/engine/InstallerLanguage.h"

#include <cctype>

namespace ZEL {
namespace {

struct LanguageEntry {
    InstallerLanguage language;
    const char* name;
    const char* code;
    uint16_t langId;
    // The lower-case form ParseLanguage accepts.
    const char* option;
};

// Every lookup walks this table in order. A language missing from it gets the fallback values.
constexpr LanguageEntry kLanguages[] = {
    {InstallerLanguage::English, "English", "en", 9, "english"},
    {InstallerLanguage::French, "French", "fr", 12, "french"},
    {InstallerLanguage::German, "German", "de", 7, "german"},
    {InstallerLanguage::Korean, "Korean", "ko", 18, "korean"},
    {InstallerLanguage::Russian, "Russian", "ru", 25, "russian"},
    {InstallerLanguage::Chinese, "Chinese", "zh-CN", 2052, "chinese"},
    {InstallerLanguage::Taiwanese, "Taiwanese", "zh-TW", 1028, "taiwanese"},
};

constexpr uint16_t kUnknownLangId = 1024;
// Chinese shares one primary language. Its variants differ only in the sub-language, so the loop
// below cannot tell them apart.
constexpr uint16_t kPrimaryChinese = 4;

const LanguageEntry* Find(InstallerLanguage language)
{
    for (const LanguageEntry& entry : kLanguages) {
        if (entry.language == language) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

const char* GetLanguageName(InstallerLanguage language)
{
    const LanguageEntry* entry = Find(language);
    return entry != nullptr ? entry->name : "";
}

const char* GetLanguageCode(InstallerLanguage language)
{
    const LanguageEntry* entry = Find(language);
    return entry != nullptr ? entry->code : "";
}

uint16_t GetLanguageId(InstallerLanguage language)
{
    const LanguageEntry* entry = Find(language);
    return entry != nullptr ? entry->langId : kUnknownLangId;
}

InstallerLanguage ParseLanguage(const std::string& text)
{
    // Lower-cased byte by byte, so only ASCII letters change case; "German" and "GERMAN" both
    // match "german".
    std::string lower = text;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const LanguageEntry& entry : kLanguages) {
        if (lower == entry.option) {
            return entry.language;
        }
    }
    return InstallerLanguage::None;
}

InstallerLanguage LanguageFromLangId(uint16_t langId)
{
    // For 1033, primary is 9 and sub is 1, so the loop finds English by its primary alone. 2052
    // gives primary 4 and sub 2, which is Chinese.
    const uint16_t primary = langId & 0x3ff;
    const uint16_t sub = langId >> 10;
    if (primary == kPrimaryChinese) {
        return sub == 1   ? InstallerLanguage::Taiwanese
               : sub == 2 ? InstallerLanguage::Chinese
                          : InstallerLanguage::None;
    }
    for (const LanguageEntry& entry : kLanguages) {
        // Compared against the table's LANGIDs, which for all languages but the two Chinese ones
        // equal their primary language number.
        if (entry.langId == primary) {
            return entry.language;
        }
    }
    return InstallerLanguage::None;
}

bool HasTranslation(InstallerLanguage language)
{
    return language == InstallerLanguage::English || language == InstallerLanguage::French ||
           language == InstallerLanguage::German;
}

InstallerLanguage GetDefaultLanguage()
{
    return InstallerLanguage::English;
}

}  // namespace ZEL
