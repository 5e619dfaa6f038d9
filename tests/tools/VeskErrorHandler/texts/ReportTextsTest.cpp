// The reporter's string table: choosing the language by name, loading and formatting texts,
// the error numbers, and the seven language blocks agreeing on ids, placeholders and links.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportStringTable.h"
#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// ReportLanguage keeps its id across calls, so every test starts and ends with id 0; otherwise a
// language applied in one test would change the texts of the next. With id 0 the texts come out in
// English.
class ReportTextsTest : public testing::Test {
protected:
    void SetUp() override { ReportLanguage::SetId(0); }
    void TearDown() override { ReportLanguage::SetId(0); }
};

// before is the id set first, applies is what Apply must return, and after is the id expected once
// Apply has run.
struct LanguageCase {
    uint16_t before;
    std::u16string name;
    bool applies;
    uint16_t after;
};

class ApplyLanguageTest : public ReportTextsTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(ApplyLanguageTest, MatchesTheExactNameOnly)
{
    const LanguageCase& c = GetParam();
    ReportLanguage::SetId(c.before);
    // The cases show that matching is exact: a different case, a trailing blank or an empty name
    // fails and leaves the previous id in place.
    EXPECT_EQ(c.applies, ReportLanguage::Apply(c.name));
    EXPECT_EQ(c.after, ReportLanguage::GetId());
}

INSTANTIATE_TEST_SUITE_P(Names, ApplyLanguageTest,
                         testing::Values(LanguageCase{0, u"English", true, kLanguageEnglish},
                                         LanguageCase{0, u"French", true, kLanguageFrench},
                                         LanguageCase{0, u"German", true, kLanguageGerman},
                                         LanguageCase{0, u"Russian", true, kLanguageRussian},
                                         LanguageCase{0, u"Korean", true, kLanguageKorean},
                                         LanguageCase{0, u"Chinese", true, kLanguageChineseSimplified},
                                         LanguageCase{0, u"Taiwanese", true, kLanguageChineseTraditional},
                                         // No match leaves the id as it was.
                                         LanguageCase{0, u"german", false, 0},
                                         LanguageCase{kLanguageGerman, u"german", false, kLanguageGerman},
                                         LanguageCase{kLanguageFrench, u"GERMAN", false, kLanguageFrench},
                                         LanguageCase{kLanguageFrench, u"German ", false, kLanguageFrench},
                                         LanguageCase{kLanguageKorean, u"", false, kLanguageKorean}));

TEST_F(ReportTextsTest, WindowTitleFollowsTheLanguage)
{
    // Placeholder {0} in the title takes the program name given here.
    EXPECT_EQ(u"Vesk - Error Handler", LoadFormattedText(kTextWindowTitle, u"Vesk"));
    ASSERT_TRUE(ReportLanguage::Apply(u"German"));
    EXPECT_EQ(u"Vesk - Fehlerverwaltung", LoadFormattedText(kTextWindowTitle, u"Vesk"));
    std::u16string cancel;
    ASSERT_TRUE(LoadText(kTextButtonCancel, cancel));
    EXPECT_EQ(u"Abbrechen", cancel);
    // A name that matches nothing keeps German.
    EXPECT_FALSE(ReportLanguage::Apply(u"german"));
    EXPECT_EQ(u"Vesk - Fehlerverwaltung", LoadFormattedText(kTextWindowTitle, u"Vesk"));
}

TEST_F(ReportTextsTest, EnglishTextsBeforeAnyLanguageIsChosen)
{
    std::u16string text;
    ASSERT_TRUE(LoadText(kTextSendLater, text));
    EXPECT_EQ(u"Send later\nThe report will be sent the next time you encounter an error.", text);
    EXPECT_EQ(u"Your error report has been saved to:\n\n<a href=\"/home/p/VESK\">/home/p/VESK</a>",
              LoadFormattedText(kTextSavedContent, u"/home/p/VESK"));
    EXPECT_EQ(u"Cheater has caused Vesk to crash", LoadFormattedText(kTextOverlayInstruction, u"Cheater", u"Vesk"));
}

TEST_F(ReportTextsTest, AMissingTextLeavesTheOutputAlone)
{
    std::u16string text = u"kept";
    // 209 is an id with no text, so LoadText returns false and must not touch its output.
    EXPECT_FALSE(LoadText(209, text));
    EXPECT_EQ(u"kept", text);
    // For a missing id LoadFormattedText yields an empty string rather than reporting failure.
    EXPECT_EQ(u"", LoadFormattedText(209, 1));
    // Once the language id has no block, even a known text id cannot be loaded.
    ReportLanguage::SetId(1031);  // no block stored under this id
    EXPECT_FALSE(LoadText(kTextWindowTitle, text));
    EXPECT_EQ(u"kept", text);
}

struct ErrorNumberCase {
    uint32_t code;
    uint32_t systemError;
    std::u16string expected;
};

class ErrorNumberTest : public testing::TestWithParam<ErrorNumberCase> {};

TEST_P(ErrorNumberTest, Formats)
{
    // The cases give the rule. A zero system error yields the code alone, and one up to 9999 is
    // padded to four decimal digits. Anything larger is written as eight hex digits, so 10000
    // becomes 00002710 and 12029 becomes 00002EFD.
    EXPECT_EQ(GetParam().expected, FormatErrorNumber(GetParam().code, GetParam().systemError));
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorNumberTest,
                         testing::Values(ErrorNumberCase{2005, 7, u"2005:0007"}, ErrorNumberCase{1006, 5, u"1006:0005"},
                                         ErrorNumberCase{2006, 404, u"2006:0404"}, ErrorNumberCase{2001, 0, u"2001"},
                                         ErrorNumberCase{1006, 12029, u"1006:00002EFD"},
                                         ErrorNumberCase{2005, 9999, u"2005:9999"},
                                         ErrorNumberCase{2005, 10000, u"2005:00002710"},
                                         ErrorNumberCase{1300, 0xC0000005u, u"1300:C0000005"}));

TEST_F(ReportTextsTest, ErrorPageTextsCarryTheNumber)
{
    ASSERT_TRUE(ReportLanguage::Apply(u"English"));
    EXPECT_EQ(u"The report couldn't be sent at this time (error #2005:0007). Please try again in a few minutes.",
              LoadFormattedText(kTextSendErrorContent, FormatErrorNumber(2005, 7)));
    ASSERT_TRUE(ReportLanguage::Apply(u"Russian"));
    EXPECT_EQ(u"При подготовке отчета возникла проблема (ошибка #2001).",
              LoadFormattedText(kTextPreparationErrorContent, FormatErrorNumber(2001, 0)));
}

// What a text must keep in every language: its placeholders and its link markup.
std::multiset<std::string> Markers(const char16_t* text)
{
    // The checks work on UTF-8, so the ASCII markup compared below has the same bytes in every
    // language.
    const std::string narrow = ToUtf8(text);
    // A placeholder is "{" digit "}"; a link opens as <a href="{digit}">.
    const auto placeholderAt = [&narrow](size_t at) {
        return at + 2 < narrow.size() && narrow[at] == '{' && narrow[at + 1] >= '0' && narrow[at + 1] <= '9' &&
               narrow[at + 2] == '}';
    };
    const std::string linkOpen = "<a href=\"";
    std::multiset<std::string> markers;
    // Each recognised marker is recorded and skipped whole, and any other byte advances the scan
    // by one. A multiset keeps counts, so a text with {0} twice differs from one with it once.
    for (size_t at = 0; at < narrow.size();) {
        size_t length = 0;
        // Newlines count as markers as well, so a translation must keep the English line breaks.
        // The link opener <a href="{0}"> is one marker of 9 + 5 = 14 bytes, and only when a
        // placeholder and the closing quote and bracket follow it.
        if (placeholderAt(at))
            length = 3;
        else if (narrow.compare(at, linkOpen.size(), linkOpen) == 0 && placeholderAt(at + linkOpen.size()) &&
                 narrow.compare(at + linkOpen.size() + 3, 2, "\">") == 0)
            length = linkOpen.size() + 5;
        else if (narrow.compare(at, 4, "</a>") == 0)
            length = 4;
        else if (narrow[at] == '\n')
            length = 1;
        if (length > 0)
            markers.insert(narrow.substr(at, length));
        // Skipping the whole link opener keeps its placeholder from also being counted on its own.
        at += length > 0 ? length : 1;
    }
    return markers;
}

TEST_F(ReportTextsTest, EveryLanguageHoldsTheSameIdsPlaceholdersAndLinks)
{
    const auto blocks = ReportStringTable::GetBlocks();
    // The first of the seven blocks serves as the English reference, and it must hold 44 distinct
    // ids.
    ASSERT_EQ(7u, blocks.size());
    std::map<uint16_t, std::multiset<std::string>> english;
    for (const ReportString& entry : blocks[0].strings)
        english[entry.id] = Markers(entry.text);
    EXPECT_EQ(44u, english.size());
    for (const ReportStringBlock& block : blocks) {
        std::set<uint16_t> ids;
        for (const ReportString& entry : block.strings) {
            ids.insert(entry.id);
            // Any id in any block must exist in English, with the same markers and a non-empty
            // text.
            ASSERT_TRUE(english.count(entry.id)) << block.language << " " << entry.id;
            EXPECT_EQ(english[entry.id], Markers(entry.text)) << block.language << " " << entry.id;
            EXPECT_NE(u'\0', entry.text[0]);
        }
        // Every id is known to English, the count of distinct ids equals the English count, and no
        // id repeats, so each block holds exactly the English ids once each.
        EXPECT_EQ(english.size(), ids.size()) << block.language;
        EXPECT_EQ(block.strings.size(), ids.size()) << "an id twice in " << block.language;
    }
}

// A German or French text that is still the English one is a line the player reads in English.
// Only texts that read the same in the language are allowed to match.
TEST_F(ReportTextsTest, GermanAndFrenchTranslateEveryId)
{
    // These are the (language, text id) pairs allowed to equal English, which here is only the OK
    // button in German and French.
    const std::set<std::pair<uint16_t, uint16_t>> sameByNature = {{kLanguageGerman, kTextButtonOk},
                                                                  {kLanguageFrench, kTextButtonOk}};
    const ReportStringBlock* english = ReportStringTable::FindBlock(kLanguageEnglish);
    ASSERT_NE(nullptr, english);
    for (uint16_t language : {kLanguageGerman, kLanguageFrench}) {
        for (const ReportString& entry : english->strings) {
            // A null result fails the test as a missing translation before the texts are compared.
            const char16_t* text = ReportStringTable::Find(language, entry.id);
            ASSERT_NE(nullptr, text) << language << " " << entry.id;
            if (!sameByNature.count({language, entry.id})) {
                EXPECT_NE(std::u16string(entry.text), std::u16string(text))
                    << "untranslated in " << language << ": " << ToUtf8(entry.text);
            }
        }
    }
}

// The Debug command tells what happens on this system, in the chosen language.
TEST_F(ReportTextsTest, TheDebugCommandSaysWhatTheSystemDoes)
{
    const struct {
        const char16_t* language;
        const char16_t* title;
    } rows[] = {{u"English", u"Debug\n"}, {u"German", u"Debuggen\n"}, {u"French", u"D\u00e9boguer\n"}};
    for (const auto& row : rows) {
        ASSERT_TRUE(ReportLanguage::Apply(row.language));
        std::u16string text;
        ASSERT_TRUE(LoadText(kTextDebug, text));
        // An index of 0 means the text begins with the heading.
        EXPECT_EQ(0u, text.find(row.title)) << ToUtf8(text);
        // No language's debug text may name Windows.
        EXPECT_EQ(std::u16string::npos, text.find(u"Windows")) << ToUtf8(text);
    }
}

}  // namespace
}  // namespace ZEL
