/*
 * Tests GameConfigFile, the INI-style text model used for the game's config, and LauncherServices,
 * which takes its services table from the XML config. Parse accepts LF or CRLF text. Serialize
 * writes sectionless keys first, then sections sorted by name with keys sorted inside each one,
 * using " = ", CRLF line ends and a blank line after every section. Values are kept as raw text.
 * LauncherServices starts from built-in defaults and overrides only the keys the XML names. The
 * last test feeds the config file shipped with the program through both the depot loader and
 * LauncherServices.
 */
#include "cinder/cinderui/shell/gameconfig/GameConfigFile.h"

#include <gtest/gtest.h>

#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/net/SettingsPaths.h"

namespace ZEL {
namespace {

// SetValue on a section that does not exist creates it; Audio then sorts ahead of Client and
// Video.
TEST(GameConfigFile, WritesSectionsInNameOrderInTheGamesStyle)
{
    GameConfigFile config;
    // After Serialize, the Client keys come out sorted: CPUBenchmarkTime before
    // DefaultVideoPreset.
    config.Parse("[Video]\r\nWindowMode=0\r\n[Client]\r\nDefaultVideoPreset = 2\r\nCPUBenchmarkTime = 0.5\r\n");
    config.SetValue("Video", "WindowMode", "1");
    config.SetValue("Audio", "AudioLanguage", "");
    EXPECT_EQ(
        "[Audio]\r\nAudioLanguage = \r\n\r\n"
        "[Client]\r\nCPUBenchmarkTime = 0.5\r\nDefaultVideoPreset = 2\r\n\r\n"
        "[Video]\r\nWindowMode = 1\r\n\r\n",
        config.Serialize());
}

// Values the game or another program wrote by hand come back exactly as they stood.
TEST(GameConfigFile, CarriesRawValuesAndKeysOutsideSections)
{
    // The comment line is dropped, and "Equals = x=y" splits at the first "=" only.
    const std::string text =
        "Top = first, second\n"
        "; a comment\n"
        "[General]\n"
        "Kept = \"quoted, with comma\"\n"
        "[Paths]\n"
        "Install = C:\\Games\\Vesk\\\n"
        "Sub/Key = nested\n"
        "List = a, b, c\n"
        "Equals = x=y\n";
    GameConfigFile config;
    config.Parse(text);
    // An empty section name reaches the keys that come before any section header.
    EXPECT_EQ("first, second", config.Value("", "Top", "?"));
    EXPECT_EQ("\"quoted, with comma\"", config.Value("General", "Kept", "?"));
    EXPECT_EQ("C:\\Games\\Vesk\\", config.Value("Paths", "Install", "?"));
    EXPECT_EQ("x=y", config.Value("Paths", "Equals", "?"));
    // A missing key returns the caller's default.
    EXPECT_EQ("?", config.Value("Paths", "Missing", "?"));
    EXPECT_EQ(
        "Top = first, second\r\n\r\n"
        "[General]\r\nKept = \"quoted, with comma\"\r\n\r\n"
        "[Paths]\r\nEquals = x=y\r\nInstall = C:\\Games\\Vesk\\\r\nList = a, b, c\r\nSub/Key = nested\r\n\r\n",
        config.Serialize());
    // Parsing the serialized text and serializing it again gives the same bytes, so the output
    // format is stable.
    GameConfigFile again;
    again.Parse(config.Serialize());
    EXPECT_EQ(config.Serialize(), again.Serialize());
}

TEST(GameConfigFile, EmptyAndOddInput)
{
    GameConfigFile config;
    config.Parse("");
    // Empty input serializes to an empty string, with no stray blank line.
    EXPECT_EQ("", config.Serialize());
    // A line with an empty key is dropped, names and values are trimmed, and a section with no
    // keys still writes its header.
    config.Parse("[Empty]\n=no key\n[ Spaced ]\n  A  =  1  \n");
    EXPECT_EQ("[Empty]\r\n\r\n[Spaced]\r\nA = 1\r\n\r\n", config.Serialize());
}

// Values read before any load, and after a load, fall back to the defaults for keys the XML omits.
TEST(LauncherServices, TakesTheServicesTableAndKeepsDefaults)
{
    LauncherServices services;
    // Before loading, the graphics library has a preset default and the DirectX hash is empty.
    EXPECT_EQ("libGL.so.1", services.Value(LauncherServices::kGraphicsLibraries));
    EXPECT_EQ("", services.Value(LauncherServices::kDirectXSetupSha256));
    ASSERT_TRUE(
        services.LoadFromText("<?xml version=\"1.0\"?><Config><Depots/><Settings><Services>"
                              "<DirectXSetupUrl>https://127.0.0.1/dx</DirectXSetupUrl>"
                              "<DirectXSetupSha256>ab</DirectXSetupSha256>"
                              "</Services></Settings></Config>"));
    EXPECT_EQ("https://127.0.0.1/dx", services.Value(LauncherServices::kDirectXSetupUrl));
    EXPECT_EQ("ab", services.Value(LauncherServices::kDirectXSetupSha256));
    // This key is absent from the XML, so its default survives the load.
    EXPECT_EQ("libGL.so.1", services.Value(LauncherServices::kGraphicsLibraries));

    LauncherServices broken;
    // Unterminated XML fails to load and leaves the defaults in place.
    EXPECT_FALSE(broken.LoadFromText("<Config><Settings>"));
    EXPECT_EQ("libGL.so.1", broken.Value(LauncherServices::kGraphicsLibraries));
    // Well-formed XML without a Services element still loads successfully.
    EXPECT_TRUE(broken.LoadFromText("<Other/>"));
}

// The document shipped inside the program: four depots, the anonymous ones built on the others,
// and the services table.
TEST(LauncherServices, TheShippedConfigurationReads)
{
    // Reads the file named by ZEL_SHIPPED_CONFIG; ReadWholeFile returns "" when the file is
    // missing or empty, so the check below catches both.
    const std::string text = ReadWholeFile(ZEL_SHIPPED_CONFIG);
    ASSERT_FALSE(text.empty());
    PatchDepotConfigs depots;
    ASSERT_TRUE(LoadPatchConfigText(depots, text.c_str()));
    ASSERT_EQ(4u, depots.size());
    // FindPatchDepot returns a negative index for unknown names, so the index is cast to unsigned
    // only after this check.
    const int32_t anonymous = FindPatchDepot(depots, "LiveEUAnonymous");
    ASSERT_GE(anonymous, 0);
    EXPECT_EQ("Anonymous", std::string(depots[static_cast<uint32_t>(anonymous)].PatchName.c_str()));
    EXPECT_EQ("External", std::string(depots[static_cast<uint32_t>(anonymous)].PatchServerName.c_str()));
    EXPECT_LT(FindPatchDepot(depots, "Choose"), 0);  // the default names no depot
    LauncherServices services;
    ASSERT_TRUE(services.LoadFromText(text));
    EXPECT_EQ("https://update.vesk.example/patcher/dxwebsetup.exe", services.Value(LauncherServices::kDirectXSetupUrl));
    EXPECT_EQ("", services.Value(LauncherServices::kDirectXSetupSha256));
}

}  // namespace
}  // namespace ZEL
