/*
 * Turns the locale environment into one of three languages and gives the updater's caption and
 * Cancel label in that language, while the message texts come in English only. SignatureNoticeText
 * fills the signature notice's number and appends the check's reason.
 */
#include "updraft/UpdaterTexts.h"

#include <cstdlib>
#include <cstring>

namespace ZEL {

UpdaterLanguage ChooseUpdaterLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    // The first variable that is set and non-empty wins, in the order LC_ALL, LC_MESSAGES, LANG;
    // when none is set the language is English.
    const char* name = nullptr;
    for (const char* candidate : {lcAll, lcMessages, lang}) {
        if (candidate != nullptr && *candidate != '\0') {
            name = candidate;
            break;
        }
    }
    if (name == nullptr)
        return UpdaterLanguage::kEnglish;
    // Two letters must be followed by the end or by a territory, codeset or modifier separator:
    // "de_DE.UTF-8" and "fr" match, "deu" does not. A one-letter name such as "C" fails the
    // compare before its third character is read.
    auto is = [&](const char* code) {
        return std::strncmp(name, code, 2) == 0 &&
               (name[2] == '\0' || name[2] == '_' || name[2] == '.' || name[2] == '@');
    };
    if (is("de"))
        return UpdaterLanguage::kGerman;
    if (is("fr"))
        return UpdaterLanguage::kFrench;
    return UpdaterLanguage::kEnglish;
}

UpdaterLanguage UpdaterLanguageFromEnvironment()
{
    return ChooseUpdaterLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

QString DialogCaption(UpdaterLanguage language)
{
    switch (language) {
    case UpdaterLanguage::kGerman: return QStringLiteral("Vesk Patcher Aktualisierung");
    // The text is given as UTF-8 bytes, hence fromUtf8.
    case UpdaterLanguage::kFrench: return QString::fromUtf8("Mise \xC3\xA0 jour de VeskPatch");
    // English, and any value outside the enum, leaves the switch and falls through to the English
    // caption below.
    case UpdaterLanguage::kEnglish: break;
    }
    return QStringLiteral("Vesk Patcher Updating");
}

QString CancelButtonText(UpdaterLanguage language)
{
    switch (language) {
    case UpdaterLanguage::kGerman: return QStringLiteral("Abbrechen");
    case UpdaterLanguage::kFrench: return QStringLiteral("Annuler");
    case UpdaterLanguage::kEnglish: break;
    }
    return QStringLiteral("Cancel");
}

QString LoadResString(UpdaterString id)
{
    switch (id) {
    case kNoPermissionText:
        return QStringLiteral(
            "You don't have the necessary permissions to patch. Please restart the patcher "
            "with administrator privileges (error #6001).");
    case kDownloadFailedText: return QStringLiteral("Download Failed");
    case kCancelQuestionText: return QStringLiteral("Cancel Self Update?");
    case kLaunchFailedText: return QStringLiteral("Downloaded file failed to execute (error #6003)");
    case kUpdateFailedText: return QStringLiteral("Update Failed");
    case kSignatureText:
        // A package whose signature does not check out is never started, so the notice says
        // so instead of offering to go on.
        return QStringLiteral(
            "The digital signature of the update could not be verified (error #6005:%1). "
            "The update was not installed. Please try again later, especially if you are "
            "on an untrusted network.");
    }
    // An id that no case handles gives an empty text.
    return QString();
}

QString SignatureNoticeText(int number, const QString& reason)
{
    // The number fills %1, so 265 gives "error #6005:265"; a non-empty reason follows after a
    // blank line.
    QString text = LoadResString(kSignatureText).arg(number);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return text;
}

}  // namespace ZEL
