/*
 * Loads and saves the launcher's settings across two files: the game's file, read and rewritten
 * through GameConfigFile under a lock file and os::ReplaceFile, and the launcher's own INI through
 * QSettings. Load reads both files and settles the command line. A first argument starting with
 * USE_CACHED_COMMAND_LINE reuses the stored line; otherwise the process's line is used and stored
 * without its LPKEY arguments. Load then picks a language from the INI or the system and installs
 * its translators through ApplyLanguage. Save writes the members back, and ResetToDefaults clears
 * both files, keeps language and region, then calls Load again. A process-wide record names the
 * last installed language and its owning object, and NumberLocale reads it.
 */
#include "cinder/cinderui/shell/VeskSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

#include <functional>

#include "cinder/cinderui/shell/gameconfig/GameConfigFile.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/CrashHandlerDebugSection.h"
#include "os/FileLock.h"
#include "os/FileRename.h"
#include "os/Process.h"
#include "text/CommandLine.h"

// The catalogues live in the launcher's resources (rcc, compiled into the shell library).
static void InitialiseTranslationResources()
{
    // Registers the compiled resources so that the ":/veskpatchui/..." paths loaded by
    // ApplyLanguage resolve; Q_INIT_RESOURCE cannot be used inside a namespace, which is why this
    // helper sits at file scope.
    Q_INIT_RESOURCE(veskpatch_translations);
}

namespace ZEL {
namespace {

// Load matches this as a prefix of argv[1]: a first argument starting with it reuses the command
// line stored in the INI instead of the process's own.
const char kCachedCommandLineKeyword[] = "USE_CACHED_COMMAND_LINE";
// Arguments that carry a publisher launcher's key: used by this start, never stored.
const char kLauncherKeyPrefix[] = "LPKEY";

// The translators are the application's, so the language of the figures is one per process
// too; the settings object that installed the catalogue owns it (GUI thread).
struct InstalledLanguage {
    // English until some settings object applies a language; NumberLocale hands this out.
    QLocale locale{QLocale::English, QLocale::AnyCountry};
    // The destructor resets the record only when it is this owner, so destroying an older settings
    // object does not undo a newer one's language.
    const VeskSettings* owner = nullptr;
};

// A function-local static, built on first use, so the record exists before any settings object and
// is shared by all of them.
InstalledLanguage& Installed()
{
    static InstalledLanguage installed;
    return installed;
}

// Joins the arguments, argv[0] included, through JoinCommandLine in UTF-16 so non-ASCII arguments
// survive; with leaveOutKeys, {"veskpatch", "LPKEY=abc", "-x"} joins as if it were {"veskpatch",
// "-x"}.
QString JoinArguments(const std::vector<std::string>& arguments, bool leaveOutKeys)
{
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments) {
        // rfind from position 0 only matches at the start, so this is a starts-with test.
        if (leaveOutKeys && argument.rfind(kLauncherKeyPrefix, 0) == 0)
            continue;
        const QString text = QString::fromUtf8(argument.c_str());
        // text.size() counts UTF-16 code units, the same unit as the utf16() buffer, so the length
        // matches.
        wide.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    }
    const std::u16string joined = JoinCommandLine(wide);
    return QString::fromUtf16(joined.data(), static_cast<int>(joined.size()));
}

// The game file as it is now: empty when missing; false when it exists but cannot be read.
bool ReadGameConfig(const QString& path, GameConfigFile& config)
{
    // Cleared first so that a missing or unreadable file leaves empty content, never keys from an
    // earlier file.
    config.Clear();
    QFile file(path);
    // A missing file is no error: the caller gets an empty config and its defaults or new values.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    config.Parse(file.readAll().toStdString());
    // Parse has already run on whatever was read, so a caller that gets false must not write this
    // content back.
    return file.error() == QFileDevice::NoError;
}

// Rewrites the game file under "<file>.lock" (which the benchmark takes as well), held from
// reading to the rename of the new file: read, change, replace (os::ReplaceFile). A
// file that exists but cannot be read is left as it is. False when nothing was written.
bool RewriteGameConfig(const QString& path, const std::function<void(GameConfigFile&)>& change)
{
    // The folder is made first so that both the lock file and the new file can be created on a
    // first run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    os::FileLock lock;
    // Any nonzero result from Lock counts as failure, and nothing is read or written.
    if (lock.Lock((path + QStringLiteral(".lock")).toStdString()) != 0)
        return false;
    GameConfigFile config;
    // Refusing to rewrite an unreadable existing file keeps it from being replaced by only the
    // changed keys.
    if (!ReadGameConfig(path, config))
        return false;
    // The change works on the parsed content, so untouched keys are kept; the comments and blank
    // lines that Parse drops are lost.
    change(config);
    const std::string text = config.Serialize();
    // The benchmark writes the same file through the same replacement, which also removes what
    // a writer of either program left when it was ended in the middle of its rename.
    // A link at the file's place is written through, as the benchmark does.
    os::ReplaceOptions options;
    options.throughLink = true;
    // The path goes to the os layer in the file-system encoding; a zero result counts as written.
    return os::ReplaceFile(QFile::encodeName(path).toStdString(), text.data(), text.size(), options) == 0;
}

// The short code kept as m_languageCode; every language not listed, English included, becomes
// "en", and Chinese becomes "cn".
QString TwoLetterCode(QLocale::Language language)
{
    switch (language) {
    case QLocale::Chinese: return QStringLiteral("cn");
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Korean: return QStringLiteral("ko");
    case QLocale::Russian: return QStringLiteral("ru");
    default: return QStringLiteral("en");
    }
}

// Dropping the country lets, for example, a German system set to Austria match
// QLocale(QLocale::German) in SupportedLanguageName, which compares whole locales.
QLocale SystemLanguageLocale()
{
    return QLocale(QLocale::system().language(), QLocale::AnyCountry);
}

}  // namespace

// The names written as the game's AudioLanguage; anything outside these five becomes "English",
// and LanguageFromName reads each one back as the same language.
QString LocaleLanguageName(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese: return QStringLiteral("Chinese");
    case QLocale::French: return QStringLiteral("French");
    case QLocale::German: return QStringLiteral("German");
    case QLocale::Korean: return QStringLiteral("Korean");
    case QLocale::Russian: return QStringLiteral("Russian");
    default: return QStringLiteral("English");
    }
}

// QT_TRANSLATE_NOOP3 only marks the names for extraction; tr translates at call time, so the name
// follows whichever catalogue is installed then.
QString RegionDisplayName(const QString& code)
{
    static const struct {
        const char* code;
        struct {
            const char* source;
            const char* comment;
        } name;
    } kRegions[] = {
        {"us", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "North America", "Region Select ComboItem")},
        {"europe", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "Europe", "Region Select ComboItem")},
        {"ru", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "Russia", "Region Select ComboItem")},
        {"ko", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "Korea", "Region Select ComboItem")},
        {"cn", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "China", "Region Select ComboItem")},
        {"tw", QT_TRANSLATE_NOOP3("ZEL::VeskSettings", "Taiwan", "Region Select ComboItem")},
    };
    for (const auto& region : kRegions)
        if (code == QLatin1String(region.code))
            return VeskSettings::tr(region.name.source, region.name.comment);
    // Any code not in the table, including one that differs only in case, gives an empty string.
    return QString();
}

VeskSettings::VeskSettings(QObject* parent) : QObject(parent)
{
    // Each settings object registers the resources before any ApplyLanguage call needs the
    // catalogue paths.
    InitialiseTranslationResources();
}

VeskSettings::~VeskSettings()
{
    // A QTranslator removes itself from the application when deleted, so no removeTranslator call
    // is needed here.
    delete m_appTranslator;
    delete m_qtTranslator;
    // Only the owner resets the record to English; if another settings object applied a language
    // later, its record stands.
    if (Installed().owner == this)
        Installed() = InstalledLanguage();
}

QLocale VeskSettings::NumberLocale()
{
    QLocale locale = Installed().locale;
    // Without group separators, 1234.5 never becomes 1,234.5, while the decimal separator still
    // follows the language.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Only English, French and German count, and the locale must equal the plain language locale, so
// Russian or German with a non-default country both give "English".
QString VeskSettings::SupportedLanguageName(const QLocale& locale)
{
    const QLocale::Language supported[] = {QLocale::English, QLocale::French, QLocale::German};
    for (QLocale::Language language : supported)
        if (locale == QLocale(language))
            return LocaleLanguageName(locale);
    return QStringLiteral("English");
}

// Case-insensitive match on the name; "Taiwanese" also gives Chinese, and an unknown or empty name
// gives English.
QLocale::Language VeskSettings::LanguageFromName(const QString& name)
{
    static const struct {
        const char* name;
        QLocale::Language language;
    } kLanguages[] = {
        {"English", QLocale::English},   {"German", QLocale::German}, {"French", QLocale::French},
        {"Russian", QLocale::Russian},   {"Korean", QLocale::Korean}, {"Chinese", QLocale::Chinese},
        {"Taiwanese", QLocale::Chinese},
    };
    for (const auto& entry : kLanguages)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.language;
    return QLocale::English;
}

std::vector<std::string> VeskSettings::ProcessArguments() const
{
    // An empty m_arguments means SetProcessArguments was never given any, so the process's real
    // command line is used.
    return m_arguments.empty() ? os::GetOwnCommandLine() : m_arguments;
}

void VeskSettings::Load()
{
    GameConfigFile game;
    (void)ReadGameConfig(GameConfigPath(), game);  // an unreadable file reads as defaults
    bool isNumber = false;
    // A missing key reads as "1", which matches the member's default.
    m_windowMode = QString::fromStdString(game.Value("Video", "WindowMode", "1")).toInt(&isNumber);
    if (!isNumber)
        m_windowMode = 0;  // as an INI value that is no integer reads
    const QString audioName = QString::fromUtf8(game.Value("Audio", "AudioLanguage", "").c_str());

    QSettings patcher(PatcherConfigPath(), QSettings::IniFormat);
    // The codec is set before any read so that non-ASCII values such as the command line decode as
    // UTF-8.
    patcher.setIniCodec("UTF-8");
    m_streamingMode = patcher.value(QStringLiteral("Patcher/StreamingMode"), 0).toInt();
    m_maxDownloadSpeed = patcher.value(QStringLiteral("Patcher/MaxDownloadSpeed"), 0).toInt();
    m_expansionPack = patcher.value(QStringLiteral("Patcher/ExpansionPack"), -1).toInt();
    // Any nonzero stored value enables P2P; Save writes back only 1 or 0.
    m_allowP2P = patcher.value(QStringLiteral("Patcher/AllowP2P"), 1).toInt() != 0;
    m_region = patcher.value(QStringLiteral("Patcher/Region"), QLatin1String("")).toString();
    QString languageName = patcher.value(QStringLiteral("Patcher/Language"), QString()).toString();

    const std::vector<std::string> arguments = ProcessArguments();
    // argv[1] only has to start with the keyword, so "USE_CACHED_COMMAND_LINE=1" also counts; a
    // lone argv[0] never uses the cache.
    if (arguments.size() > 1 && arguments[1].rfind(kCachedCommandLineKeyword, 0) == 0) {
        // The cached line is the one stored by an earlier uncached start, which left out LPKEY
        // arguments.
        m_commandLine = patcher.value(QStringLiteral("Patcher/CommandLine"), QString()).toString();
        m_usesCachedCommandLine = true;
    } else {
        // This start keeps its full line, keys included; the stored copy leaves LPKEY arguments
        // out, so a key never reaches the file.
        m_commandLine = JoinArguments(arguments, false);
        m_usesCachedCommandLine = false;
        patcher.setValue(QStringLiteral("Patcher/CommandLine"), JoinArguments(arguments, true));
    }

    // Only a start without a stored language asks the system; the chosen name is stored, so later
    // starts keep it even if the system language changes.
    if (languageName.isEmpty()) {
        m_languageLocale = SystemLanguageLocale();
        // A Russian system, for example, stores "English", since only three languages are
        // supported.
        languageName = SupportedLanguageName(m_languageLocale);
        patcher.setValue(QStringLiteral("Patcher/Language"), languageName);
    }
    // ApplyLanguage sets m_languageLocale again, replacing the system locale set above.
    ApplyLanguage(languageName);
    // An empty name leaves the default QLocale, which Save treats as unset and writes back as an
    // empty value.
    m_audioLocale = audioName.isEmpty() ? QLocale() : QLocale(LanguageFromName(audioName), QLocale::AnyCountry);

    patcher.beginGroup(QStringLiteral("Patcher"));
    patcher.remove(QStringLiteral("VerifySslPeer"));
    patcher.endGroup();
}

void VeskSettings::ApplyLanguage(const QString& name)
{
    // The locale's name gives the catalogue path; German becomes "de_DE", so the app catalogue is
    // ":/veskpatchui/veskpatch_de_DE".
    const QLocale locale(LanguageFromName(name), QLocale::AnyCountry);
    // The old translators are removed and deleted before new ones load, so this object never has
    // more than one pair installed.
    if (m_appTranslator) {
        QCoreApplication::removeTranslator(m_appTranslator);
        delete m_appTranslator;
        m_appTranslator = nullptr;
    }
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    m_qtTranslator = new QTranslator();
    // A translator that fails to load is kept but not installed; it is deleted on the next call or
    // in the destructor.
    if (m_qtTranslator->load(QStringLiteral(":/veskpatchui/Resources/qt_") + locale.name()))
        QCoreApplication::installTranslator(m_qtTranslator);
    m_appTranslator = new QTranslator();
    const bool catalogue = m_appTranslator->load(QStringLiteral(":/veskpatchui/veskpatch_") + locale.name());
    if (catalogue)
        QCoreApplication::installTranslator(m_appTranslator);
    m_languageLocale = locale;
    // The code follows the requested language even when no catalogue was found.
    m_languageCode = TwoLetterCode(locale.language());
    // A language without a catalogue reads in English, figures included.
    Installed() = InstalledLanguage{catalogue ? locale : QLocale(QLocale::English, QLocale::AnyCountry), this};
    // tr already sees the catalogue installed just above, so the debug section gets the name in
    // the new language.
    const QString displayName = tr("VESK - Patcher");
    SetDebugSectionValue(u"ApplicationDisplayName", reinterpret_cast<const char16_t*>(displayName.utf16()));
}

void VeskSettings::SetLanguage(const QLocale& locale)
{
    // Any locale is narrowed to a supported name first, so a Korean locale installs the English
    // catalogue.
    ApplyLanguage(SupportedLanguageName(locale));
}

void VeskSettings::Save()
{
    // An audio locale equal to the default means unset and is written as an empty value; otherwise
    // its game name, such as "French".
    const std::string audio =
        m_audioLocale != QLocale() ? LocaleLanguageName(m_audioLocale).toStdString() : std::string();
    const int windowMode = m_windowMode;
    // Nothing is reported when the game file cannot be written.
    (void)RewriteGameConfig(GameConfigPath(), [&](GameConfigFile& game) {
        game.SetValue("Video", "WindowMode", std::to_string(windowMode));
        game.SetValue("Audio", "AudioLanguage", audio);
    });

    QSettings patcher(PatcherConfigPath(), QSettings::IniFormat);
    patcher.setIniCodec("UTF-8");
    // Stored as a supported name, so from here the INI holds only English, French or German;
    // CommandLine is written only by Load.
    patcher.setValue(QStringLiteral("Patcher/Language"), SupportedLanguageName(m_languageLocale));
    patcher.setValue(QStringLiteral("Patcher/Region"), m_region);
    patcher.setValue(QStringLiteral("Patcher/StreamingMode"), m_streamingMode);
    patcher.setValue(QStringLiteral("Patcher/MaxDownloadSpeed"), m_maxDownloadSpeed);
    patcher.setValue(QStringLiteral("Patcher/ExpansionPack"), m_expansionPack);
    patcher.setValue(QStringLiteral("Patcher/AllowP2P"), m_allowP2P ? 1 : 0);
}

// The game file is left with only AudioLanguage, set to the system's supported language name. The
// INI keeps only language and region, and Load then takes the defaults for every missing key.
void VeskSettings::ResetToDefaults()
{
    m_languageLocale = SystemLanguageLocale();
    const QString name = SupportedLanguageName(m_languageLocale);
    (void)RewriteGameConfig(GameConfigPath(), [&](GameConfigFile& game) {
        game.Clear();
        game.SetValue("Audio", "AudioLanguage", name.toStdString());
    });
    {
        // Scoped, so that QSettings writes its changes out when destroyed, before Load opens the
        // same file again.
        QSettings patcher(PatcherConfigPath(), QSettings::IniFormat);
        patcher.setIniCodec("UTF-8");
        patcher.clear();
        patcher.setValue(QStringLiteral("Patcher/Language"), name);
        // The region the player chose survives the reset.
        patcher.setValue(QStringLiteral("Patcher/Region"), m_region);
    }
    Load();
}

}  // namespace ZEL
