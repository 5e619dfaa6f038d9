// The installer's tables and small functions: languages, the command line, paths, exit codes
// and the translations built from the .ts files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cerrno>
#include <filesystem>

#include "VeskInstaller/engine/InstallerExitCode.h"
#include "VeskInstaller/engine/InstallerLanguage.h"
#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/interface/InstallerCommandLine.h"
#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "config/ConfigFile.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// One language's expected name, code, id and whether a translation catalogue exists for it.
struct LanguageRow {
    InstallerLanguage language;
    const char* name;
    const char* code;
    uint16_t langId;
    bool translated;
};

// gtest prints each parameter with this, so a failure names the language by its enum number.
std::ostream& operator<<(std::ostream& out, const LanguageRow& row)
{
    return out << "language " << static_cast<int>(row.language);
}

class LanguageTable : public testing::TestWithParam<LanguageRow> {};

TEST_P(LanguageTable, NameCodeIdAndBack)
{
    const LanguageRow& row = GetParam();
    EXPECT_STREQ(row.name, GetLanguageName(row.language));
    EXPECT_STREQ(row.code, GetLanguageCode(row.language));
    EXPECT_EQ(row.langId, GetLanguageId(row.language));
    EXPECT_EQ(row.translated, HasTranslation(row.language));
    // None and the out-of-range value 8 share the empty name and id 1024, so only the seven named
    // languages are checked in reverse.
    if (row.language != InstallerLanguage::None && static_cast<int>(row.language) <= 7) {
        EXPECT_EQ(row.language, ParseLanguage(row.name));
        EXPECT_EQ(row.language, LanguageFromLangId(row.langId));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, LanguageTable, testing::Values(
    LanguageRow{InstallerLanguage::None, "", "", 1024, false},
    LanguageRow{InstallerLanguage::English, "English", "en", 9, true},
    LanguageRow{InstallerLanguage::French, "French", "fr", 12, true},
    LanguageRow{InstallerLanguage::German, "German", "de", 7, true},
    LanguageRow{InstallerLanguage::Korean, "Korean", "ko", 18, false},
    LanguageRow{InstallerLanguage::Russian, "Russian", "ru", 25, false},
    LanguageRow{InstallerLanguage::Chinese, "Chinese", "zh-CN", 2052, false},
    LanguageRow{InstallerLanguage::Taiwanese, "Taiwanese", "zh-TW", 1028, false},
    LanguageRow{static_cast<InstallerLanguage>(8), "", "", 1024, false}));
// clang-format on

TEST(Language, ParsingAndLangIds)
{
    // Names match regardless of case; an unknown name or an empty one gives None.
    EXPECT_EQ(InstallerLanguage::German, ParseLanguage("GERMAN"));
    EXPECT_EQ(InstallerLanguage::Korean, ParseLanguage("korean"));
    EXPECT_EQ(InstallerLanguage::None, ParseLanguage("deutsch"));
    EXPECT_EQ(InstallerLanguage::None, ParseLanguage(""));
    EXPECT_EQ(InstallerLanguage::English, GetDefaultLanguage());

    // Most of these match on the low ten bits, the primary language: 0x0c07 & 0x3ff is 7, German's
    // id, and 0x0809 gives 9, English's.
    EXPECT_EQ(InstallerLanguage::German, LanguageFromLangId(0x0407));
    EXPECT_EQ(InstallerLanguage::German, LanguageFromLangId(0x0c07));
    EXPECT_EQ(InstallerLanguage::English, LanguageFromLangId(0x0809));
    EXPECT_EQ(InstallerLanguage::Korean, LanguageFromLangId(0x0412));
    // The Chinese languages need their full table ids, 0x0404 and 0x0804, so 0x0c04 matches
    // neither.
    EXPECT_EQ(InstallerLanguage::Taiwanese, LanguageFromLangId(0x0404));
    EXPECT_EQ(InstallerLanguage::Chinese, LanguageFromLangId(0x0804));
    EXPECT_EQ(InstallerLanguage::None, LanguageFromLangId(0x0c04));
    // 0x0410's low bits, 16, are no table language, so it gives None.
    EXPECT_EQ(InstallerLanguage::None, LanguageFromLangId(0x0410));
}

// One command line: the words as argv including the program path, the Section.Key=value strings it
// must leave in the configuration, and the two ids it must fill.
struct CommandLineRow {
    const char* name;
    std::vector<std::string> words;
    // Section.Key=value of every key the command line set, in the configuration's order.
    std::vector<std::string> values;
    // Empty unless the command line set the matching option.
    std::string affiliateId = "";
    std::string webId = "";
};

std::ostream& operator<<(std::ostream& out, const CommandLineRow& row)
{
    return out << row.name;
}

class CommandLine : public testing::TestWithParam<CommandLineRow> {};

TEST_P(CommandLine, StoresOptionValues)
{
    const CommandLineRow& row = GetParam();
    ConfigFile config;
    InstallerIdentifiers ids;
    // The parse writes option values into the configuration and the affiliate and web ids into
    // ids.
    ParseInstallerCommandLine(row.words, config, ids);
    std::vector<std::string> values;
    std::vector<std::u16string> sections;
    // Flattens the configuration into Section.Key=value strings, section by section and key by key
    // in the order it reports them, so a row lists exactly what was set.
    config.GetSections(sections);
    for (const std::u16string& section : sections) {
        std::vector<std::u16string> keys;
        config.GetKeys(section, keys);
        for (const std::u16string& key : keys) {
            values.push_back(ToUtf8(section) + "." + ToUtf8(key) + "=" + config.GetValue(section, key, ""));
        }
    }
    // The table pins the parser's rules: option names ignore case while values keep theirs, an
    // option as the last word is skipped, the word after an option is its value even if it looks
    // like an option, a repeated option keeps the later value, -channel is hexadecimal (0x1A4 is
    // 420), numbers take their leading digits and 0 when there are none, -resource -1 is stored
    // unsigned as 4294967295, and an unknown option takes no value.
    EXPECT_EQ(row.values, values);
    EXPECT_EQ(row.affiliateId, ids.affiliateId);
    EXPECT_EQ(row.webId, ids.webId);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::Values(
    CommandLineRow{"NoOptions", {"/opt/vesk/veskinstall"}, {}},
    CommandLineRow{"CapitalsMatchValuesKeepCase",
                   {"/opt/VESK/veskinstall", "-SOURCE", "/Media/Disc One"},
                   {"CommandLine.SourcePath=/Media/Disc One"}},
    CommandLineRow{"OptionLastIsIgnored", {"veskinstall", "-language", "German", "-source"},
                   {"Installer.Language=German"}},
    CommandLineRow{"ValueIsNeverAnOption", {"veskinstall", "-source", "-language", "french"},
                   {"CommandLine.SourcePath=-language"}},
    CommandLineRow{"LaterOverwritesEarlier", {"veskinstall", "-webid", "a", "-WebId", "B"},
                   {"CommandLine.WebId=B"}, "", "B"},
    CommandLineRow{"ChannelIsHexadecimal", {"veskinstall", "-channel", "00000000000001A4", "-pid", "4321"},
                   {"CommandLine.ChannelMapping=420", "CommandLine.RemoteProcessId=4321"}},
    CommandLineRow{"NumbersReadTheirLeadingDigits",
                   {"veskinstall", "-resource", "12abc", "-pid", "x", "-channel", "zz"},
                   {"CommandLine.BootstrapperResourceId=12", "CommandLine.ChannelMapping=0",
                    "CommandLine.RemoteProcessId=0"}},
    CommandLineRow{"NegativeResourceIsStoredUnsigned", {"veskinstall", "-resource", "-1"},
                   {"CommandLine.BootstrapperResourceId=4294967295"}},
    CommandLineRow{"EveryOption",
                   {"veskinstall", "-bootstrapper", "/tmp/Boot.exe", "-resource", "200", "-affiliateid",
                    "Aff 1", "-webid", "W2", "-unknown", "-language", "korean"},
                   {"CommandLine.AffiliateId=Aff 1", "CommandLine.BootstrapperFile=/tmp/Boot.exe",
                    "CommandLine.BootstrapperResourceId=200", "CommandLine.WebId=W2",
                    "Installer.Language=korean"},
                   "Aff 1", "W2"}),
    [](const testing::TestParamInfo<CommandLineRow>& info) { return std::string(info.param.name); });
// clang-format on

TEST(CommandLineRole, NonZeroPidMakesTheBackgroundCopy)
{
    // A -pid with a nonzero value marks the background copy; the option name ignores case and a
    // missing value counts as no pid.
    EXPECT_FALSE(VeskInstallApplication::IsBackgroundCommandLine({"veskinstall"}));
    EXPECT_FALSE(VeskInstallApplication::IsBackgroundCommandLine({"veskinstall", "-pid", "0"}));
    EXPECT_FALSE(VeskInstallApplication::IsBackgroundCommandLine({"veskinstall", "-pid"}));
    EXPECT_TRUE(VeskInstallApplication::IsBackgroundCommandLine({"veskinstall", "-PID", "77"}));
    EXPECT_EQ("STABLE-203-3C-821189", VeskInstallApplication::GetBuildVersion());
}

TEST(Paths, CreateDirectoryTreeListsWhatItMade)
{
    test::TempFolder folder;
    const std::u16string base = ToWide(folder.Path().string());
    // With a already present, created below lists only the folders the call itself made.
    std::filesystem::create_directory(folder / "a");
    std::vector<std::u16string> created;
    // The trailing slash adds no entry; entries carry no trailing slash and come parent first.
    EXPECT_TRUE(CreateDirectoryTree(base + u"/a/b/c/", &created));
    EXPECT_EQ((std::vector<std::u16string>{base + u"/a/b", base + u"/a/b/c"}), created);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));

    created.clear();
    // The dot and dot-dot parts resolve to the tree just made, so nothing is created and the list
    // stays empty.
    EXPECT_TRUE(CreateDirectoryTree(base + u"/a/./b/../b/c", &created));
    EXPECT_TRUE(created.empty());

    // A file in the way is no folder.
    folder.Write("a/file", "x");
    // The failure leaves errno at ENOTDIR.
    EXPECT_FALSE(CreateDirectoryTree(base + u"/a/file", &created));
    EXPECT_EQ(ENOTDIR, errno);
    // A path below a file fails before making anything, so the list stays empty.
    EXPECT_FALSE(CreateDirectoryTree(base + u"/a/file/below", &created));
    EXPECT_TRUE(created.empty());
    // A null list is allowed when the caller needs no record of what was made.
    EXPECT_TRUE(CreateDirectoryTree(base + u"/a/x", nullptr));
    // FileExists is true for a folder as well as a file.
    EXPECT_TRUE(FileExists(base + u"/a/x"));
    EXPECT_FALSE(FileExists(base + u"/a/y"));
}

TEST(Paths, FullPathAndComparisonForm)
{
    const std::u16string current = ToWide(std::filesystem::current_path().string());
    // A relative path is resolved against the current folder and its dot parts removed:
    // sub/./x/../file becomes sub/file.
    EXPECT_EQ(current + u"/sub/file", GetFullPath(u"sub/./x/../file"));
    EXPECT_EQ(u"/a/c", GetFullPath(u"/a//b/../c"));
    // NormalizePath turns backslashes into slashes and lowers ASCII letters only: B becomes b
    // while Ä keeps its case.
    std::u16string name = u"Data\\Textures/ÄB.PAK";
    NormalizePath(name);
    EXPECT_EQ(u"data/textures/Äb.pak", name);
}

TEST(ExitCode, LocationsSurviveTheEightBits)
{
    struct Row {
        int32_t location;
        int exitCode;
    };
    // Locations 5100 to 5199 map to the location minus 5000, 0 stays 0, and others such as 5099 or
    // 6000 become 255.
    for (const Row& row : {Row{0, 0}, Row{5111, 111}, Row{5113, 113}, Row{5180, 180}, Row{5100, 100}, Row{5199, 199},
                           Row{5099, 255}, Row{6000, 255}}) {
        EXPECT_EQ(row.exitCode, ExitCodeFromLocation(row.location)) << row.location;
    }
    struct Back {
        int exitCode;
        int32_t location;
        int32_t code;
    };
    // Back from the exit code, 0 gives 0, 111 and 180 give 5111 and 5180 with code 0, and 1, 99
    // and 255 all give location 5105 carrying the exit code as the code.
    for (const Back& row : {Back{0, 0, 0}, Back{111, 5111, 0}, Back{180, 5180, 0}, Back{1, 5105, 1},
                            Back{255, 5105, 255}, Back{99, 5105, 99}}) {
        // Starting at -1 shows that both outputs are written on every row, zeros included.
        int32_t location = -1;
        int32_t code = -1;
        LocationFromExitCode(row.exitCode, location, code);
        EXPECT_EQ(row.location, location) << row.exitCode;
        EXPECT_EQ(row.code, code) << row.exitCode;
    }
}

// One catalogue entry: language code, translation context, English source and the text expected
// from the built .qm file.
struct TranslationRow {
    const char* language;
    const char* context;
    const char* source;
    const char* translation;
};

std::ostream& operator<<(std::ostream& out, const TranslationRow& row)
{
    return out << row.language << " " << row.context << " " << row.source;
}

class Translations : public testing::TestWithParam<TranslationRow> {};

TEST_P(Translations, FromTheBuiltCatalogue)
{
    const TranslationRow& row = GetParam();
    QTranslator translator;
    // The catalogue is veskinstall_ plus the language code, loaded from the folder the build
    // passes in as ZEL_INSTALLER_QM_FOLDER; a missing file fails the row.
    ASSERT_TRUE(translator.load(QStringLiteral("veskinstall_") + row.language, ZEL_INSTALLER_QM_FOLDER));
    // QTranslator::translate returns an empty string for an entry it lacks, so rows whose
    // translation equals the source still prove the entry exists under that exact context.
    EXPECT_EQ(QString::fromUtf8(row.translation), translator.translate(row.context, row.source))
        << row.language << " " << row.context << " " << row.source;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Translations, testing::Values(
    TranslationRow{"de", "ZEL::VeskInstallApplication", "VESK - Installer", "VESK-Installationsprogramm"},
    TranslationRow{"fr", "ZEL::VeskInstallApplication", "VESK - Installer", "VESK - Logiciel d'installation"},
    TranslationRow{"de", "Shortcuts", "VESK", "VESK"},
    TranslationRow{"de", "Shortcuts", "VESK (PTS)", "VESK (PTS)"},
    TranslationRow{"de", "Shortcuts", "VESK (Beta)", "VESK (Beta)"},
    TranslationRow{"de", "AddRemovePrograms", "VESK (Beta)", "VESK (Beta)"},
    TranslationRow{"fr", "Shortcuts", "VESK (PTS)", "VESK (STP)"},
    TranslationRow{"fr", "AddRemovePrograms", "VESK (PTS)", "VESK (STP)"},
    TranslationRow{"fr", "Shortcuts", "VESK (Beta)", "VESK (Bêta)"},
    TranslationRow{"fr", "AddRemovePrograms", "VESK (Beta)", "VESK (Bêta)"},
    // The background copy's status lines.
    TranslationRow{"de", "ZEL::VeskInstallTask", "Extracting disc %1...", "DVD %1 wird entpackt ..."},
    TranslationRow{"de", "ZEL::VeskInstallTask", "Rolling back...", "Änderungen werden rückgängig gemacht ..."},
    TranslationRow{"de", "ZEL::VeskInstallTask", "Finishing...", "Wird abgeschlossen ..."},
    TranslationRow{"fr", "ZEL::VeskInstallTask", "Extracting disc %1...", "Extraction du disque %1 en cours..."},
    TranslationRow{"fr", "ZEL::VeskInstallTask", "Rolling back...", "Annulation des modifications en cours..."},
    TranslationRow{"fr", "ZEL::VeskInstallTask", "Finishing...", "Finalisation en cours..."},
    // Where the game is started from when the installer could not.
    TranslationRow{"de", "ZEL::VeskInstallProgressScreen",
                   "The installer was unable to launch VESK. Please launch the game from your desktop's application menu.",
                   "Das Installationsprogramm konnte VESK nicht starten. Bitte starten Sie das Spiel über das "
                   "Anwendungsmenü Ihres Desktops."},
    TranslationRow{"fr", "ZEL::VeskInstallProgressScreen",
                   "The installer was unable to launch VESK. Please launch the game from your desktop's application menu.",
                   "Le logiciel d'installation n'a pas pu lancer VESK. Veuillez lancer le jeu depuis le menu des "
                   "applications de votre bureau."},
    // Said as it happened, in the window's one register, without a stray blank.
    TranslationRow{"de", "ZEL::VeskInstallProgressScreen", "The installation has been cancelled.",
                   "Die Installation wurde abgebrochen."},
    TranslationRow{"fr", "ZEL::VeskInstallProgressScreen", "The installation has been cancelled.",
                   "L'installation a été annulée."},
    TranslationRow{"de", "ZEL::VeskInstallProgressScreen", "Please insert disc %1.", "Bitte legen Sie DVD\u00a0%1 ein."},
    TranslationRow{"fr", "ZEL::VeskInstallProgressScreen", "Launching VESK...", "Lancement de VESK en cours..."}));
// clang-format on

}  // namespace
}  // namespace ZEL
