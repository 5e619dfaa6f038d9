/*
 * Checks the updater's URL helpers and its localized texts. These cover percent-encoding of the
 * version, taking the file name from a download address, adding the version query, choosing a
 * language from locale variables, and loading captions and messages per language.
 */
#include <gtest/gtest.h>

#include <QString>

#include "cinder/updraft/updater/UpdaterTexts.h"
#include "cinder/updraft/updater/UpdaterUrl.h"

namespace ZEL {
namespace {

// Converts UTF-16 text to UTF-8 through QString so results compare as byte strings and print
// readably on failure.
std::string Utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

// Only A-Z, a-z and 0-9 pass through. Every other character is written as its UTF-8 bytes in
// uppercase %XX form. For example, "2.0 beta" gives '.' 0x2E as %2E and space 0x20 as %20. A lone
// surrogate becomes the replacement character U+FFFD, bytes EF BF BD, and NUL is encoded as %00
// rather than ending the text.
TEST(PercentEncode, KeepsAsciiLettersAndDigitsOnly)
{
    struct Row {
        std::u16string in;
        std::string out;
    };
    const Row rows[] = {
        {u"2.0 beta", "2%2E0%20beta"},
        {u"1.2.3", "1%2E2%2E3"},
        {u"", ""},
        {u"AZaz09", "AZaz09"},
        {u"a-b_c~d/e?f&g=h%", "a%2Db%5Fc%7Ed%2Fe%3Ff%26g%3Dh%25"},
        {u"\u00E9", "%C3%A9"},
        {u"\u20AC", "%E2%82%AC"},
        {u"\U0001F600", "%F0%9F%98%80"},
        {std::u16string(1, u'\xD800'), "%EF%BF%BD"},  // a lone surrogate
        {std::u16string(1, u'\0'), "%00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.out, Utf8(PercentEncode(row.in))) << row.out;
}

// Both '/' and '\' separate parts, and one trailing separator is ignored. So "patcher/" gives
// "patcher" and "a/b\" gives "b". Text with no separator at all, including a bare file name, gives
// an empty name.
TEST(GetUrlFileName, TakesTheLastPartOfTheAddress)
{
    struct Row {
        std::u16string url;
        std::u16string name;
    };
    const Row rows[] = {
        {u"https://patch.test/patcher/public/live/vesk-live.exe", u"vesk-live.exe"},
        {u"https://patch.test/patcher/", u"patcher"},
        {u"https://patch.test/a\\b.exe", u"b.exe"},
        {u"https://patch.test/a/b\\", u"b"},
        {u"vesk-live.exe", u""},
        {u"", u""},
        {u"/", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Utf8(row.name), Utf8(GetUrlFileName(row.url))) << Utf8(row.url);
}

// An empty version returns the base address unchanged. Otherwise "?version=" is appended with the
// version percent-encoded, as in the PercentEncode cases.
TEST(BuildDownloadUrl, AddsTheVersionQueryOnlyForAVersion)
{
    const std::u16string base = u"https://patch.test/patcher/public/live/vesk-live.exe";
    EXPECT_EQ(Utf8(base), Utf8(BuildDownloadUrl(base, u"")));
    EXPECT_EQ(Utf8(base) + "?version=2%2E0%20beta", Utf8(BuildDownloadUrl(base, u"2.0 beta")));
}

// The arguments are taken in the order LC_ALL, LC_MESSAGES, LANG, and an empty value counts as
// unset. In the row "", "de_AT", "fr_FR", the empty LC_ALL is skipped, so de_AT wins. Only German
// and French are recognized, everything else falls back to English, and "dev" shows that a bare
// "de" prefix does not match.
TEST(UpdaterTexts, LanguageFromTheEnvironment)
{
    struct Row {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        UpdaterLanguage language;
    };
    const Row rows[] = {
        {nullptr, nullptr, "de_DE.UTF-8", UpdaterLanguage::kGerman},
        {nullptr, nullptr, "fr_FR.UTF-8", UpdaterLanguage::kFrench},
        {nullptr, nullptr, "fr", UpdaterLanguage::kFrench},
        {nullptr, nullptr, "en_GB.UTF-8", UpdaterLanguage::kEnglish},
        {nullptr, nullptr, "es_ES.UTF-8", UpdaterLanguage::kEnglish},
        {nullptr, nullptr, "C", UpdaterLanguage::kEnglish},
        {nullptr, nullptr, nullptr, UpdaterLanguage::kEnglish},
        {nullptr, nullptr, "dev", UpdaterLanguage::kEnglish},
        {"", "de_AT", "fr_FR", UpdaterLanguage::kGerman},
        {"fr_CA.UTF-8", "de_DE", "en_US", UpdaterLanguage::kFrench},
        {nullptr, nullptr, "de_DE@euro", UpdaterLanguage::kGerman},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.language, ChooseUpdaterLanguage(row.lcAll, row.lcMessages, row.lang))
            << (row.lang ? row.lang : "(none)");
}

// Without a language argument, LoadResString returns the English text. The permission and launch
// messages carry fixed error numbers. The signature message has a placeholder, filled here by
// arg(256), that shows the number after #6005.
TEST(UpdaterTexts, CaptionsAndMessages)
{
    EXPECT_EQ("Vesk Patcher Updating", DialogCaption(UpdaterLanguage::kEnglish).toStdString());
    EXPECT_EQ("Vesk-Patcher wird aktualisiert", DialogCaption(UpdaterLanguage::kGerman).toStdString());
    EXPECT_EQ("Mise \xC3\xA0 jour du Vesk Patcher", DialogCaption(UpdaterLanguage::kFrench).toStdString());
    EXPECT_EQ("Cancel", CancelButtonText(UpdaterLanguage::kEnglish).toStdString());
    EXPECT_EQ("Abbrechen", CancelButtonText(UpdaterLanguage::kGerman).toStdString());
    EXPECT_EQ("Annuler", CancelButtonText(UpdaterLanguage::kFrench).toStdString());
    EXPECT_EQ("Download Failed", LoadResString(kDownloadFailedText).toStdString());
    EXPECT_EQ("Cancel Self Update?", LoadResString(kCancelQuestionText).toStdString());
    EXPECT_EQ("Update Failed", LoadResString(kUpdateFailedText).toStdString());
    EXPECT_NE(-1, LoadResString(kNoPermissionText).indexOf(QStringLiteral("(error #6001).")));
    EXPECT_NE(-1, LoadResString(kLaunchFailedText).indexOf(QStringLiteral("(error #6003)")));
    EXPECT_NE(-1, LoadResString(kSignatureText).arg(256).indexOf(QStringLiteral("(error #6005:256).")));
}

// The messages 3 to 7 in German and French; the signature notice stays English in every language.
TEST(UpdaterTexts, MessagesInTheDialogsLanguage)
{
    const struct {
        UpdaterLanguage language;
        UpdaterString id;
        const char* text;
    } rows[] = {
        {UpdaterLanguage::kGerman, kDownloadFailedText, "Download fehlgeschlagen"},
        {UpdaterLanguage::kGerman, kCancelQuestionText, "Selbstaktualisierung abbrechen?"},
        {UpdaterLanguage::kGerman, kUpdateFailedText, "Aktualisierung fehlgeschlagen"},
        {UpdaterLanguage::kGerman, kLaunchFailedText,
         "Die heruntergeladene Datei konnte nicht ausgeführt werden (Fehler #6003)"},
        {UpdaterLanguage::kFrench, kDownloadFailedText, "Échec du téléchargement"},
        {UpdaterLanguage::kFrench, kCancelQuestionText, "Annuler la mise à jour automatique\u00a0?"},
        {UpdaterLanguage::kFrench, kUpdateFailedText, "Échec de la mise à jour"},
        {UpdaterLanguage::kFrench, kLaunchFailedText, "Le fichier téléchargé n'a pas pu être exécuté (erreur #6003)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, LoadResString(row.id, row.language).toStdString());
    for (UpdaterLanguage language : {UpdaterLanguage::kGerman, UpdaterLanguage::kFrench}) {
        EXPECT_NE(-1, LoadResString(kNoPermissionText, language).indexOf(QStringLiteral("#6001)")));
        EXPECT_EQ(LoadResString(kSignatureText), LoadResString(kSignatureText, language));
    }
}

}  // namespace
}  // namespace ZEL
