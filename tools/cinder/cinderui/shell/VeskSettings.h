#pragma once
// The launcher's settings model: the player's choices for the launcher ("veskpatch.cfg", Qt INI)
// and for the game ("vesk.cfg", the game's own INI style), the launcher's command line, and the
// language of every text of the launcher (its installed translators).
#include <QLocale>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QTranslator;

namespace ZEL {

// Table B: the game's name of a locale's language.
QString LocaleLanguageName(const QLocale& locale);
// The display name of a region code ("us", "europe", "ru", "ko", "cn", "tw"); empty for others.
QString RegionDisplayName(const QString& code);

class VeskSettings : public QObject {
    Q_OBJECT

public:
    explicit VeskSettings(QObject* parent = nullptr);
    ~VeskSettings() override;

    void Load();
    void Save();
    void ResetToDefaults();

    void ApplyLanguage(const QString& name);
    void SetLanguage(const QLocale& locale);

    // The language of the catalogue installed last, as the launcher's figures ("390,6 KB/s")
    // write their numbers: its decimal separator, no group separator. English before any
    // settings applied a language, and again once the settings that applied it are gone.
    static QLocale NumberLocale();

    static QString SupportedLanguageName(const QLocale& locale);
    static QLocale::Language LanguageFromName(const QString& name);

    QLocale LanguageLocale() const { return m_languageLocale; }
    QString LanguageCode() const { return m_languageCode; }
    QString LanguageName() const { return SupportedLanguageName(m_languageLocale); }
    QString Region() const { return m_region; }
    QLocale AudioLocale() const { return m_audioLocale; }
    int WindowMode() const { return m_windowMode; }
    int StreamingMode() const { return m_streamingMode; }
    bool AllowP2P() const { return m_allowP2P; }
    int MaxDownloadSpeed() const { return m_maxDownloadSpeed; }
    int ExpansionPack() const { return m_expansionPack; }
    QString CommandLine() const { return m_commandLine; }
    bool UsesCachedCommandLine() const { return m_usesCachedCommandLine; }

    void SetRegion(const QString& region) { m_region = region; }
    void SetAudioLocale(const QLocale& locale) { m_audioLocale = locale; }
    void SetWindowMode(int mode) { m_windowMode = mode; }
    void SetStreamingMode(int mode) { m_streamingMode = mode; }
    void SetAllowP2P(bool allow) { m_allowP2P = allow; }
    void SetMaxDownloadSpeed(int speed) { m_maxDownloadSpeed = speed; }
    void SetExpansionPack(int pack) { m_expansionPack = pack; }

    // The arguments Load takes as the process's command line (argv[0] first); by default the
    // process's own.
    void SetProcessArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

private:
    std::vector<std::string> ProcessArguments() const;

    QLocale m_languageLocale{QLocale::English, QLocale::AnyCountry};
    QString m_region{QLatin1String("")};
    QString m_languageCode;
    QLocale m_audioLocale;
    QTranslator* m_qtTranslator = nullptr;
    QTranslator* m_appTranslator = nullptr;
    int m_windowMode = 1;
    int m_streamingMode = 0;
    bool m_allowP2P = true;
    int m_maxDownloadSpeed = 0;
    int m_expansionPack = -1;
    QString m_commandLine;
    bool m_usesCachedCommandLine = false;
    std::vector<std::string> m_arguments;
};

}  // namespace ZEL
