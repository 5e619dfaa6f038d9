#pragma once
// The languages of the installer's texts and their names, codes and Windows LANGIDs, shared by
// the start-up (language choice, translations, result report) and the engine (bundle
// languages, game names).
#include <cstdint>
#include <string>

namespace ZEL {

enum class InstallerLanguage : int32_t {
    None = 0,
    English = 1,
    French = 2,
    German = 3,
    Korean = 4,
    Russian = 5,
    Chinese = 6,
    Taiwanese = 7,
};

// "English" ... "Taiwanese"; "" for None or any other value.
const char* GetLanguageName(InstallerLanguage language);
// "en", "fr", "de", "ko", "ru", "zh-CN", "zh-TW"; "" for None or any other value.
const char* GetLanguageCode(InstallerLanguage language);
// The LANGID: English 9, French 12, German 7, Korean 18, Russian 25, Chinese 2052, Taiwanese
// 1028; 1024 for None or any other value.
uint16_t GetLanguageId(InstallerLanguage language);
// The lower-cased text as a name ("german", "GERMAN"); None for anything else.
InstallerLanguage ParseLanguage(const std::string& text);
// By the primary language (low 10 bits); Chinese (4) by its sub-language (bits 10-15): 1
// Taiwanese, 2 Chinese, any other None.
InstallerLanguage LanguageFromLangId(uint16_t langId);
// Only English, French and German have translations.
bool HasTranslation(InstallerLanguage language);
InstallerLanguage GetDefaultLanguage();

}  // namespace ZEL
