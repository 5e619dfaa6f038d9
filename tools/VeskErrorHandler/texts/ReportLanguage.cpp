/*
 * Keeps the reporter's language id in one process-wide atomic and turns the seven accepted names
 * into the ids the string table stores its blocks under.
 */
#include "VeskErrorHandler/texts/ReportLanguage.h"

#include <atomic>

#include "VeskErrorHandler/texts/ReportStringTable.h"

namespace ZEL {
namespace {

struct LanguageName {
    std::u16string_view name;
    uint16_t language;
};

// The search order; each id is the one its string table block is stored under.
constexpr LanguageName kLanguageNames[] = {
    {u"English", kLanguageEnglish},
    {u"French", kLanguageFrench},
    {u"German", kLanguageGerman},
    {u"Russian", kLanguageRussian},
    {u"Korean", kLanguageKorean},
    {u"Chinese", kLanguageChineseSimplified},
    {u"Taiwanese", kLanguageChineseTraditional},
};

// Atomic, so a store on one thread and a load on another never see a torn id.
std::atomic<uint16_t> g_language{0};

}  // namespace

bool ReportLanguage::Apply(std::u16string_view name)
{
    for (const LanguageName& entry : kLanguageNames) {
        if (entry.name == name) {
            g_language.store(entry.language);
            return true;
        }
    }
    return false;
}

uint16_t ReportLanguage::GetId()
{
    return g_language.load();
}

void ReportLanguage::SetId(uint16_t language)
{
    g_language.store(language);
}

}  // namespace ZEL
