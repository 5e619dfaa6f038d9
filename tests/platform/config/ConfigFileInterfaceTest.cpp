// Typed access, storing, merging, paths, writing and saving of configuration objects.
#include "ConfigTestSupport.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// GetInt with default -7, GetUInt64 with 99, GetBool once with each default.
TEST(ConfigFileTyped, ReadsIntegersAndBooleans)
{
    struct Row {
        const char* stored;
        int32_t asInt;
        const char* asBool;  // "true", "false" or "default"
        uint64_t asUInt64;
    };
    // Integers come from a leading, optionally signed number after blanks, so "12abc" gives 12 and
    // "abc" the default. GetInt clamps to the 32-bit range; GetUInt64 treats a minus sign as
    // negation modulo 2^64, so "-42" gives 2^64 - 42 and "-18446744073709551615" gives 1, while
    // magnitudes beyond 64 bits give UINT64_MAX whatever the sign. GetBool takes true and false in
    // any case, a nonzero integer as true and exactly "0" as false; "00", "0.5" and "yes" give the
    // default.
    const Row rows[] = {
        {nullptr, -7, "default", 99},
        {"", -7, "default", 99},
        {"12abc", 12, "true", 12},
        {"abc", -7, "default", 99},
        {"  -42", -42, "true", UINT64_C(18446744073709551574)},
        {"+5", 5, "true", 5},
        {"4294967295", INT32_MAX, "true", UINT64_C(4294967295)},
        {"-99999999999", INT32_MIN, "true", UINT64_C(18446743973709551617)},
        {"-2147483648", INT32_MIN, "true", UINT64_C(18446744071562067968)},
        {"99999999999999999999999", INT32_MAX, "true", UINT64_MAX},
        {"-99999999999999999999999", INT32_MIN, "true", UINT64_MAX},
        {"-18446744073709551615", INT32_MIN, "true", 1},
        {"TRUE", -7, "true", 99},
        {"true", -7, "true", 99},
        {"1", 1, "true", 1},
        {"2", 2, "true", 2},
        {"-1", -1, "true", UINT64_MAX},
        {"false", -7, "false", 99},
        {"FALSE", -7, "false", 99},
        {"0", 0, "false", 0},
        {"yes", -7, "default", 99},
        {"00", 0, "default", 0},
        {"0.5", 0, "default", 0},
        {"__not found__", -7, "default", 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(absent)");
        ConfigFile config;
        // Rows with a null stored value leave the key unset; the empty-string row expects the same
        // results, so an empty value counts as missing for these getters.
        if (row.stored)
            config.SetValue(u"S", u"K", row.stored);
        EXPECT_EQ(config.GetInt(u"S", u"K", -7), row.asInt);
        EXPECT_EQ(config.GetUInt64(u"S", u"K", 99), row.asUInt64);
        std::string b = row.asBool;
        EXPECT_EQ(config.GetBool(u"S", u"K", false), b == "true");
        EXPECT_EQ(config.GetBool(u"S", u"K", true), b != "false");
    }
}

// Discs holds a reference, and each typed getter converts the expanded text 3; section and key
// lookup ignores case, as the lowercase names in the first call show.
TEST(ConfigFileTyped, ConversionsSeeExpandedValues)
{
    ConfigFile config;
    config.SetValue(u"Installer", u"DiscCount", u"3");
    config.SetValue(u"Installer", u"Discs", u"${Installer.DiscCount}");
    EXPECT_EQ(config.GetInt(u"installer", u"discs", 0), 3);
    EXPECT_EQ(config.GetUInt64(u"Installer", u"Discs", 0), 3u);
    EXPECT_TRUE(config.GetBool(u"Installer", u"Discs", false));
}

TEST(ConfigFileTyped, NarrowGetValue)
{
    ConfigFile config;
    config.SetValue(u"S", u"Name", u"Gr\u00fc\u00dfe");
    config.SetValue(u"S", u"Reserved", u"__not found__");
    EXPECT_EQ(config.GetValue(u"S", u"Name", "d"),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    // The narrow default comes back untouched: no expansion, no conversion.
    EXPECT_EQ(config.GetValue(u"S", u"Missing", "${ENVIRONMENT.HOME}"), "${ENVIRONMENT.HOME}");
    // A stored value equal to __not found__ reads as absent, so the default is returned.
    EXPECT_EQ(config.GetValue(u"S", u"Reserved", "dflt"), "dflt");
    // A null narrow default reads as an empty one, like a null value given to SetValue.
    EXPECT_EQ(config.GetValue(u"S", u"Missing", static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(config.GetValue(u"S", u"Name", static_cast<const char*>(nullptr)),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

// Unlike the narrow overload, the wide default goes through expansion, here of an environment
// variable the test sets and removes again.
TEST(ConfigFileTyped, WideDefaultIsExpanded)
{
    ::setenv("ZEL_CONFIG_TEST_TEMP", "/var/tmp", 1);
    ConfigFile config;
    EXPECT_EQ(U8(config.GetValue(u"S", u"Missing", u"${ENVIRONMENT.ZEL_CONFIG_TEST_TEMP}/x")), "/var/tmp/x");
    ::unsetenv("ZEL_CONFIG_TEST_TEMP");
}

// SetValue neither strips quotes nor expands references; expansion happens in GetValue, while Raw
// shows the stored text.
TEST(ConfigFileStore, SetValueStoresAsGiven)
{
    ConfigFile config;
    config.SetValue(u"S", u"Q", u"\"quoted\"");
    config.SetValue(u"S", u"R", u"${S.Q}!");
    config.SetValue(u"S", u"Narrow",
                    std::string("a\xFF"
                                "b"));
    EXPECT_EQ(U8(config.GetValue(u"S", u"Q", u"")), "\"quoted\"");
    EXPECT_EQ(U8(config.GetValue(u"S", u"R", u"")), "\"quoted\"!");
    EXPECT_EQ(Raw(config, u"S", u"R"), "${S.Q}!");
    // Invalid UTF-8 in a narrow value becomes the replacement character.
    EXPECT_EQ(Raw(config, u"S", u"Narrow"),
              "a\xEF\xBF\xBD"
              "b");

    // Both calls address one entry because names compare without case: the second replaces the
    // value but keeps the key spelling of the first.
    config.SetValue(u"Sec", u"Key", u"1");
    config.SetValue(u"SEC", u"KEY", u"2");
    std::vector<std::u16string> sections, keys;
    config.GetSections(sections);
    config.GetKeys(u"sec", keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(U8(keys[0]), "Key");
    EXPECT_EQ(Raw(config, u"Sec", u"Key"), "2");
}

TEST(ConfigFileStore, NumbersAreStoredAsUnsignedDecimalAndFixedPoint)
{
    ConfigFile config;
    // SetInt writes its argument as an unsigned 32-bit decimal: -1 is stored as 4294967295 and
    // INT32_MIN as 2147483648, so GetInt reads -1 back clamped to INT32_MAX.
    config.SetInt(u"S", u"Max", -1);
    config.SetInt(u"S", u"Neg", INT32_MIN);
    config.SetInt(u"S", u"Small", 42);
    config.SetUInt64(u"S", u"Big", UINT64_MAX);
    // SetFloat writes six fixed decimals, so 1.84375 prints exactly as 1.843750 and 1e-7 rounds to
    // 0.000000.
    config.SetFloat(u"S", u"Half", 0.5f);
    config.SetFloat(u"S", u"Frac", 1.84375f);
    config.SetFloat(u"S", u"Tiny", 1e-7f);
    EXPECT_EQ(Raw(config, u"S", u"Max"), "4294967295");
    EXPECT_EQ(config.GetInt(u"S", u"Max", 0), INT32_MAX);
    EXPECT_EQ(config.GetUInt64(u"S", u"Max", 0), 4294967295u);
    EXPECT_EQ(Raw(config, u"S", u"Neg"), "2147483648");
    EXPECT_EQ(Raw(config, u"S", u"Small"), "42");
    EXPECT_EQ(Raw(config, u"S", u"Big"), "18446744073709551615");
    EXPECT_EQ(Raw(config, u"S", u"Half"), "0.500000");
    EXPECT_EQ(Raw(config, u"S", u"Frac"), "1.843750");
    EXPECT_EQ(Raw(config, u"S", u"Tiny"), "0.000000");
}

// RemoveKey reports false when either the section or the key is missing, matches names without
// case, and removes a section with its last key, so only B is listed and written.
TEST(ConfigFileStore, RemoveKeyDropsEmptySection)
{
    ConfigFile config;
    config.SetValue(u"A", u"x", u"1");
    config.SetValue(u"B", u"y", u"2");
    config.SetValue(u"B", u"z", u"3");
    EXPECT_FALSE(config.RemoveKey(u"A", u"missing"));
    EXPECT_FALSE(config.RemoveKey(u"Missing", u"x"));
    EXPECT_TRUE(config.RemoveKey(u"b", u"Y"));
    EXPECT_TRUE(config.RemoveKey(u"A", u"x"));
    std::vector<std::u16string> sections;
    config.GetSections(sections);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(U8(sections[0]), "B");
    std::ostringstream out;
    config.Write(out);
    // Write ends each line with CRLF and follows each section with a blank line.
    EXPECT_EQ(out.str(), "[B]\r\nz = 3\r\n\r\n");
}

TEST(ConfigFileStore, ListsAppendInMapOrder)
{
    ConfigFile config;
    config.SetValue(u"beta", u"b", u"");
    config.SetValue(u"Alpha", u"Z", u"");
    config.SetValue(u"Alpha", u"a", u"");
    // Both lists start with an entry that must survive: the getters append rather than replace,
    // and a missing section appends nothing.
    std::vector<std::u16string> sections = {u"existing"}, keys = {u"existing"};
    config.GetSections(sections);
    config.GetKeys(u"ALPHA", keys);
    config.GetKeys(u"none", keys);
    // Sections and keys come out sorted without regard to case: Alpha before beta, a before Z.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(U8(sections[1]), "Alpha");
    EXPECT_EQ(U8(sections[2]), "beta");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(U8(keys[1]), "a");
    EXPECT_EQ(U8(keys[2]), "Z");
}

TEST(ConfigFileStore, MergeCopiesRawValues)
{
    ConfigFile source;
    // In source, a refers to b; Merge copies the unexpanded text, overwrites target's a, and keeps
    // sections found only in target.
    ASSERT_TRUE(ReadText(source, "[S]\na = ${S.b}\nb = 1\n[CONFIG]\nDIR = x\nOther = y\n"));
    ConfigFile target;
    target.SetValue(u"S", u"a", u"old");
    target.SetValue(u"T", u"keep", u"1");
    target.Merge(source);
    EXPECT_EQ(Raw(target, u"S", u"a"), "${S.b}");
    EXPECT_EQ(Raw(target, u"T", u"keep"), "1");
    // A stored "CONFIG" section is copied through the built-in lookup: its keys arrive.
    std::vector<std::u16string> keys;
    target.GetKeys(u"CONFIG", keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(U8(keys[0]), "DIR");
    EXPECT_EQ(U8(keys[1]), "Other");
}

TEST(ConfigFilePaths, MakeAbsolutePath)
{
    struct Row {
        const char* base;
        const char* path;
        const char* result;
    };
    // MakeAbsolutePath keeps an absolute path, drops . and empty segments, lets .. remove one
    // segment but stop at the root, keeps a trailing slash, treats an empty base as / and a
    // backslash as an ordinary character.
    const Row rows[] = {
        {"/base", "/abs/x", "/abs/x"},  {"/base", "//server/share", "//server/share"},
        {"/base", "a/../b", "/base/b"}, {"/base/", "./a//b/./c", "/base/a/b/c"},
        {"/base", "", "/base/"},        {"/base", "dir/", "/base/dir/"},
        {"/base", "a/..", "/base"},     {"/base", "../../../x", "/x"},
        {"/", "a.cfg", "/a.cfg"},       {"", "a.cfg", "/a.cfg"},
        {"/base", "..", "/"},           {"/base", "a\\b", "/base/a\\b"},
    };
    for (const Row& row : rows) {
        std::u16string path = U16(row.path);
        EXPECT_TRUE(ConfigFile::MakeAbsolutePath(U16(row.base), path));
        EXPECT_EQ(U8(path), row.result) << row.base << " + " << row.path;
    }
    ConfigFile config;
    std::u16string relative = u"x";
    // The member overload resolves against the object's own base, which for a fresh object is the
    // current working directory.
    config.MakeAbsolutePath(relative);
    EXPECT_EQ(U8(relative), std::filesystem::current_path().string() + "/x");
}

TEST(ConfigFileWrite, QuotesWhatWouldNotReadBack)
{
    ConfigFile config;
    config.SetValue(u"Installer", u"GameName", u"Game");
    config.SetValue(u"Installer", u"Path", u"C:\\dir\\");
    config.SetValue(u"Installer", u"\"Key\"", u"\"v\"");
    config.SetValue(u"Installer", u"Blank", u"  lead");
    config.SetValue(u"Installer", u"Empty", u"");
    config.SetValue(u"Installer", u"Ref", u"${Installer.GameName}/x");
    config.SetValue(u"a", u"k", u"1");
    std::ostringstream out;
    EXPECT_TRUE(config.Write(out));
    // Write emits expanded values, so Ref becomes Game/x. A value is wrapped in quotes when
    // reading it back would change it: outer quotes would be stripped and a final backslash would
    // join the next line, so "Key", "v" and the path get an extra pair. Leading blanks are written
    // plainly and are lost on reading; "Key" sorts first because a quote precedes letters.
    EXPECT_EQ(out.str(),
              "[a]\r\nk = 1\r\n\r\n"
              "[Installer]\r\n"
              "\"\"Key\"\" = \"\"v\"\"\r\n"
              "Blank =   lead\r\n"
              "Empty = \r\n"
              "GameName = Game\r\n"
              "Path = \"C:\\dir\\\"\r\n"
              "Ref = Game/x\r\n"
              "\r\n");

    // Reading it back restores the values (the leading blanks are trimmed away).
    ConfigFile back;
    ASSERT_TRUE(ReadText(back, out.str()));
    EXPECT_EQ(Raw(back, u"Installer", u"Path"), "C:\\dir\\");
    EXPECT_EQ(Raw(back, u"Installer", u"\"Key\""), "\"v\"");
    EXPECT_EQ(Raw(back, u"Installer", u"Blank"), "lead");
    EXPECT_EQ(Raw(back, u"Installer", u"Ref"), "Game/x");
}

class ConfigFileSave : public TempFolderTest {};

TEST_F(ConfigFileSave, RoundTripThroughLoadAndSave)
{
    // The source mixes a byte-order mark, a comment, a continued line, LF and CRLF endings and a
    // conditional; the golden output keeps none of these, only evaluated, expanded values sorted
    // by key and written with CRLF.
    const std::string source =
        "\xEF\xBB\xBF# Installer settings\n"
        "[Installer]\n"
        "GameName = \"Vesk Online\"\n"
        "Root = ${CONFIG.DIR}/game\n"
        "Data = ${Installer.Root}/data\n"
        "Long = first \\\n"
        "second\n"
        "\n"
        "[Version]\r\n"
        "major = 2\r\n"
        ".ifdef Version.major\r\n"
        "HasMajor = True\r\n"
        ".endif\r\n";
    WriteFileBytes(Path("in/a.cfg"), source);
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("in/a.cfg"), true));
    EXPECT_TRUE(config.WasReadCompletely());
    ASSERT_TRUE(config.SaveAs(WPath("out.cfg")));
    const std::string dir = Path("in").string();
    // ${CONFIG.DIR} in Root becomes the folder of the loaded file, in/, and Data, which refers to
    // Root, picks that up too.
    const std::string golden =
        "[Installer]\r\n"
        "Data = " +
        dir +
        "/game/data\r\n"
        "GameName = Vesk Online\r\n"
        "Long = first second\r\n"
        "Root = " +
        dir +
        "/game\r\n"
        "\r\n"
        "[Version]\r\n"
        "HasMajor = True\r\n"
        "major = 2\r\n"
        "\r\n";
    EXPECT_EQ(ReadFileBytes(Path("out.cfg")), golden);

    // Loading the saved file and saving it again gives the same bytes.
    ConfigFile again;
    ASSERT_TRUE(again.Load(WPath("out.cfg"), true));
    ASSERT_TRUE(again.SaveAs(WPath("out.cfg")));
    EXPECT_EQ(ReadFileBytes(Path("out.cfg")), golden);
    // No temporary file is left behind.
    size_t files = 0;
    // The folder must hold only in/ and out.cfg: neither save left anything beside them.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir))
        ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(ConfigFileSave, MissingFileAndRequired)
{
    ConfigFile config;
    // With the second argument true a missing file fails the load; with false it succeeds and the
    // object falls back to the name config.cfg.
    EXPECT_FALSE(config.Load(WPath("none.cfg"), true));
    EXPECT_TRUE(config.Load(WPath("none.cfg"), false));
    EXPECT_EQ(U8(config.GetFileName()), "config.cfg");
    EXPECT_TRUE(config.WasReadCompletely());
}

TEST_F(ConfigFileSave, FolderIsNoFileToLoad)
{
    // A folder under a .cfg name is treated like a missing file in both modes.
    std::filesystem::create_directories(Path("folder.cfg"));
    ConfigFile config;
    EXPECT_FALSE(config.Load(WPath("folder.cfg"), true));
    EXPECT_TRUE(config.Load(WPath("folder.cfg"), false));
    EXPECT_EQ(U8(config.GetFileName()), "config.cfg");
}

TEST_F(ConfigFileSave, RelativePathNamesAFileInTheWorkingDirectory)
{
    ConfigFile config;  // its configuration directory is the working directory of now
    config.SetValue(u"S", u"k", u"v");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(Path("work"));
    std::filesystem::current_path(Path("work"));
    // The working directory is changed only around SaveAs and restored before any check, so a
    // failing expectation cannot strand later tests in work/; the relative name is resolved
    // against the directory current at save time.
    const bool saved = config.SaveAs(u"rel.cfg");
    std::filesystem::current_path(previous);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFileBytes(Path("work/rel.cfg")), "[S]\r\nk = v\r\n\r\n");
}

TEST_F(ConfigFileSave, SavingThroughASymbolicLinkReplacesTheFileItLeadsTo)
{
    WriteFileBytes(Path("real/a.cfg"), "[S]\nk = 1\n");
    std::filesystem::create_symlink(Path("real/a.cfg"), Path("link.cfg"));
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("link.cfg"), true));
    config.SetValue(u"S", u"k", u"2");
    ASSERT_TRUE(config.SaveAs(WPath("link.cfg")));
    // Saving replaces the file the link leads to; the link stays a link and real/ holds only a.cfg
    // afterwards.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.cfg")));
    EXPECT_EQ(ReadFileBytes(Path("real/a.cfg")), "[S]\r\nk = 2\r\n\r\n");
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("real")))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left beside the target";
}

TEST_F(ConfigFileSave, SaveIntoMissingFolderFails)
{
    ConfigFile config;
    config.SetValue(u"S", u"k", u"v");
    // SaveAs creates no missing folders; it reports failure instead.
    EXPECT_FALSE(config.SaveAs(WPath("no/such/folder/x.cfg")));
}

TEST_F(ConfigFileSave, ReplacedFileKeepsItsPermissions)
{
    WriteFileBytes(Path("a.cfg"), "[S]\nk = 1\n");
    // Permissions are narrowed to owner read and write before the save, and the replaced file must
    // still carry exactly those.
    std::filesystem::permissions(Path("a.cfg"),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("a.cfg"), true));
    config.SetValue(u"S", u"k", u"2");
    ASSERT_TRUE(config.SaveAs(WPath("a.cfg")));
    EXPECT_EQ(ReadFileBytes(Path("a.cfg")), "[S]\r\nk = 2\r\n\r\n");
    EXPECT_EQ(std::filesystem::status(Path("a.cfg")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A read that stopped early leaves the object holding only part of the file: saving it over
// that file would silently drop the rest.
TEST_F(ConfigFileSave, RefusesToReplaceAFileReadOnlyInPart)
{
    struct Row {
        const char* name;
        std::string text;
        bool loads;
    };
    // Each row leaves the read incomplete in a different way; only the erroneous line also makes
    // Load return false, yet all three keep WasReadCompletely false.
    const Row rows[] = {
        {"long line", "[S]\na = 1\nb = " + std::string(1100, 'x') + "\nc = 3\n", true},
        {"erroneous line", "[S]\na = 1\nbad line\nc = 3\n", false},
        {"invalid UTF-8", "[S]\na = \xFF\nc = 3\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFileBytes(Path("sub/a.cfg"), row.text);
        // The link is recreated each round so the refusal is checked under the plain name, a
        // spelling through .., and a symbolic link.
        std::filesystem::remove(Path("link.cfg"));
        std::filesystem::create_symlink(Path("sub/a.cfg"), Path("link.cfg"));
        ConfigFile config;
        EXPECT_EQ(config.Load(WPath("sub/a.cfg"), true), row.loads);
        EXPECT_FALSE(config.WasReadCompletely());
        config.SetValue(u"S", u"new", u"1");
        EXPECT_FALSE(config.SaveAs(WPath("sub/a.cfg")));
        EXPECT_FALSE(config.SaveAs(WPath("sub/../sub/a.cfg")));
        EXPECT_FALSE(config.SaveAs(WPath("link.cfg")));
        EXPECT_EQ(ReadFileBytes(Path("sub/a.cfg")), row.text);
        // Another file may still be written.
        EXPECT_TRUE(config.SaveAs(WPath("copy.cfg")));
    }
}

}  // namespace
