// File inclusion: resolution, optional files, shared values and the cycle guard.
#include "ConfigTestSupport.h"

#include <string>

namespace {

class ConfigInclude : public TempFolderTest {};

// Both files lie in game/, so b.cfg is found only by resolving it against the folder of a.cfg, not
// the working directory.
TEST_F(ConfigInclude, ResolvesAgainstTheIncludingFilesFolder)
{
    WriteFileBytes(Path("game/a.cfg"), "[S]\nk = outer\n.include \"b.cfg\"\nafter = 1\n");
    // "k ?= inner" leaves k alone because a.cfg already set it, and b.cfg ends in section T, which
    // must not carry over once a.cfg resumes.
    WriteFileBytes(Path("game/b.cfg"), "[S]\nk ?= inner\nm = 1\ndir = ${CONFIG.DIR}\nx = 1\n[T]\ny = 2\n");
    // A file of the same name in the working directory must not be taken.
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("game/a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"k"), "outer");  // "?=" saw the including file's value
    EXPECT_EQ(Raw(config, u"S", u"m"), "1");
    // ${CONFIG.DIR} expands to the folder game/, where both files lie.
    EXPECT_EQ(Raw(config, u"S", u"dir"), Path("game").string());
    EXPECT_EQ(Raw(config, u"T", u"y"), "2");
    // The including file goes on in its own section.
    EXPECT_EQ(Raw(config, u"S", u"after"), "1");
    EXPECT_EQ(Raw(config, u"T", u"after"), "<absent>");
    EXPECT_EQ(U8(config.GetFileName()), Path("game/a.cfg").string());
}

// S.none is undefined, so the .else branch reads b.cfg; its keys land in the default section
// although a.cfg was in S, and its own unclosed .if neither hides z nor leaves the object
// inactive.
TEST_F(ConfigInclude, IncludedFileStartsInDefaultSectionWithItsOwnConditions)
{
    WriteFileBytes(Path("a.cfg"), "[S]\n.if S.none\n.else\n.include b.cfg\n.endif\nz = 1\n");
    WriteFileBytes(Path("b.cfg"), "x = 1\n.if S.none\n");
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"default", u"x"), "1");
    EXPECT_EQ(Raw(config, u"S", u"z"), "1");
    EXPECT_TRUE(config.IsActive());
}

TEST_F(ConfigInclude, MissingAndFailingFiles)
{
    struct Row {
        const char* directive;
        bool loads;
    };
    // Each row rewrites a.cfg with one directive followed by after = 1; a failed load stops before
    // that line, so after is present exactly when Load returns true. Optional includes tolerate a
    // missing file or a folder, not an erroneous file.
    const Row rows[] = {
        {".include missing.cfg", false},     {".includeoptional missing.cfg", true},
        {".includeoptional bad.cfg", false}, {".include good.cfg", true},
        {".include ${S.none", true},  // an expansion that fails skips the directive
        {".include folder", false},   // a folder is no file
        {".includeoptional folder", true},
    };
    std::filesystem::create_directories(Path("folder"));
    WriteFileBytes(Path("bad.cfg"), "[S]\nbroken\n");
    WriteFileBytes(Path("good.cfg"), "[S]\ng = 1\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.directive);
        WriteFileBytes(Path("a.cfg"), std::string("[S]\n") + row.directive + "\nafter = 1\n");
        ConfigFile config;
        EXPECT_EQ(config.Load(WPath("a.cfg"), true), row.loads);
        EXPECT_EQ(Raw(config, u"S", u"after"), row.loads ? "1" : "<absent>");
    }
}

TEST_F(ConfigInclude, FailedIncludeCopiesNothingBack)
{
    // bad.cfg sets fromBad before reaching its erroneous line; the partial result is discarded
    // instead of merged, and .includeoptional does not excuse the error.
    WriteFileBytes(Path("a.cfg"), "[S]\n.includeoptional bad.cfg\n");
    WriteFileBytes(Path("bad.cfg"), "[S]\nfromBad = 1\nbroken\n");
    ConfigFile config;
    EXPECT_FALSE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"fromBad"), "<absent>");
}

TEST_F(ConfigInclude, SelfIncludeUnderTheSameNameIsSkipped)
{
    // Both spellings name the file being read; they are skipped and loading succeeds, unlike the
    // two-file cycle below, which fails.
    WriteFileBytes(Path("a.cfg"), "[S]\n.include a.cfg\n.include ./a.cfg\nk = 1\n");
    ConfigFile config;
    EXPECT_TRUE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"k"), "1");
}

// Without a guard these recurse until the stack overflows.
TEST_F(ConfigInclude, CyclesFailTheInclude)
{
    WriteFileBytes(Path("a.cfg"), "[S]\na = 1\n.include b.cfg\n");
    WriteFileBytes(Path("b.cfg"), "[S]\nb = 1\n.include a.cfg\n");
    ConfigFile config;
    // a.cfg is read up to its include: a is kept, everything from b.cfg is dropped, and the object
    // is marked as not read completely.
    EXPECT_FALSE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"a"), "1");
    EXPECT_EQ(Raw(config, u"S", u"b"), "<absent>");
    EXPECT_FALSE(config.WasReadCompletely());

    // One file under a second spelling: a symbolic link to itself.
    WriteFileBytes(Path("c.cfg"), "[S]\n.include link.cfg\n");
    // Load fails here, so the guard recognises link.cfg as c.cfg although the names differ.
    std::filesystem::create_symlink(Path("c.cfg"), Path("link.cfg"));
    ConfigFile linked;
    EXPECT_FALSE(linked.Load(WPath("c.cfg"), true));

    // A longer ring through a sub-folder, reached back through "..".
    WriteFileBytes(Path("d.cfg"), ".include sub/e.cfg\n");
    WriteFileBytes(Path("sub/e.cfg"), ".include f.cfg\n");
    WriteFileBytes(Path("sub/f.cfg"), ".includeoptional ../d.cfg\n");
    ConfigFile ring;
    EXPECT_FALSE(ring.Load(WPath("d.cfg"), true));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(ConfigInclude, DepthIsBounded)
{
    // writeChain(n) writes f0.cfg to f(n-1).cfg, each setting its own key k<i> and including the
    // next, so a chain of n files nests n deep counting the top file; limit files load, one more
    // fails.
    const size_t limit = ConfigFile::kMaxIncludeDepth;
    auto writeChain = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            std::string text = "[S]\nk" + std::to_string(i) + " = 1\n";
            if (i + 1 < count)
                text += ".include f" + std::to_string(i + 1) + ".cfg\n";
            WriteFileBytes(Path("f" + std::to_string(i) + ".cfg"), text);
        }
    };
    writeChain(limit);
    ConfigFile deepest;
    EXPECT_TRUE(deepest.Load(WPath("f0.cfg"), true));
    EXPECT_EQ(Raw(deepest, u"S", u"k" + U16(std::to_string(limit - 1))), "1");

    writeChain(limit + 1);
    ConfigFile tooDeep;
    EXPECT_FALSE(tooDeep.Load(WPath("f0.cfg"), true));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST_F(ConfigInclude, SameFileMayBeIncludedTwiceInSequence)
{
    // common.cfg is read twice in turn, not nested, so the guard lets it through: the first pass
    // sets n to 0 through ?=, a.cfg then sets 1, and the second pass's ?= leaves 1.
    WriteFileBytes(Path("a.cfg"), "[S]\n.include common.cfg\nn = 1\n.include common.cfg\n");
    WriteFileBytes(Path("common.cfg"), "[S]\nn ?= 0\nc = 1\n");
    ConfigFile config;
    EXPECT_TRUE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"n"), "1");
    EXPECT_TRUE(config.WasReadCompletely());
}

TEST_F(ConfigInclude, TextLostInAnIncludedFileIsRemembered)
{
    WriteFileBytes(Path("a.cfg"), "[S]\n.include b.cfg\nk = 1\n");
    // One value of b.cfg holds an invalid byte; the rest still loads, but the whole object counts
    // as not read completely.
    WriteFileBytes(Path("b.cfg"), "[S]\nbad = \xFF\ngood = 1\n");
    ConfigFile config;
    ASSERT_TRUE(config.Load(WPath("a.cfg"), true));
    EXPECT_EQ(Raw(config, u"S", u"good"), "1");
    EXPECT_FALSE(config.WasReadCompletely());
    // The refusal to overwrite covers the included file whose text was lost, while a.cfg may still
    // be replaced.
    EXPECT_FALSE(config.SaveAs(WPath("b.cfg")));
    EXPECT_TRUE(config.SaveAs(WPath("a.cfg")));
}

}  // namespace
