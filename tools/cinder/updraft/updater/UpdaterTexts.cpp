#include "cinder/updraft/updater/UpdaterTexts.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>

// Qt's German and French catalogues, compiled into the library as resources under ":/updraft/".
static void InitQtCatalogues()
{
    Q_INIT_RESOURCE(updraft_qt_translations);
}

namespace ZEL {

UpdaterLanguage ChooseUpdaterLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* name = nullptr;
    for (const char* candidate : {lcAll, lcMessages, lang}) {
        if (candidate != nullptr && *candidate != '\0') {
            name = candidate;
            break;
        }
    }
    if (name == nullptr)
        return UpdaterLanguage::kEnglish;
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

std::unique_ptr<QTranslator> InstallQtTranslation(UpdaterLanguage language)
{
    const char* code = language == UpdaterLanguage::kGerman   ? "de"
                       : language == UpdaterLanguage::kFrench ? "fr"
                                                              : nullptr;
    if (code == nullptr)
        return nullptr;
    InitQtCatalogues();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral(":/updraft/qt_") + QLatin1String(code)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

QString DialogCaption(UpdaterLanguage language)
{
    switch (language) {
    case UpdaterLanguage::kGerman: return QStringLiteral("Vesk-Patcher wird aktualisiert");
    case UpdaterLanguage::kFrench: return QString::fromUtf8("Mise \xC3\xA0 jour de VeskPatch");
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

namespace {

QString GermanText(UpdaterString id)
{
    switch (id) {
    case kNoPermissionText:
        return QString::fromUtf8(
            "Ihnen fehlen die nötigen Berechtigungen zum Patchen. Bitte starten Sie den Patcher "
            "mit Administratorrechten neu (Fehler #6001).");
    case kDownloadFailedText: return QStringLiteral("Download fehlgeschlagen");
    case kCancelQuestionText: return QStringLiteral("Selbstaktualisierung abbrechen?");
    case kLaunchFailedText:
        return QString::fromUtf8("Die heruntergeladene Datei konnte nicht ausgeführt werden (Fehler #6003)");
    case kUpdateFailedText: return QStringLiteral("Aktualisierung fehlgeschlagen");
    case kSignatureText: break;
    }
    return QString();
}

QString FrenchText(UpdaterString id)
{
    switch (id) {
    case kNoPermissionText:
        return QString::fromUtf8(
            "Vous n'avez pas les autorisations nécessaires pour effectuer la mise à jour. "
            "Veuillez redémarrer le patcher avec les droits d'administrateur (erreur #6001).");
    case kDownloadFailedText: return QString::fromUtf8("Échec du téléchargement");
    case kCancelQuestionText: return QString::fromUtf8("Annuler la mise à jour automatique\u00a0?");
    case kLaunchFailedText: return QString::fromUtf8("Le fichier téléchargé n'a pas pu être exécuté (erreur #6003)");
    case kUpdateFailedText: return QString::fromUtf8("Échec de la mise à jour");
    case kSignatureText: break;
    }
    return QString();
}

}  // namespace

QString LoadResString(UpdaterString id, UpdaterLanguage language)
{
    const QString translated = language == UpdaterLanguage::kGerman   ? GermanText(id)
                               : language == UpdaterLanguage::kFrench ? FrenchText(id)
                                                                      : QString();
    if (!translated.isEmpty())
        return translated;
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
    return QString();
}

QString SignatureNoticeText(int number, const QString& reason)
{
    QString text = LoadResString(kSignatureText).arg(number);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return text;
}

}  // namespace ZEL
