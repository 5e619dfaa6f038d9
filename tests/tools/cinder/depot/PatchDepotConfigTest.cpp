/*
 * Checks how depot settings are read from an XML document. Each named Depot under Config/Depots
 * becomes a PatchDepotConfig with defaults and, through Extends, the fields of an earlier depot.
 * The loader interprets each option's text and prints a line for every key it does not know. Load
 * wraps a fragment in the Config and Depots elements and captures standard output so tests can
 * compare those lines. Later tests cover failing documents, text cut inside a UTF-8 sequence, deep
 * copies, and an override applier that refuses program, folder and patch-type keys while the
 * ordinary applier takes them all.
 */
#include "cinder/depot/PatchDepotConfig.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace ZEL {
namespace {

// Reads a document's depots, capturing what the reader prints for unknown keys.
struct Loaded {
    bool ok = false;
    PatchDepotConfigs depots;
    std::string output;
};

// Standard output is captured around the load because unknown keys are reported there, not through
// the return value.
Loaded Load(const std::string& depotsXml)
{
    Loaded result;
    std::string text = "<?xml version=\"1.0\"?><Config><Depots>" + depotsXml + "</Depots></Config>";
    testing::internal::CaptureStdout();
    result.ok = LoadPatchConfigText(result.depots, text.c_str());
    result.output = testing::internal::GetCapturedStdout();
    return result;
}

TEST(PatchDepotConfigTest, DepotWithOnlyANameHasTheDefaults)
{
    // PatchName falls back to the depot's own name, every other field keeps its default, and
    // nothing is printed.
    Loaded l = Load(R"(<Depot Name="Live"/>)");
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.depots.size(), 1u);
    const PatchDepotConfig& d = l.depots[0];
    EXPECT_STREQ(d.Name.c_str(), "Live");
    EXPECT_STREQ(d.PatchName.c_str(), "Live");
    EXPECT_STREQ(d.PatchServerName.c_str(), "Unknown");
    EXPECT_STREQ(d.EnvironmentName.c_str(), "Unknown");
    EXPECT_STREQ(d.AssetManifestName.c_str(), "assets.manifest");
    EXPECT_STREQ(d.VersionsName.c_str(), "versions.txt");
    EXPECT_EQ(d.DownloadType, 1);
    EXPECT_EQ(d.AkamaiMaxDownloads, 4);
    EXPECT_TRUE(d.AssetInvalidation);
    EXPECT_TRUE(d.HttpsSupport);
    EXPECT_FALSE(d.Updraft);
    EXPECT_EQ(d.LimitExpansion, -1);
    EXPECT_EQ(d.BackgroundDownloadSpeed, -1);
    EXPECT_EQ(d.BackgroundUploadSpeed, -1);
    EXPECT_EQ(d.AuthPort, -1);
    EXPECT_EQ(d.LaunchMode, 1);
    EXPECT_EQ(d.PatchType, kPatchTypeClassic);
    EXPECT_EQ(d.ExpansionPercent, 0.0f);
    EXPECT_TRUE(d.Hosts.empty());
    EXPECT_TRUE(l.output.empty());
}

TEST(PatchDepotConfigTest, ExtendsCopiesAnEarlierDepotOnly)
{
    // Extends only looks back. Early names Late, which comes later, and gets nothing. Twin names
    // Base after a second Base appears and still gets the first one's URL. Orphan names no depot
    // and keeps its defaults.
    Loaded l = Load(R"(
        <Depot Name="Base"><RemoteUrl>http://base</RemoteUrl><PatchName>BaseLine</PatchName>
            <Hosts>a:80:127.0.0.1</Hosts><LaunchMode>3</LaunchMode></Depot>
        <Depot Name="Child" Extends="Base"><Hosts>b:80:127.0.0.1</Hosts></Depot>
        <Depot Name="Early" Extends="Late"/>
        <Depot Name="Late"><RemoteUrl>http://late</RemoteUrl></Depot>
        <Depot Name="Base"><RemoteUrl>http://second-base</RemoteUrl></Depot>
        <Depot Name="Twin" Extends="Base"/>
        <Depot><RemoteUrl>http://nameless</RemoteUrl></Depot>
        <Depot Name="Orphan" Extends="Missing"/>)");
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.depots.size(), 7u);  // the nameless one is skipped
    const PatchDepotConfig& child = l.depots[FindPatchDepot(l.depots, "Child")];
    EXPECT_STREQ(child.RemoteUrl.c_str(), "http://base");
    EXPECT_STREQ(child.PatchName.c_str(), "Child");  // its own name, not the parent's option
    EXPECT_EQ(child.LaunchMode, 3);
    ASSERT_EQ(child.Hosts.size(), 2u);  // the parent's list, then its own
    EXPECT_STREQ(child.Hosts[0].c_str(), "a:80:127.0.0.1");
    EXPECT_STREQ(child.Hosts[1].c_str(), "b:80:127.0.0.1");

    const PatchDepotConfig& early = l.depots[FindPatchDepot(l.depots, "Early")];
    EXPECT_TRUE(early.RemoteUrl.empty());  // a later depot is not a parent
    EXPECT_STREQ(l.depots[FindPatchDepot(l.depots, "Twin")].RemoteUrl.c_str(), "http://base");
    EXPECT_TRUE(l.depots[FindPatchDepot(l.depots, "Orphan")].RemoteUrl.empty());
    EXPECT_EQ(FindPatchDepot(l.depots, "Base"), 0);
    // Lookup needs the exact, case-sensitive name: a prefix or a different case returns -1, and a
    // repeated name finds its first index.
    EXPECT_EQ(FindPatchDepot(l.depots, "base"), -1);
    EXPECT_EQ(FindPatchDepot(l.depots, "Bas"), -1);
}

struct OptionCase {
    const char* xml;
    void (*check)(const PatchDepotConfig&);
};

class PatchDepotOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(PatchDepotOptionTest, InterpretsTheValue)
{
    // Each parameter is one Depot holding the given option elements, and its check function
    // asserts the interpreted fields.
    Loaded l = Load(std::string("<Depot Name=\"D\">") + GetParam().xml + "</Depot>");
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.depots.size(), 1u);
    GetParam().check(l.depots[0]);
}

// Flags are read as numbers, so 2 is true while 0 and "true" are false. ExpansionPercent is
// divided by 100, with -5 giving 1.0 and text giving 0. Integers skip leading spaces and stop at
// the first non-digit, and no digits gives 0. Hosts are split on ';', empty pieces are dropped,
// and repeated elements append.
INSTANTIATE_TEST_SUITE_P(
    Values, PatchDepotOptionTest,
    testing::Values(OptionCase{"<PatchType>HttpStreaming</PatchType>",
                               [](const PatchDepotConfig& d) { EXPECT_EQ(d.PatchType, 1); }},
                    OptionCase{"<PatchType>gridloadstreaming</PatchType><PatchType>stream</PatchType>",
                               [](const PatchDepotConfig& d) { EXPECT_EQ(d.PatchType, 3); }},
                    OptionCase{"<Updraft>true</Updraft>", [](const PatchDepotConfig& d) { EXPECT_FALSE(d.Updraft); }},
                    OptionCase{"<Updraft>2</Updraft><AssetInvalidation>0</AssetInvalidation>",
                               [](const PatchDepotConfig& d) {
                                   EXPECT_TRUE(d.Updraft);
                                   EXPECT_FALSE(d.AssetInvalidation);
                               }},
                    OptionCase{"<ExpansionPercent>-5</ExpansionPercent>",
                               [](const PatchDepotConfig& d) { EXPECT_EQ(d.ExpansionPercent, 1.0f); }},
                    OptionCase{"<ExpansionPercent>150</ExpansionPercent>",
                               [](const PatchDepotConfig& d) { EXPECT_FLOAT_EQ(d.ExpansionPercent, 1.5f); }},
                    OptionCase{"<ExpansionPercent>abc</ExpansionPercent>",
                               [](const PatchDepotConfig& d) { EXPECT_EQ(d.ExpansionPercent, 0.0f); }},
                    OptionCase{"<LimitExpansion>  -12xyz</LimitExpansion><AkamaiMaxDownloads>x</AkamaiMaxDownloads>",
                               [](const PatchDepotConfig& d) {
                                   EXPECT_EQ(d.LimitExpansion, -12);
                                   EXPECT_EQ(d.AkamaiMaxDownloads, 0);
                               }},
                    OptionCase{"<Hosts>a:1:127.0.0.1;;b:2:127.0.0.1;</Hosts><Hosts>c:3:127.0.0.1</Hosts>",
                               [](const PatchDepotConfig& d) {
                                   ASSERT_EQ(d.Hosts.size(), 3u);
                                   EXPECT_STREQ(d.Hosts[1].c_str(), "b:2:127.0.0.1");
                                   EXPECT_STREQ(d.Hosts[2].c_str(), "c:3:127.0.0.1");
                               }},
                    OptionCase{R"(<DelayedAuth URL="http://auth" AccountDepot="Acc" AnonDepot="Anon"/>)",
                               [](const PatchDepotConfig& d) {
                                   // AnonDepot, not AccountDepot, sets the delayed-auth depot.
                                   EXPECT_STREQ(d.DelayedAuthUrl.c_str(), "http://auth");
                                   EXPECT_STREQ(d.DelayedAuthDepot.c_str(), "Anon");
                               }},
                    OptionCase{R"(<DelayedAuth URL="http://auth"/><DelayedAuth AnonDepot="Anon"/>)",
                               [](const PatchDepotConfig& d) {
                                   // Attributes from two DelayedAuth elements both apply; the
                                   // second does not clear the URL set by the first.
                                   EXPECT_STREQ(d.DelayedAuthUrl.c_str(), "http://auth");
                                   EXPECT_STREQ(d.DelayedAuthDepot.c_str(), "Anon");
                               }},
                    OptionCase{"<Executable>game.exe</Executable><Arguments>-a {ep}</Arguments><RemoteUrl/>",
                               [](const PatchDepotConfig& d) {
                                   // Text is kept verbatim, braces included, and an empty element
                                   // gives an empty value.
                                   EXPECT_STREQ(d.Executable.c_str(), "game.exe");
                                   EXPECT_STREQ(d.Arguments.c_str(), "-a {ep}");
                                   EXPECT_TRUE(d.RemoteUrl.empty());
                               }},
                    OptionCase{"<PatchAuthentication>2</PatchAuthentication><GameAuthentication>5</GameAuthentication>"
                               "<BackgroundDownloadSpeed>300</BackgroundDownloadSpeed>",
                               [](const PatchDepotConfig& d) {
                                   EXPECT_EQ(d.PatchAuthentication, 2);
                                   EXPECT_EQ(d.GameAuthentication, 5);
                                   EXPECT_EQ(d.BackgroundDownloadSpeed, 300);
                               }}));

TEST(PatchDepotConfigTest, UnknownKeysAreReportedAndIgnored)
{
    // Key names are case-sensitive, so <patchname> is unknown and PatchName keeps the depot name.
    // Each unknown element prints one line, and the load still succeeds.
    Loaded l = Load(R"(<Depot Name="D"><patchname>x</patchname><Colour>red</Colour></Depot>)");
    ASSERT_TRUE(l.ok);
    EXPECT_STREQ(l.depots[0].PatchName.c_str(), "D");
    EXPECT_EQ(l.output, "unused depot node <patchname>\nunused depot node <Colour>\n");
}

TEST(PatchDepotConfigTest, LoadersFailOnBadDocumentsAndKeepTheList)
{
    PatchDepotConfigs depots;
    // Seeds one entry so the test can see that failed loads leave the list as it was.
    depots.push_back();
    // An unclosed document, a root other than Config, and a Depot outside Depots each fail.
    EXPECT_FALSE(LoadPatchConfigText(depots, "<Config><Depots>"));
    EXPECT_FALSE(LoadPatchConfigText(depots, "<Other><Depots/></Other>"));
    EXPECT_FALSE(LoadPatchConfigText(depots, "<Config><Depot Name=\"x\"/></Config>"));
    EXPECT_EQ(depots.size(), 1u);

    test::TempFolder folder;
    std::string path =
        folder.Write("veskpatch.xml", "<Config><Depots><Depot Name=\"A\"/><Depot Name=\"B\"/></Depots></Config>");
    // A file load appends its two depots to the one already held, giving three.
    EXPECT_TRUE(LoadPatchConfigFile(depots, path.c_str()));
    EXPECT_EQ(depots.size(), 3u);
    EXPECT_FALSE(LoadPatchConfigFile(depots, (folder / "missing.xml").c_str()));
}

// A document cut inside a UTF-8 sequence ends at its terminator: bytes after it (here a second
// depot and the closing tags) must not be read as part of the document.
TEST(PatchDepotConfigTest, TextEndsAtItsTerminatorAfterACutUtf8Sequence)
{
    static const char kText[] =
        "<?xml version=\"1.0\"?><Config><Depots><Depot Name=\"A\"/>\xef\0"
        "<Depot Name=\"B\"/></Depots></Config>";
    PatchDepotConfigs depots;
    // The terminator ends the text before Depots and Config close, so the document is incomplete,
    // loading fails, and nothing is added.
    EXPECT_FALSE(LoadPatchConfigText(depots, kText));
    EXPECT_TRUE(depots.empty());

    test::TempFolder folder;
    std::string path = folder.Write("cut.xml", "<?xml version=\"1.0\"?><Config><Depots><Depot Name=\"A\"/>\xef");
    EXPECT_FALSE(LoadPatchConfigFile(depots, path.c_str()));
    // Both CRLF and lone CR line endings are accepted.
    path = folder.Write("crlf.xml", "<Config>\r\n<Depots>\r<Depot Name=\"A\"/>\r\n</Depots></Config>\r\n");
    EXPECT_TRUE(LoadPatchConfigFile(depots, path.c_str()));
    // The failed loads added nothing, so the one depot here comes from this file.
    EXPECT_EQ(depots.size(), 1u);
}

TEST(PatchDepotConfigTest, CopiesAreDeep)
{
    Loaded l = Load(R"(<Depot Name="A"><Hosts>h:1:127.0.0.1</Hosts></Depot>)");
    // The copy owns its strings and host list, so changing the source afterwards leaves it
    // unchanged.
    PatchDepotConfig copy(l.depots[0]);
    l.depots[0].Hosts[0] = "changed";
    l.depots[0].Name = "changed";
    EXPECT_STREQ(copy.Hosts[0].c_str(), "h:1:127.0.0.1");
    EXPECT_STREQ(copy.Name.c_str(), "A");
}

// An override document comes from a server: it may move server addresses but must not choose
// what runs or which local folders are written and removed.
TEST(PatchDepotConfigTest, OverrideRefusesProgramAndFolderKeys)
{
    // The local document sets the program, a folder and the classic patch type, all of which the
    // override must leave alone.
    Loaded l = Load(R"(<Depot Name="Live"><Executable>game</Executable><LocalDir>/games/vesk</LocalDir>
        <PatchType>classic</PatchType></Depot>)");
    PatchDepotConfig& depot = l.depots[0];

    TiXmlDocument doc;
    doc.Parse(R"(<Depot Name="Live">
        <Executable>/bin/sh</Executable><Arguments>-c evil</Arguments><RATExecutable>x</RATExecutable>
        <LocalDir>/</LocalDir><AssetDir>/a</AssetDir><ApplyDir>/b</ApplyDir><OldDir>/c</OldDir>
        <DownloadDir>/d</DownloadDir><SettingsDirectory>../..</SettingsDirectory>
        <PatchType>httpstreaming</PatchType>
        <RemoteUrl>https://patch.test/live</RemoteUrl><Hosts>patch.test:443:127.0.0.1</Hosts>
        <AuthUrl>https://auth.test</AuthUrl></Depot>)");
    ASSERT_FALSE(doc.Error());
    testing::internal::CaptureStdout();
    // Refused keys keep their local values and each prints "refused depot override node <name>",
    // while RemoteUrl, Hosts and AuthUrl are taken from the override.
    ApplyPatchDepotOverride(depot, doc.RootElement());
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_STREQ(depot.Executable.c_str(), "game");
    EXPECT_TRUE(depot.Arguments.empty());
    EXPECT_TRUE(depot.RATExecutable.empty());
    EXPECT_STREQ(depot.LocalDir.c_str(), "/games/vesk");
    EXPECT_TRUE(depot.AssetDir.empty());
    EXPECT_TRUE(depot.ApplyDir.empty());
    EXPECT_TRUE(depot.OldDir.empty());
    EXPECT_TRUE(depot.DownloadDir.empty());
    EXPECT_TRUE(depot.SettingsDirectory.empty());
    // PatchType is refused too, so it stays classic instead of becoming the override's streaming
    // type.
    EXPECT_EQ(depot.PatchType, kPatchTypeClassic);
    EXPECT_STREQ(depot.RemoteUrl.c_str(), "https://patch.test/live");
    EXPECT_STREQ(depot.AuthUrl.c_str(), "https://auth.test");
    ASSERT_EQ(depot.Hosts.size(), 1u);
    EXPECT_NE(output.find("refused depot override node <Executable>"), std::string::npos);
    EXPECT_NE(output.find("refused depot override node <LocalDir>"), std::string::npos);

    // The local document's own applier keeps every key.
    ApplyPatchDepotOptions(depot, doc.RootElement());
    // The ordinary applier takes the same element's program and folder values.
    EXPECT_STREQ(depot.Executable.c_str(), "/bin/sh");
    EXPECT_STREQ(depot.LocalDir.c_str(), "/");
}

}  // namespace
}  // namespace ZEL
