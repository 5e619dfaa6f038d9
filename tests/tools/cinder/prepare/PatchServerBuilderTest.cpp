// The versions line the server builder writes, byte for byte: the launcher lists its third field
// and loads its fourth as the release notes, so the fourth must be an address. An address that
// would break the line is refused before anything is written.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/prepare/PatchServerBuilder.h"

namespace {

using namespace cinder_test;

class PatchServerBuilderTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        WriteFile(Path("old/readme.txt"), "version 1.0\n");
        WriteFile(Path("new/readme.txt"), "version 2.0, with more text\n");
    }
    ZEL::PatchServerBuilder::Options Options(const std::string& releaseNotes) const
    {
        ZEL::PatchServerBuilder::Options options;
        options.oldFolder = Path("old");
        options.oldVersion = "1.0";
        options.newFolder = Path("new");
        options.newVersion = "2.0";
        options.serverFolder = Path("server");
        options.fromZero = false;
        options.releaseNotes = releaseNotes;
        return options;
    }
};

TEST_F(PatchServerBuilderTest, TheVersionsLineEndsInTheReleaseNotesAddress)
{
    const struct {
        const char* releaseNotes;
        const char* line;  // null: refused
    } rows[] = {
        {"", "2.0|2.0|Version 2.0|notes/2.0_en.html\n"},
        {"https://notes.vesk.example/2.0_en.html", "2.0|2.0|Version 2.0|https://notes.vesk.example/2.0_en.html\n"},
        {"release notes/2.0.html", "2.0|2.0|Version 2.0|release notes/2.0.html\n"},
        {"notes/a|b.html", nullptr},
        {"notes/2.0_en.html\nx|y|z|w", nullptr},
        {"notes/2.0_en.html\r", nullptr},
        {"notes/\t2.0.html", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.releaseNotes);
        std::filesystem::remove_all(Path("server"));
        ZEL::PatchServerBuilder builder(Options(row.releaseNotes));
        if (row.line == nullptr) {
            EXPECT_FALSE(builder.Build());
            EXPECT_NE(std::string::npos, builder.Error().find("release-notes address")) << builder.Error();
            EXPECT_FALSE(std::filesystem::exists(Path("server")));
            continue;
        }
        ASSERT_TRUE(builder.Build()) << builder.Error();
        EXPECT_EQ(row.line, ReadFile(Path("server/versions.txt")));
        // The pages are the release engineer's: the builder writes no notes folder.
        EXPECT_FALSE(std::filesystem::exists(Path("server/notes")));
    }
}

}  // namespace
