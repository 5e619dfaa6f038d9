/*
 * Tests the launcher's settings model, the game and patcher config files it reads and writes, and
 * the path and file helpers beside it. Each fixture test first points XDG_CONFIG_HOME at a
 * temporary folder and sets the settings directory name, so every file the model touches lands
 * under that folder. Loaded gives a model its process arguments and then loads it. The tests then
 * read the patcher file back through a fresh QSettings and the game file byte for byte. Language
 * tests check that ApplyLanguage swaps translation catalogues and the number locale, and that
 * destroying the model undoes both.
 */
#include "cinder/cinderui/shell/VeskSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <filesystem>

#include "ShellTestApplication.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

using test::TempFolder;

// Fixture shared by the settings tests; each test gets its own temporary config folder and
// environment.
class VeskSettingsTest : public testing::Test {
protected:
    // Runs before any model is built, so every path the model derives from XDG_CONFIG_HOME and the
    // directory name falls inside m_config.
    void SetUp() override
    {
        test::ShellApplication();
        m_environment.Set("XDG_CONFIG_HOME", m_config.Path().string());
        SetSettingsDirectoryName(QStringLiteral("VESK"));
    }

    // The file locations the model should use: <config>/VESK/, matching the directory name set in
    // SetUp.
    std::string GamePath() const { return m_config / "VESK/vesk.cfg"; }
    std::string PatcherPath() const { return m_config / "VESK/veskpatch.cfg"; }
    // Opens a new QSettings on each call, so the value comes from what is on disk now, not from
    // any object still holding cached data.
    QVariant Stored(const QString& key) const
    {
        QSettings patcher(QString::fromStdString(PatcherPath()), QSettings::IniFormat);
        return patcher.value(key);
    }
    // A model loaded as a launcher started with these arguments.
    std::unique_ptr<VeskSettings> Loaded(std::vector<std::string> arguments = {"/opt/vesk/veskpatch"})
    {
        // Arguments must be set before Load, because Load decides from them whether the cached or
        // the live command line applies.
        auto settings = std::make_unique<VeskSettings>();
        settings->SetProcessArguments(std::move(arguments));
        settings->Load();
        return settings;
    }

    // Declared before m_environment, so members are destroyed in reverse order and the environment
    // goes before the folder it points at.
    TempFolder m_config;
    test::ScopedEnvironment m_environment;
};

// With neither config file present, Load leaves the defaults in place and writes only the patcher
// file.
TEST_F(VeskSettingsTest, FirstStartTakesTheDefaultsAndStoresLanguageAndCommandLine)
{
    auto settings = Loaded({"/opt/vesk/veskpatch", "-depot", "live", "LPKEY=secret", "two words"});
    EXPECT_EQ(1, settings->WindowMode());
    EXPECT_EQ(0, settings->StreamingMode());
    EXPECT_EQ(0, settings->MaxDownloadSpeed());
    EXPECT_EQ(-1, settings->ExpansionPack());
    EXPECT_TRUE(settings->AllowP2P());
    // Checks this together with the next line: the region is an empty string but not a null
    // QString.
    EXPECT_TRUE(settings->Region().isEmpty());
    EXPECT_FALSE(settings->Region().isNull());
    EXPECT_EQ(QLocale(), settings->AudioLocale());
    // The stored language is the system language stripped of its country and mapped to a supported
    // name, so a Russian system would store "English".
    const QString systemLanguage =
        VeskSettings::SupportedLanguageName(QLocale(QLocale::system().language(), QLocale::AnyCountry));
    EXPECT_EQ(systemLanguage, Stored(QStringLiteral("Patcher/Language")).toString());
    // The live command line keeps the publisher's key; the stored one never holds it.
    EXPECT_EQ("/opt/vesk/veskpatch -depot live LPKEY=secret \"two words\"", settings->CommandLine().toStdString());
    // Not cached, because the first real argument is not the cached-command-line keyword.
    EXPECT_FALSE(settings->UsesCachedCommandLine());
    // The stored line drops the LPKEY argument but keeps the quoting of "two words".
    EXPECT_EQ("/opt/vesk/veskpatch -depot live \"two words\"",
              Stored(QStringLiteral("Patcher/CommandLine")).toString().toStdString());
    // Load alone must not create the game config file.
    EXPECT_FALSE(std::filesystem::exists(GamePath()));  // Load writes no game file
}

// Only the first argument after the program path is checked, and only whether it begins with the
// exact upper-case keyword.
TEST_F(VeskSettingsTest, TheCachedCommandLineKeywordIsAPrefixAndCaseSensitive)
{
    const struct {
        const char* first;
        bool cached;
    } rows[] = {
        {"USE_CACHED_COMMAND_LINE", true},
        {"USE_CACHED_COMMAND_LINE_AND_MORE", true},
        {"use_cached_command_line", false},
        {"USE_CACHED", false},
    };
    // Each row resets the stored line first, because a load without the keyword overwrites it with
    // the live one, as the third check shows.
    for (const auto& row : rows) {
        {
            // The inner scope destroys this QSettings before Loaded runs, so its write is flushed
            // to disk before the model reads the file.
            QSettings patcher(QString::fromStdString(PatcherPath()), QSettings::IniFormat);
            patcher.setValue(QStringLiteral("Patcher/CommandLine"), QStringLiteral("stored -depot x"));
        }
        auto settings = Loaded({"veskpatch", row.first});
        EXPECT_EQ(row.cached, settings->UsesCachedCommandLine()) << row.first;
        // For example, the row "USE_CACHED" is not cached, so both the live and the stored line
        // become "veskpatch USE_CACHED".
        const std::string expected = row.cached ? "stored -depot x" : std::string("veskpatch ") + row.first;
        EXPECT_EQ(expected, settings->CommandLine().toStdString()) << row.first;
        EXPECT_EQ(expected, Stored(QStringLiteral("Patcher/CommandLine")).toString().toStdString()) << row.first;
    }
}

// The input has no spaces around "=" and lists Video before Client. Save writes " = ", sorts
// sections by name, adds an Audio section and ends each section with a blank line.
TEST_F(VeskSettingsTest, SaveWritesBothFilesByteForByte)
{
    m_config.Write("VESK/vesk.cfg", "[Video]\r\nWindowMode=0\r\n\r\n[Client]\r\nDefaultVideoPreset = 3\r\n");
    auto settings = Loaded();
    // The value comes from the game file, overriding the default of 1.
    EXPECT_EQ(0, settings->WindowMode());
    settings->SetWindowMode(1);
    settings->SetAllowP2P(false);
    settings->SetRegion(QStringLiteral("europe"));
    settings->SetExpansionPack(2);
    settings->Save();
    EXPECT_EQ(
        "[Audio]\r\nAudioLanguage = \r\n\r\n"
        "[Client]\r\nDefaultVideoPreset = 3\r\n\r\n"
        "[Video]\r\nWindowMode = 1\r\n\r\n",
        TempFolder::Read(GamePath()));
    // Booleans are stored as "0" or "1" in the patcher file.
    EXPECT_EQ("0", Stored(QStringLiteral("Patcher/AllowP2P")).toString().toStdString());
    EXPECT_EQ("europe", Stored(QStringLiteral("Patcher/Region")).toString().toStdString());
    EXPECT_EQ(2, Stored(QStringLiteral("Patcher/ExpansionPack")).toInt());

    // The audio locale is written to the game file as the language's English name.
    settings->SetAudioLocale(QLocale(QLocale::French, QLocale::AnyCountry));
    settings->Save();
    EXPECT_NE(std::string::npos, TempFolder::Read(GamePath()).find("[Audio]\r\nAudioLanguage = French\r\n"));
    // The lock file stays beside the game file; no temporary file is left.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_config / "VESK"))
        files += entry.path().filename() != "veskpatch.cfg" ? 1 : 0;
    EXPECT_EQ(2u, files);
    EXPECT_TRUE(std::filesystem::exists(GamePath() + ".lock"));
}

// Values with commas, quotes and backslashes, keys outside any section, a "General" section and
// nested keys survive a Save as they were written.
TEST_F(VeskSettingsTest, SaveKeepsWhatOtherProgramsWrote)
{
    // Contains a key outside any section, a quoted value with a comma, a trailing backslash and a
    // slash in a key. All of them come back unchanged, and the sectionless key stays first.
    m_config.Write("VESK/vesk.cfg",
                   "Loose = 1, 2\r\n"
                   "[General]\r\nName = \"A, B\"\r\n"
                   "[Paths]\r\nRoot = C:\\Vesk\\\r\nSub/Key = v\r\n"
                   "[Video]\r\nWindowMode = 0\r\n");
    auto settings = Loaded();
    settings->Save();
    EXPECT_EQ(
        "Loose = 1, 2\r\n\r\n"
        "[Audio]\r\nAudioLanguage = \r\n\r\n"
        "[General]\r\nName = \"A, B\"\r\n\r\n"
        "[Paths]\r\nRoot = C:\\Vesk\\\r\nSub/Key = v\r\n\r\n"
        "[Video]\r\nWindowMode = 0\r\n\r\n",
        TempFolder::Read(GamePath()));
}

// ResetToDefaults rewrites both files at once, with no Save, and keeps only the region.
TEST_F(VeskSettingsTest, ResetKeepsTheRegionAndEmptiesBothFiles)
{
    m_config.Write("VESK/vesk.cfg", "[Video]\r\nWindowMode = 0\r\n[Client]\r\nDefaultVideoPreset = 3\r\n");
    // Includes a second group, Tooltips, which the reset must remove.
    m_config.Write("VESK/veskpatch.cfg",
                   "[Patcher]\nRegion=us\nStreamingMode=1\nLanguage=German\n[Tooltips]\nShown=1\n");
    auto settings = Loaded();
    EXPECT_EQ(1, settings->StreamingMode());
    // Checked directly on disk below, so this call alone must persist the defaults.
    settings->ResetToDefaults();
    const QString name =
        VeskSettings::SupportedLanguageName(QLocale(QLocale::system().language(), QLocale::AnyCountry));
    // Video and Client are gone; only the Audio section is left, holding the system language name.
    EXPECT_EQ("[Audio]\r\nAudioLanguage = " + name.toStdString() + "\r\n\r\n", TempFolder::Read(GamePath()));
    QSettings patcher(QString::fromStdString(PatcherPath()), QSettings::IniFormat);
    // Only the Patcher group survives, and within it only Region.
    EXPECT_EQ(QStringList{QStringLiteral("Patcher")}, patcher.childGroups());
    EXPECT_EQ("us", patcher.value(QStringLiteral("Patcher/Region")).toString().toStdString());
    EXPECT_FALSE(patcher.contains(QStringLiteral("Patcher/StreamingMode")));
    EXPECT_EQ(0, settings->StreamingMode());
    // The game file's 0 was discarded, so WindowMode is back at the default of 1.
    EXPECT_EQ(1, settings->WindowMode());
    EXPECT_EQ("us", settings->Region().toStdString());
}

// Each ApplyLanguage call replaces the installed catalogues; texts are read through
// QCoreApplication::translate.
TEST_F(VeskSettingsTest, LanguagesSwitchEveryText)
{
    auto settings = Loaded();
    // Matching is case-insensitive, so "german" selects German.
    settings->ApplyLanguage(QStringLiteral("german"));  // any case
    EXPECT_EQ("de", settings->LanguageCode().toStdString());
    EXPECT_EQ("Nordamerika", RegionDisplayName(QStringLiteral("us")).toStdString());
    EXPECT_EQ("Vesk-Patcher läuft bereits",
              QCoreApplication::translate("QObject", "Vesk Patcher Running", "Error").toStdString());
    // Qt's own catalogue comes along, and the figures take the language's decimal comma.
    EXPECT_EQ("&Ja", QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString());
    // NumberLocale is static and follows the language most recently applied.
    EXPECT_EQ("1023,5", VeskSettings::NumberLocale().toString(1023.5, 'f', 1).toStdString());

    settings->ApplyLanguage(QStringLiteral("French"));
    EXPECT_EQ("fr", settings->LanguageCode().toStdString());
    EXPECT_EQ("Amérique du Nord", RegionDisplayName(QStringLiteral("us")).toStdString());
    EXPECT_EQ("Logiciel manquant\u00a0!",
              QCoreApplication::translate("SoftwareChecker", "Missing Software!", "Software Checker").toStdString());

    // Russian has no catalogue: English texts, the code "ru", and a Save stores English.
    settings->ApplyLanguage(QStringLiteral("Russian"));
    EXPECT_EQ("ru", settings->LanguageCode().toStdString());
    EXPECT_EQ("North America", RegionDisplayName(QStringLiteral("us")).toStdString());
    EXPECT_EQ("1023.5", VeskSettings::NumberLocale().toString(1023.5, 'f', 1).toStdString());
    settings->Save();
    // A Save after an unsupported language stores "English" and not "Russian", while LanguageCode
    // keeps "ru".
    EXPECT_EQ("English", Stored(QStringLiteral("Patcher/Language")).toString().toStdString());

    // An unknown name falls back fully to English: the code also becomes "en", unlike the Russian
    // case.
    settings->ApplyLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ("en", settings->LanguageCode().toStdString());
    EXPECT_EQ(QLocale::English, settings->LanguageLocale().language());

    // The German catalogue goes with the settings that installed it, and so do its figures.
    settings->ApplyLanguage(QStringLiteral("German"));
    // Destroying the model uninstalls its catalogue and restores the "." decimal separator.
    settings.reset();
    EXPECT_EQ("1023.5", VeskSettings::NumberLocale().toString(1023.5, 'f', 1).toStdString());
}

// Static lookups: supported names map to their language, and anything else maps to English.
TEST(VeskSettingsTables, LanguageAndRegionTables)
{
    test::ShellApplication();
    // Taiwanese maps to Chinese, and matching ignores case ("KOREAN").
    EXPECT_EQ(QLocale::Chinese, VeskSettings::LanguageFromName(QStringLiteral("Taiwanese")));
    EXPECT_EQ(QLocale::Korean, VeskSettings::LanguageFromName(QStringLiteral("KOREAN")));
    EXPECT_EQ(QLocale::English, VeskSettings::LanguageFromName(QStringLiteral("Spanish")));
    EXPECT_EQ("Chinese", LocaleLanguageName(QLocale(QLocale::Chinese)).toStdString());
    EXPECT_EQ("English", LocaleLanguageName(QLocale(QLocale::Spanish)).toStdString());
    EXPECT_EQ("German", VeskSettings::SupportedLanguageName(QLocale(QLocale::German)).toStdString());
    EXPECT_EQ("English", VeskSettings::SupportedLanguageName(QLocale(QLocale::Russian)).toStdString());
    // Region codes are matched exactly, so "US" and the empty code both give an empty display
    // name.
    const char* codes[][2] = {{"us", "North America"}, {"europe", "Europe"}, {"ru", "Russia"}, {"ko", "Korea"},
                              {"cn", "China"},         {"tw", "Taiwan"},     {"US", ""},       {"", ""}};
    for (const auto& row : codes)
        EXPECT_EQ(row[1], RegionDisplayName(QString::fromLatin1(row[0])).toStdString()) << row[0];
}

// Paths are built from XDG_CONFIG_HOME plus the current directory name.
TEST(SettingsPaths, FollowTheDirectoryNameAndReadWholeFiles)
{
    TempFolder config;
    test::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", config.Path().string());
    SetSettingsDirectoryName(QStringLiteral("Other"));
    EXPECT_EQ(config / "Other/veskconnect.cfg", ConnectConfigPath().toStdString());
    // An empty directory name still adds its separator, giving the double slash expected below.
    SetSettingsDirectoryName(QString());
    EXPECT_EQ(config.Path().string() + "//vesk.cfg", GameConfigPath().toStdString());
    SetSettingsDirectoryName(QStringLiteral("VESK"));
    EXPECT_EQ(config / "VESK/veskpatch.cfg", PatcherConfigPath().toStdString());

    // Missing, empty and folder paths all read as an empty string. Embedded NUL bytes are kept:
    // the result is 3 bytes, not 1.
    EXPECT_EQ("", ReadWholeFile((config / "missing").c_str()));
    EXPECT_EQ("", ReadWholeFile(config.Write("empty", "").c_str()));
    EXPECT_EQ("", ReadWholeFile(config.Path().c_str()));  // a folder reads as nothing
    EXPECT_EQ(std::string("a\0b", 3), ReadWholeFile(config.Write("bytes", std::string("a\0b", 3)).c_str()));
    // This program carries no resource 103: the named file stands in.
    EXPECT_EQ("<Config/>", LoadEmbeddedConfig(config.Write("veskpatch.xml", "<Config/>").c_str()));
}

}  // namespace
}  // namespace ZEL
