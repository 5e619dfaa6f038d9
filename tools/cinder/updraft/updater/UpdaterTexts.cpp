/*
 * Picks the updater's language from the locale environment and installs Qt's matching catalogue.
 * Every dialog and message text is looked up in per-language tables, falling back to English for a
 * missing entry and to an empty text for an id in no table.
 */
#include "cinder/updraft/updater/UpdaterTexts.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <span>

// Qt's German and French catalogues, compiled into the library as resources under ":/updraft/".
static void InitQtCatalogues()
{
    // Registers the resource file compiled into the library; without this the ":/updraft/" paths
    // are not found.
    Q_INIT_RESOURCE(updraft_qt_translations);
}

namespace ZEL {

UpdaterLanguage ChooseUpdaterLanguage(const char* lcAll, const char* lcMessages, const char* lang)
{
    const char* name = nullptr;
    // The order is LC_ALL, LC_MESSAGES, LANG: the first one set and non-empty decides, even when
    // it names a third language, which then gives English.
    for (const char* candidate : {lcAll, lcMessages, lang}) {
        if (candidate != nullptr && *candidate != '\0') {
            name = candidate;
            break;
        }
    }
    if (name == nullptr)
        return UpdaterLanguage::kEnglish;
    // Two letters, then the end or '_', '.' or '@': "de_AT.UTF-8" and "fr@euro" match, "deu" and
    // "french" do not.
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
    // English needs no catalogue, so no translator is made for it.
    const char* code = language == UpdaterLanguage::kGerman   ? "de"
                       : language == UpdaterLanguage::kFrench ? "fr"
                                                              : nullptr;
    if (code == nullptr)
        return nullptr;
    InitQtCatalogues();
    auto translator = std::make_unique<QTranslator>();
    // A catalogue that fails to load gives null, and Qt keeps its English texts.
    if (!translator->load(QStringLiteral(":/updraft/qt_") + QLatin1String(code)))
        return nullptr;
    // Qt holds the translator only by pointer, so the returned owner must stay alive while the
    // dialog runs.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

namespace {

// The dialog's own texts, under ids of their own beside the messages' string ids.
constexpr int kCaptionText = 1;
constexpr int kCancelButtonText = 2;

struct UpdaterText {
    int id;
    const char* text;  // UTF-8
};

// Every text in one table per language; a text missing from the German or French table is
// shown in English (the signature notice).
// clang-format off
constexpr UpdaterText kEnglish[] = {
    {kCaptionText, "Vesk Patcher Updating"},
    {kCancelButtonText, "Cancel"},
    {kNoPermissionText, "You don't have the necessary permissions to patch. Please restart the patcher with "
                        "administrator privileges (error #6001)."},
    {kDownloadFailedText, "Download Failed"},
    {kCancelQuestionText, "Cancel Self Update?"},
    {kLaunchFailedText, "Downloaded file failed to execute (error #6003)"},
    {kUpdateFailedText, "Update Failed"},
    // A package whose signature does not check out is never started, so the notice says so
    // instead of offering to go on.
    {kSignatureText, "The digital signature of the update could not be verified (error #6005:%1). The update was "
                     "not installed. Please try again later, especially if you are on an untrusted network."},
};

// Neither this table nor the French one has a kSignatureText entry, so that notice is always
// English.
constexpr UpdaterText kGerman[] = {
    {kCaptionText, "Vesk-Patcher wird aktualisiert"},
    {kCancelButtonText, "Abbrechen"},
    {kNoPermissionText, "Ihnen fehlen die nötigen Berechtigungen zum Patchen. Bitte starten Sie den Patcher mit "
                        "Administratorrechten neu (Fehler #6001)."},
    {kDownloadFailedText, "Download fehlgeschlagen"},
    {kCancelQuestionText, "Selbstaktualisierung abbrechen?"},
    {kLaunchFailedText, "Die heruntergeladene Datei konnte nicht ausgeführt werden (Fehler #6003)"},
    {kUpdateFailedText, "Aktualisierung fehlgeschlagen"},
};

constexpr UpdaterText kFrench[] = {
    {kCaptionText, "Mise à jour du Vesk Patcher"},
    {kCancelButtonText, "Annuler"},
    {kNoPermissionText, "Vous n'avez pas les autorisations nécessaires pour effectuer la mise à jour. Veuillez "
                        "redémarrer le patcher avec les droits d'administrateur (erreur #6001)."},
    {kDownloadFailedText, "Échec du téléchargement"},
    {kCancelQuestionText, "Annuler la mise à jour automatique\u00a0?"},
    {kLaunchFailedText, "Le fichier téléchargé n'a pas pu être exécuté (erreur #6003)"},
    {kUpdateFailedText, "Échec de la mise à jour"},
};
// clang-format on

const char* FindText(std::span<const UpdaterText> table, int id)
{
    // A linear search: the first entry with the id wins.
    for (const UpdaterText& text : table)
        if (text.id == id)
            return text.text;
    return nullptr;
}

QString Text(int id, UpdaterLanguage language)
{
    const char* text = nullptr;
    // Only German and French have tables of their own; any other language goes straight to
    // English.
    if (language == UpdaterLanguage::kGerman)
        text = FindText(kGerman, id);
    else if (language == UpdaterLanguage::kFrench)
        text = FindText(kFrench, id);
    if (text == nullptr)
        text = FindText(kEnglish, id);
    // An id missing from every table, English included, gives an empty string rather than null.
    return QString::fromUtf8(text != nullptr ? text : "");
}

}  // namespace

QString DialogCaption(UpdaterLanguage language)
{
    return Text(kCaptionText, language);
}

QString CancelButtonText(UpdaterLanguage language)
{
    return Text(kCancelButtonText, language);
}

QString LoadResString(UpdaterString id, UpdaterLanguage language)
{
    return Text(id, language);
}

QString SignatureNoticeText(int number, const QString& reason)
{
    // The number fills %1; a reason, when there is one, follows after a blank line.
    QString text = LoadResString(kSignatureText).arg(number);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    return text;
}

}  // namespace ZEL
