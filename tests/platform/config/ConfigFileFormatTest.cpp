// Reading configuration text: line syntax, continuations, directives and read-time expansion.
#include "ConfigTestSupport.h"

#include <vector>

namespace {

// A lookup to check after reading: the section and key, and the value expected from Raw.
struct Expect {
    std::u16string section;
    std::u16string key;
    std::string value;  // "<absent>" for a key that must not exist
};

// One table row. Its name becomes the test name, text is fed to ReadText, and loads is the result
// ReadText must return. expect lists lookups made even when loading fails.
struct FormatCase {
    const char* name;
    std::string text;
    bool loads;
    std::vector<Expect> expect;
};

// A line is capped at 1022 bytes. Taking away the 4 bytes of "b = " leaves 1018 x in the value.
// The rest of the text, c included, is not read, yet the read still succeeds.
std::string LongLine()
{
    // "b = " and 1096 x: 1100 bytes, of which the first 1022 make a line.
    return "b = " + std::string(1096, 'x');
}

// Rules the rows pin: text before any section goes to "default". A failing line stops reading but
// keeps what came before. Keys match without regard to case and keep their first spelling. A
// trailing backslash joins the next line, even an empty one. Only CONFIG references expand at read
// time, before quotes are stripped. .if is true only for "true" in any case or a leading non-zero
// number, so "yes" and "00" are false.
const std::vector<FormatCase> kCases = {
    {"SectionKeepsInnerBlanks", "[ a ]\nk = v\n", true, {{u" a ", u"k", "v"}, {u"a", u"k", "<absent>"}}},
    {"EmptySectionFails", "[]\nk = v\n", false, {{u"default", u"k", "<absent>"}}},
    {"UnclosedSectionFails", "[a\nk = v\n", false, {{u"a", u"k", "<absent>"}}},
    {"BeforeFirstSectionIsDefault", "k = v\n", true, {{u"default", u"k", "v"}}},
    {"ValueKeepsLaterEquals", "[S]\nkey=value=x\n", true, {{u"S", u"key", "value=x"}}},
    {"EmptyValue", "[S]\nkey =\n", true, {{u"S", u"key", ""}}},
    {"EmptyKey", "[S]\n= v\n", true, {{u"S", u"", "v"}}},
    {"DoubleEqualsFails", "[S]\nkey == v\n", false, {{u"S", u"key", "<absent>"}}},
    {"EqualsQuestionFails", "[S]\nkey =? v\n", false, {}},
    {"LoneQuestionFails", "[S]\nkey ? v\n", false, {}},
    {"NoOperatorFails", "[S]\nkey value\n", false, {}},
    {"BareWordFails", "[S]\nkeyvalue\n", false, {}},
    {"ErrorKeepsEarlierValues", "[S]\na = 1\nbad\nb = 2\n", false, {{u"S", u"a", "1"}, {u"S", u"b", "<absent>"}}},
    {"QuotedValueLosesQuotes", "[S]\nk = \"a b\"\n", true, {{u"S", u"k", "a b"}}},
    {"DoubleQuotedKeepsOnePair", "[S]\nk = \"\"x\"\"\n", true, {{u"S", u"k", "\"x\""}}},
    {"OpenQuoteUnchanged", "[S]\nk = \"abc\n", true, {{u"S", u"k", "\"abc"}}},
    {"QuotedKey", "[S]\n\"k\" = v\n", true, {{u"S", u"k", "v"}}},
    {"HashInValue", "[S]\nk = a # b\n", true, {{u"S", u"k", "a # b"}}},
    {"CommentLines", "# x\n; y\n// z\n[S]\n  # k = v\nk = 1\n", true, {{u"S", u"k", "1"}}},
    {"CaseInsensitiveKeysKeepFirstSpelling", "[S]\nKey = 1\n[s]\nKEY = 2\n", true, {{u"S", u"key", "2"}}},
    {"ConditionalAssignmentKeepsEmpty", "[S]\nk =\nk ?= x\nm ?= y\n", true, {{u"S", u"k", ""}, {u"S", u"m", "y"}}},
    {"TrimmedLogicalLine", " \t[S] \r\n\t k\t=\t v \t\r\n", true, {{u"S", u"k", "v"}}},
    {"ContinuationKeepsNextLinesBlanks", "[S]\na = x\\\n   y\n", true, {{u"S", u"a", "x   y"}}},
    {"ContinuationChains", "[S]\na = 1\\\n2\\\r\n3\n", true, {{u"S", u"a", "123"}}},
    {"EmptyLineDoesNotEndContinuation",
     "[S]\na = x\\\n\nb = y\n",
     true,
     {{u"S", u"a", "xb = y"}, {u"S", u"b", "<absent>"}}},
    {"EmptyCrLfLineDoesNotEndContinuation",
     "[S]\r\na = x\\\r\n\r\nb = y\r\n",
     true,
     {{u"S", u"a", "xb = y"}, {u"S", u"b", "<absent>"}}},
    {"ByteOrderMarkOnlyCrLfLineIsSkipped",
     "[S]\r\na = x\\\r\n\xEF\xBB\xBF\r\nb = y\r\n",
     true,
     {{u"S", u"a", "xb = y"}, {u"S", u"b", "<absent>"}}},
    {"ByteOrderMarkOnAnyLine",
     "\xEF\xBB\xBF[S]\na = 1\n\xEF\xBB\xBF"
     "b = 2\n",
     true,
     {{u"S", u"a", "1"}, {u"S", u"b", "2"}}},
    {"LongLineEndsReading",
     "[S]\na = 1\n" + LongLine() + "\nc = 3\n",
     true,
     {{u"S", u"a", "1"}, {u"S", u"b", std::string(1018, 'x')}, {u"S", u"c", "<absent>"}}},
    {"FullLengthLineWithCrLfIsWhole",
     "[S]\n" + ("b = " + std::string(1018, 'x')) + "\r\nc = 3\n",
     true,
     {{u"S", u"b", std::string(1018, 'x')}, {u"S", u"c", "3"}}},
    {"InvalidUtf8LineContributesNothing",
     "[S]\na = \xC3\x28\nb = 2\n",
     true,
     {{u"S", u"a", "<absent>"}, {u"S", u"b", "2"}}},
    {"Utf8Text",
     "[S]\nname = Gr\xC3\xBC\xC3\x9F"
     "e\n",
     true,
     {{u"S", u"name",
       "Gr\xC3\xBC\xC3\x9F"
       "e"}}},
    {"IfdefOfEmptyIsFalse", "[I]\nX =\n.ifdef I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "<absent>"}}},
    {"IfdefOfValue",
     "[I]\nX = a\n.ifdef I.X\ny = 1\n.endif\n.ifndef I.X\nz = 1\n.endif\n",
     true,
     {{u"I", u"y", "1"}, {u"I", u"z", "<absent>"}}},
    {"IfndefOfAbsent", "[I]\n.ifndef I.Missing\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"IfYesIsFalse", "[I]\nX = yes\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "<absent>"}}},
    {"IfTrue", "[I]\nX = TRUE\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"IfOne", "[I]\nX = 1\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"IfLeadingNumber", "[I]\nX = 7abc\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"IfZero", "[I]\nX = 0\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "<absent>"}}},
    {"IfFalse", "[I]\nX = False\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "<absent>"}}},
    {"IfDoubleZero", "[I]\nX = 00\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "<absent>"}}},
    {"IfnotAbsent", "[I]\n.ifnot I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"IfExpandsValue", "[I]\nA = 1\nX = ${I.A}\n.if I.X\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"ConditionNameNeedsTwoPartsEvenWhenInactive", "[I]\n.if I.none\n.ifdef nodot\n.endif\n.endif\n", false, {}},
    {"ConditionNameDotsDropEmptyParts", "[I]\nX = 1\n.ifdef .I..X.\ny = 1\n.endif\n", true, {{u"I", u"y", "1"}}},
    {"ConditionNameThreePartsFails", "[I]\n.ifdef I.X.Y\n.endif\n", false, {}},
    {"UnknownDirectiveInactiveIgnored",
     "[I]\n.if I.none\n.foo\n.error\n.include nothere.cfg\n.endif\nz = 1\n",
     true,
     {{u"I", u"z", "1"}}},
    {"UnknownDirectiveActiveFails", "[I]\n.foo\nz = 1\n", false, {{u"I", u"z", "<absent>"}}},
    {"DirectiveNamesAreCaseSensitive", "[I]\nX = 1\n.IFDEF I.X\n.endif\n", false, {}},
    {"ElseTwiceInvertsTwice",
     "[I]\n.if I.none\n.else\n.else\na = 1\n.endif\nb = 2\n",
     true,
     {{u"I", u"a", "<absent>"}, {u"I", u"b", "2"}}},
    {"ElseSwitchesBlock",
     "[I]\n.if I.none\na = 1\n.else\nb = 2\n.endif\n",
     true,
     {{u"I", u"a", "<absent>"}, {u"I", u"b", "2"}}},
    {"NestedBlocks",
     "[I]\nT = 1\n.if I.T\n.if I.none\na = 1\n.endif\nb = 2\n.endif\n",
     true,
     {{u"I", u"a", "<absent>"}, {u"I", u"b", "2"}}},
    {"InactiveSectionLineIgnored", "[I]\n.if I.none\n[J]\n.endif\nk = 1\n", true, {{u"I", u"k", "1"}}},
    {"EndifAtTopFails", "[I]\n.endif\n", false, {}},
    {"ElseAtTopFails", "[I]\n.else\n", false, {}},
    {"ErrorDirectiveFails",
     "[I]\na = 1\n.error stop here\nb = 2\n",
     false,
     {{u"I", u"a", "1"}, {u"I", u"b", "<absent>"}}},
    {"WarningAndInfoDoNothing", "[I]\n.warning careful\n.info note\nb = 2\n", true, {{u"I", u"b", "2"}}},
    {"ConfigDirExpandsAtReadTime", "[S]\nx = ${CONFIG.DIR}/data\n", true, {{u"S", u"x", "/game/data"}}},
    {"OtherReferencesStayRaw", "[S]\nx = ${Installer.Root}/data\n", true, {{u"S", u"x", "${Installer.Root}/data"}}},
    {"LowerCaseConfigKeyIsNothing", "[S]\nx = [${CONFIG.dir}]\n", true, {{u"S", u"x", "[]"}}},
    {"LowerCaseConfigSectionStaysRaw", "[S]\nx = ${config.DIR}\n", true, {{u"S", u"x", "${config.DIR}"}}},
    {"MalformedReferencesStoredAsWritten",
     "[S]\na = ${S.a.b}\nb = ${S}\nc = ${CONFIG.DIR\n",
     true,
     {{u"S", u"a", "${S.a.b}"}, {u"S", u"b", "${S}"}, {u"S", u"c", "${CONFIG.DIR"}}},
    {"ExpansionBeforeUnquoting", "[S]\nx = \"${CONFIG.DIR}\"\n", true, {{u"S", u"x", "/game"}}},
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConfigFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ConfigFormatTable, ReadsAsExpected)
{
    const FormatCase& c = GetParam();
    ConfigFile config;
    // ReadText returns whether the whole text loaded. Lookups are checked either way, since a
    // failed read keeps what it read before the error.
    EXPECT_EQ(ReadText(config, c.text), c.loads);
    for (const Expect& e : c.expect)
        EXPECT_EQ(Raw(config, e.section, e.key), e.value) << U8(e.section) << "." << U8(e.key);
}

// Case names become test names, so they must stay unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ConfigFormatTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFileRead, KeepsFileNameAndRestoresDirectoryAfterRead)
{
    ConfigFile config;
    const std::u16string before = config.GetConfigDirectory();
    // A failing read still records its file name.
    EXPECT_FALSE(ReadText(config, "[S]\nbad\n", u"/game/a.cfg"));
    EXPECT_EQ(U8(config.GetFileName()), "/game/a.cfg");
    // A read changes the configuration directory only while it runs; even after this failing read,
    // the directory equals its earlier value.
    EXPECT_EQ(config.GetConfigDirectory(), before);
    // A relative name is made absolute and normalised.
    EXPECT_TRUE(ReadText(config, "", u"sub/../b.cfg"));
    EXPECT_EQ(U8(config.GetFileName()), U8(before) + "/b.cfg");
}

TEST(ConfigFileRead, RelativeNameIsMadeAbsoluteAgainstConfigDirectory)
{
    ConfigFile config;
    // "conf/b.cfg" resolves against the configuration directory, so CONFIG.DIR during this read is
    // that directory plus "/conf".
    ASSERT_TRUE(ReadText(config, "[S]\nd = ${CONFIG.DIR}\n", u"conf/b.cfg"));
    EXPECT_EQ(Raw(config, u"S", u"d"), U8(config.GetConfigDirectory()) + "/conf");
}

TEST(ConfigFileRead, ConfigDirOfFileAtRootIsEmpty)
{
    ConfigFile config;
    ASSERT_TRUE(ReadText(config, "[S]\nd = ${CONFIG.DIR}/x\n", u"/a.cfg"));
    // The folder of "/a.cfg" is the root, which CONFIG.DIR gives as empty, so the value starts
    // with the "/" from the text.
    EXPECT_EQ(Raw(config, u"S", u"d"), "/x");
}

TEST(ConfigFileRead, StateCarriesOverIntoTheNextRead)
{
    ConfigFile config;
    // The first text ends in section S inside an open false block.
    ASSERT_TRUE(ReadText(config, "[S]\na = 1\n.if S.none\n"));
    EXPECT_FALSE(config.IsActive());
    // The second text has no section line, so b is still in S and inside the false block; its
    // .endif closes the block opened by the first read.
    ASSERT_TRUE(ReadText(config, "b = 2\n.endif\nc = 3\n", u"/game/b.cfg"));
    EXPECT_EQ(Raw(config, u"S", u"b"), "<absent>");
    EXPECT_EQ(Raw(config, u"S", u"c"), "3");
    EXPECT_TRUE(config.IsActive());
}

TEST(ConfigFileRead, DanglingContinuationIsDiscarded)
{
    ConfigFile config;
    // The text ends in a backslash, so "b = 2" waits for a next line that never comes and is
    // dropped, but the read still reports success.
    EXPECT_TRUE(ReadText(config, "[S]\na = 1\nb = 2\\"));
    EXPECT_EQ(Raw(config, u"S", u"b"), "<absent>");
    // WasReadCompletely tells this unfinished ending apart from a last line that merely lacks its
    // line end.
    EXPECT_FALSE(config.WasReadCompletely());
}

TEST(ConfigFileRead, LastLineWithoutLineEndIsRead)
{
    ConfigFile config;
    EXPECT_TRUE(ReadText(config, "[S]\na = 1"));
    EXPECT_EQ(Raw(config, u"S", u"a"), "1");
    EXPECT_TRUE(config.WasReadCompletely());
}

TEST(ConfigFileVariables, ReferencesResolveWhenRead)
{
    ConfigFile config;
    ASSERT_TRUE(ReadText(config,
                         "[Installer]\nData = ${Installer.Root}/data\n"
                         "[S]\nA = /a\nB = ${S.A}/sub\nC = ${S.A}|${S.B}\n"
                         "X = ${config.DIR}\n[config]\nDIR = stored\n"));
    // Set after reading: the stored reference was kept raw, so GetValue resolves it against the
    // value set now.
    config.SetValue(u"Installer", u"Root", u"/opt/game");
    EXPECT_EQ(U8(config.GetValue(u"Installer", u"Data", u"")), "/opt/game/data");
    // Sibling references are expanded independently.
    EXPECT_EQ(U8(config.GetValue(u"S", u"C", u"")), "/a|/a/sub");
    // A lower-case "config" section is an ordinary section.
    EXPECT_EQ(U8(config.GetValue(u"S", u"X", u"")), "stored");
}

TEST(ConfigFileVariables, CycleIsCutWithoutFailing)
{
    ConfigFile config;
    // A reference to a variable already being expanded inserts that variable's raw text
    // unexpanded. For A, ${S.B} leads to B's raw ${S.A}, which meets A in progress and gives A's
    // raw "${S.B}". For C, ${S.C} gives C's own raw "${S.C}x", and the trailing x makes
    // "${S.C}xx".
    ASSERT_TRUE(ReadText(config, "[S]\nA = ${S.B}\nB = ${S.A}\nC = ${S.C}x\n"));
    EXPECT_EQ(U8(config.GetValue(u"S", u"A", u"")), "${S.B}");
    EXPECT_EQ(U8(config.GetValue(u"S", u"B", u"")), "${S.A}");
    EXPECT_EQ(U8(config.GetValue(u"S", u"C", u"")), "${S.C}xx");
}

TEST(ConfigFileVariables, MalformedReferenceFailsExpansion)
{
    ConfigFile config;
    std::u16string out;
    // Expansion fails for a reference with three parts, with one part, or with no closing brace;
    // braces without "${" are plain text.
    EXPECT_FALSE(config.ExpandVariables(u"a${S.a.b}", out, {}, u""));
    EXPECT_FALSE(config.ExpandVariables(u"${S}", out, {}, u""));
    EXPECT_FALSE(config.ExpandVariables(u"${S.A", out, {}, u""));
    EXPECT_TRUE(config.ExpandVariables(u"no refs } {", out, {}, u""));
    EXPECT_EQ(U8(out), "no refs } {");
    // Outside the context, references stay as written.
    config.SetValue(u"S", u"A", u"v");
    // With the fourth argument set to CONFIG, only CONFIG references expand: ${S.A} stays as
    // written though S.A is set, and the unknown CONFIG.x becomes empty.
    EXPECT_TRUE(config.ExpandVariables(u"${S.A}${CONFIG.x}", out, {}, u"CONFIG"));
    EXPECT_EQ(U8(out), "${S.A}");
}

TEST(ConfigFileVariables, EnvironmentAndWorkingDirectory)
{
    ::setenv("ZEL_CONFIG_TEST_VAR", "/tmp/zel", 1);
    ConfigFile config;
    // S.K is absent, so the default is used, and the default is expanded too.
    EXPECT_EQ(U8(config.GetValue(u"S", u"K", u"${ENVIRONMENT.ZEL_CONFIG_TEST_VAR}/x")), "/tmp/zel/x");
    // An unset environment variable gives an empty string, not the default passed in.
    EXPECT_EQ(U8(config.LookupVariable(u"ENVIRONMENT", u"ZEL_CONFIG_TEST_NOT_SET", u"dflt")), "");
    // CWD and PWD are built-in keys of ENVIRONMENT that give the process's current directory.
    EXPECT_EQ(U8(config.LookupVariable(u"ENVIRONMENT", u"CWD", u"")), std::filesystem::current_path().string());
    EXPECT_EQ(U8(config.LookupVariable(u"ENVIRONMENT", u"PWD", u"")), std::filesystem::current_path().string());
    // Unknown CONFIG keys fall back to the default.
    EXPECT_EQ(U8(config.LookupVariable(u"CONFIG", u"Other", u"dflt")), "dflt");
    // Before any read the directory variable is empty.
    EXPECT_EQ(U8(config.LookupVariable(u"CONFIG", u"DIR", u"dflt")), "");
    // A stored section with a built-in name can be written but not looked up.
    config.SetValue(u"ENVIRONMENT", u"ZEL_CONFIG_TEST_VAR", u"stored");
    EXPECT_EQ(U8(config.GetValue(u"ENVIRONMENT", u"ZEL_CONFIG_TEST_VAR", u"")), "/tmp/zel");
    ::unsetenv("ZEL_CONFIG_TEST_VAR");
}

}  // namespace
