// Bundles: which archive items an installation installs. List lines (exact names and
// wildcards), the sections that are bundles, their languages, the uninstaller in the modes that
// work on an older installation.
#include <gtest/gtest.h>

#include <string>

#include "VeskInstaller/engine/BundleInfo.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "VeskInstaller/engine/WildcardToRegex.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageReader.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"
#include "tools/VeskInstaller/HeadlessInstallTask.h"
#include "tools/VeskInstaller/StandInWindow.h"

namespace ZEL::test {
namespace {

// Each wildcard character has one translation: a single '*' becomes "[^/]*" and stays within one
// folder, "**" becomes ".*" and crosses folders, '?' becomes '.', and regex metacharacters and the
// backslash are escaped. "***" shows that the pair is consumed first: "**" gives ".*" and the lone
// '*' left over gives "[^/]*".
TEST(WildcardToRegex, TranslatesEachCharacterAsTheTableSays)
{
    const struct {
        const char16_t* pattern;
        const wchar_t* expression;
    } rows[] = {
        {u"data/*.pak", L"data/[^/]*\\.pak"},
        {u"data/**.pak", L"data/.*\\.pak"},
        {u"data?a.pak", L"data.a\\.pak"},
        {u"***", L".*[^/]*"},
        {u"a+(b)[c]{d}^e$|f", L"a\\+\\(b\\)\\[c\\]\\{d\\}\\^e\\$\\|f"},
        {u"back\\slash", L"back\\\\slash"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(std::wstring(row.expression), WildcardToRegexText(row.pattern)) << ToUtf8(row.pattern);
    }
}

// The expression must match the whole path and ignores case, so a prefix ("x/data/") or a suffix
// (".bak") fails the match. A '?' also matches a slash, and escaped characters such as '|' and '+'
// are taken literally: "one|two*" does not match "one".
TEST(WildcardToRegex, MatchesWholeNormalisedPaths)
{
    const struct {
        const char16_t* pattern;
        const char16_t* path;
        bool matches;
    } rows[] = {
        {u"data/*.pak", u"data/a.pak", true},
        {u"data/*.pak", u"data/sub/a.pak", false},
        {u"data/**.pak", u"data/sub/a.pak", true},
        {u"data/**.pak", u"data/a.pak", true},
        {u"data?a.pak", u"data/a.pak", true},
        {u"data?a.pak", u"dataxa.pak", true},
        {u"data/*.pak", u"DATA/A.PAK", true},  // case-insensitive
        {u"data/*.pak", u"data/a.pak.bak", false},
        {u"data/*.pak", u"x/data/a.pak", false},
        {u"maps/[town]*.map", u"maps/[town]1.map", true},
        {u"maps/[town]*.map", u"maps/t1.map", false},
        {u"cost$*.txt", u"cost$5.txt", true},
        {u"a+b*", u"a+b.txt", true},
        {u"a+b*", u"aab.txt", false},
        {u"{x}*", u"{x}y", true},
        {u"one|two*", u"one", false},
        {u"one|two*", u"one|two.txt", true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.matches, MatchesWildcard(WildcardToRegex(row.pattern), row.path))
            << ToUtf8(row.pattern) << " " << ToUtf8(row.path);
    }
}

class Bundles : public testing::Test {
protected:
    // The fixture's logger is installed for the test and removed in the destructor, before
    // m_logger is destroyed, so no later code is left holding a pointer to a dead logger.
    Bundles() { SetLogger(&m_logger); }
    ~Bundles() override { SetLogger(nullptr); }

    // A task in `language` and `mode` whose bundles were read; false when reading failed.
    bool Read(InstallerLanguage language, uint32_t mode = 1)
    {
        // Each call builds a new task from the shared m_config, so configuration changed between
        // calls is seen, and the previous task is released.
        m_task = std::make_unique<HeadlessInstallTask>(m_config, language);
        m_task->realArchives = true;
        // The install mode travels in the options record the same way the window sends it; the
        // mode table below shows it decides whether the uninstaller is installed.
        const Record options = StandInWindow::OptionsRecord(u"/games/vesk", mode);
        MessageReader reader(options.data(), static_cast<uint32_t>(options.size()));
        EXPECT_TRUE(m_task->ReadInstallOptions(reader));
        return m_task->RunReadBundles();
    }
    void AddBundle(const std::u16string& section, const std::string& listName, const std::string& list,
                   const char16_t* language = nullptr)
    {
        // The list file is written into the temp folder, and only its path goes into the section's
        // Files key.
        m_config.SetValue(section, u"Files", ToWide(m_temp.Write(listName, list)));
        // Without a language argument the section has no Language key at all.
        if (language != nullptr) {
            m_config.SetValue(section, u"Language", language);
        }
    }

    TempFolder m_temp;
    ConfigFile m_config;
    VeskInstallRemoteLogger m_logger;
    std::unique_ptr<HeadlessInstallTask> m_task;
};

TEST_F(Bundles, SelectItemsByExactNameOrPattern)
{
    // The list mixes CRLF and LF endings, padding spaces, a blank line and backslashes. Five
    // non-blank lines give 3 exact names and 2 patterns (the lines holding '*'). Names are lowered
    // and use '/', and the leading separator of "\bin\..." is kept, so only "/bin/veskgame.exe"
    // matches it.
    AddBundle(u"GameFiles", "Lists/Game.txt",
              "Data/Textures/Sky.dds\r\n  data/*.pak  \n\n\\bin\\VeskGame.exe\nmaps/**.map\nveskuninstall.exe\n");
    ASSERT_TRUE(Read(InstallerLanguage::English));
    const struct {
        const char16_t* item;
        bool installed;
    } rows[] = {
        {u"data\\textures\\sky.dds", true},
        {u"Data/Textures/Sky.dds", true},
        {u"data/textures/sky.dds.bak", false},
        {u"data\\a.pak", true},
        {u"data\\sub\\a.pak", false},
        {u"/bin/veskgame.exe", true},
        {u"bin/veskgame.exe", false},  // the line began with a separator
        {u"maps/a/b/c.map", true},
        {u"veskuninstall.exe", true},
        {u"other.txt", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.installed, m_task->ShouldExtractFile(row.item)) << ToUtf8(row.item);
    }
    // at() throws if the section was not stored as a bundle, which would fail the test.
    const VeskInstallTask::BundleInfo& bundle = m_task->GetBundles().at("GameFiles");
    EXPECT_EQ(3u, bundle.exactNames.size());
    EXPECT_EQ(2u, bundle.patterns.size());
    // The list's path keeps its case: "Lists/Game.txt" was found as written.
    EXPECT_NE(std::u16string::npos, bundle.fileList.find(u"Lists/Game.txt"));
}

TEST_F(Bundles, SectionsAndLanguagesDecideWhatIsSelected)
{
    AddBundle(u"GameFiles", "game.txt", "game.dat\n");
    AddBundle(u"GameFilesGerman", "german.txt", "voice/de.pak\n", u"German");
    // "french" in lower case still selects the bundle for French, so the Language value is
    // compared without regard to case.
    AddBundle(u"VoiceFilesFrench", "french.txt", "voice/fr.pak\n", u"french");
    AddBundle(u"KoreanFiles", "korean.txt", "voice/ko.pak\n", u"Korean");
    AddBundle(u"UnknownLanguageFiles", "unknown.txt", "any.pak\n", u"Klingon");
    // The section name ends in "FILES", not "Files", so this section is not read as a bundle.
    AddBundle(u"extraFILES", "not-a-bundle.txt", "secret.dat\n");
    const struct {
        InstallerLanguage language;
        const char16_t* item;
        bool installed;
    } rows[] = {
        {InstallerLanguage::English, u"game.dat", true},     {InstallerLanguage::English, u"voice/de.pak", false},
        {InstallerLanguage::English, u"any.pak", true},      {InstallerLanguage::German, u"voice/de.pak", true},
        {InstallerLanguage::German, u"voice/fr.pak", false}, {InstallerLanguage::French, u"voice/fr.pak", true},
        {InstallerLanguage::French, u"voice/ko.pak", false}, {InstallerLanguage::English, u"voice/ko.pak", false},
        {InstallerLanguage::English, u"secret.dat", false},
    };
    for (const auto& row : rows) {
        // Every row rereads with a fresh task in that row's language, so the checks after the loop
        // see the last row's English task.
        ASSERT_TRUE(Read(row.language));
        EXPECT_EQ(row.installed, m_task->ShouldExtractFile(row.item))
            << GetLanguageName(row.language) << " " << ToUtf8(row.item);
    }
    // Every bundle is read, selected or not; the section of another case is none.
    EXPECT_EQ(5u, m_task->GetBundles().size());
    EXPECT_EQ(0u, m_task->GetBundles().count("extraFILES"));
    EXPECT_FALSE(m_task->GetBundles().at("KoreanFiles").selected);
}

TEST_F(Bundles, TheUninstallerIsLeftOutOnlyOverAnOlderInstallation)
{
    AddBundle(u"GameFiles", "game.txt", "*.exe\nsub/*.exe\n");
    const struct {
        uint32_t mode;
        const char16_t* item;
        bool installed;
    } rows[] = {
        {1, u"veskuninstall.exe", true},  {3, u"veskuninstall.exe", false}, {4, u"veskuninstall.exe", true},
        {5, u"veskuninstall.exe", false}, {5, u"VeskUninstall.EXE", false}, {5, u"sub/veskuninstall.exe", true},
        {5, u"veskgame.exe", true},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(Read(InstallerLanguage::English, row.mode));
        EXPECT_EQ(row.installed, m_task->ShouldExtractFile(row.item)) << row.mode << " " << ToUtf8(row.item);
    }
    // A configured name that is not all lower case never matches the normalised path.
    m_config.SetValue(u"Installer", u"UninstallerExecutable", u"Uninstall.exe");
    ASSERT_TRUE(Read(InstallerLanguage::English, 5));
    EXPECT_TRUE(m_task->ShouldExtractFile(u"uninstall.exe"));
}

TEST_F(Bundles, AListThatCannotBeReadFailsTheBundles)
{
    AddBundle(u"AFiles", "a.txt", "a\n");
    // The path points into the temp folder, but no file is written there, so opening the list
    // fails with ENOENT.
    m_config.SetValue(u"BFiles", u"Files", ToWide(m_temp / "missing.txt"));
    AddBundle(u"CFiles", "c.txt", "c\n");
    EXPECT_FALSE(Read(InstallerLanguage::English));
    EXPECT_EQ(5121, m_logger.GetErrorLocation());
    EXPECT_EQ(ENOENT, m_logger.GetErrorCode());
    // No later section is read.
    EXPECT_EQ(1u, m_task->GetBundles().size());

    // A bundle without a Files key fails the same way.
    ConfigFile noFiles;
    noFiles.SetValue(u"GameFiles", u"Language", u"English");
    // This task uses its own configuration, which has a Language key but no Files key.
    HeadlessInstallTask task(noFiles, InstallerLanguage::English);
    task.realArchives = true;
    // The error left by the failure above is cleared, so the check below can only pass if this
    // task records 5121 again.
    m_logger.SetError(0, 0);
    EXPECT_FALSE(task.RunReadBundles());
    EXPECT_EQ(5121, m_logger.GetErrorLocation());

    // Without any bundle nothing is selected.
    ConfigFile none;
    HeadlessInstallTask empty(none, InstallerLanguage::English);
    empty.realArchives = true;
    // A configuration with no bundle sections still reads successfully, but then no item is
    // selected.
    EXPECT_TRUE(empty.RunReadBundles());
    EXPECT_FALSE(empty.ShouldExtractFile(u"game.dat"));
}

}  // namespace
}  // namespace ZEL::test
