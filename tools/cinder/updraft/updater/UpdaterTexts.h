#pragma once
// The updater's texts: the dialog's caption and button in English, German or French, and the
// messages (string ids 3 to 8; 3 to 7 translated, the signature notice English in every language).
#include <QString>
#include <QTranslator>

#include <memory>

namespace ZEL {

enum class UpdaterLanguage { kEnglish, kGerman, kFrench };

// The language of messages as the environment names it: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG ("de_DE.UTF-8" -> German, "fr" -> French); English otherwise.
UpdaterLanguage ChooseUpdaterLanguage(const char* lcAll, const char* lcMessages, const char* lang);
UpdaterLanguage UpdaterLanguageFromEnvironment();

// Qt's own texts (the Yes and No of the message boxes) in the language, from Qt's catalogues
// built into the updater: the translator, installed in the application until it is destroyed,
// or null for English.
std::unique_ptr<QTranslator> InstallQtTranslation(UpdaterLanguage language);

QString DialogCaption(UpdaterLanguage language);
QString CancelButtonText(UpdaterLanguage language);

enum UpdaterString {
    kNoPermissionText = 3,    // the package file cannot be created (#6001)
    kDownloadFailedText = 4,  // caption, and the start of the failure text
    kCancelQuestionText = 5,
    kLaunchFailedText = 6,  // the package cannot be started (#6003)
    kUpdateFailedText = 7,  // caption of the launch failure and of the signature notice
    kSignatureText = 8,     // the signature notice, %1 = the error number (#6005)
};

QString LoadResString(UpdaterString id, UpdaterLanguage language = UpdaterLanguage::kEnglish);

// The signature notice for a refused package: text 8 with the number, then, when the check gave
// one, its sentence on what it refused (a weak digest by name, bytes no signature covers).
QString SignatureNoticeText(int number, const QString& reason);

}  // namespace ZEL
