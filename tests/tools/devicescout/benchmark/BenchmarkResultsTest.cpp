#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "config/ConfigFile.h"
#include "config/TextUtils.h"
#include "devicescout/benchmark/BenchmarkResults.h"
#include "os/FileLock.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

using test::TempFolder;

class BenchmarkResultsTest : public ::testing::Test {
protected:
    std::string Path() const { return m_folder / "VESK/vesk.cfg"; }

    TempFolder m_folder;
};

// A new file (and its folder): section Client with its three keys, in the configuration
// library's own form.
TEST_F(BenchmarkResultsTest, NewFileBytes)
{
    ASSERT_TRUE(WriteBenchmarkResults(Path(), 1.84375f, 2.0f));
    EXPECT_EQ(
        "[Client]\r\n"
        "CPUBenchmarkTime = 1.843750\r\n"
        "DefaultVideoPreset = 4\r\n"
        "GPUBenchmarkTime = 2.000000\r\n"
        "\r\n",
        TempFolder::Read(Path()));
}

TEST_F(BenchmarkResultsTest, NoGpuTestWritesTheLargestFloatAndPresetZero)
{
    ASSERT_TRUE(WriteBenchmarkResults(Path(), 1.0f, FLT_MAX));
    EXPECT_EQ(
        "[Client]\r\n"
        "CPUBenchmarkTime = 1.000000\r\n"
        "DefaultVideoPreset = 0\r\n"
        "GPUBenchmarkTime = 340282346638528859811704183484516925440.000000\r\n"
        "\r\n",
        TempFolder::Read(Path()));
}

// Existing keys keep the letter case under which they were stored; other sections and keys
// stay; comments go.
TEST_F(BenchmarkResultsTest, ExistingFileKeepsItsOtherKeys)
{
    m_folder.Write("VESK/vesk.cfg",
                   "; written by the game\r\n"
                   "[client]\r\n"
                   "cpubenchmarktime = 9.0\r\n"
                   "Other = kept\r\n"
                   "[Video]\r\n"
                   "WindowMode = 1\r\n");
    ASSERT_TRUE(WriteBenchmarkResults(Path(), 1.84375f, 2.0f));
    EXPECT_EQ(
        "[client]\r\n"
        "cpubenchmarktime = 1.843750\r\n"
        "DefaultVideoPreset = 4\r\n"
        "GPUBenchmarkTime = 2.000000\r\n"
        "Other = kept\r\n"
        "\r\n"
        "[Video]\r\n"
        "WindowMode = 1\r\n"
        "\r\n",
        TempFolder::Read(Path()));
}

// A file the reader stops in would lose what follows the stop: it stays as it is.
TEST_F(BenchmarkResultsTest, IncompleteFileStaysUntouched)
{
    const std::string original =
        "[Video]\r\nWindowMode = 1\r\n" + std::string(3000, 'x') + "\r\n[Audio]\r\nVolume = 3\r\n";
    m_folder.Write("VESK/vesk.cfg", original);
    EXPECT_FALSE(WriteBenchmarkResults(Path(), 1.0f, 1.0f));
    EXPECT_EQ(original, TempFolder::Read(Path()));
}

// The benchmark and the launcher's settings screen rewrite the file at the same time: with
// both taking the lock, neither loses the other's keys.
TEST_F(BenchmarkResultsTest, TwoWritersAtOnceLoseNothing)
{
    constexpr int kRounds = 40;
    std::thread settingsScreen([&] {
        std::u16string path;
        ToWide(kCodePageUtf8, Path().c_str(), path);
        for (int i = 0; i < kRounds; ++i) {
            os::FileLock lock;
            while (lock.Lock(Path() + ".lock") != 0)
                std::filesystem::create_directories(m_folder / "VESK");
            ConfigFile config;
            (void)config.Load(path, false);
            config.SetInt(u"Video", u"WindowMode", i);
            config.SetInt(u"Audio", u"Round" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)), i);
            ASSERT_TRUE(config.SaveAs(path));
        }
    });
    for (int i = 0; i < kRounds; ++i)
        ASSERT_TRUE(WriteBenchmarkResults(Path(), 1.0f + i, 1.0f));
    settingsScreen.join();

    ConfigFile result;
    std::u16string path;
    ToWide(kCodePageUtf8, Path().c_str(), path);
    ASSERT_TRUE(result.Load(path, true));
    EXPECT_EQ(kRounds - 1, result.GetInt(u"Video", u"WindowMode", -1));
    EXPECT_EQ(kRounds - 1, result.GetInt(u"Audio", u"RoundN", -1));
    EXPECT_EQ("40.000000", result.GetValue(u"Client", u"CPUBenchmarkTime", "missing"));
    EXPECT_EQ(1, result.GetInt(u"Client", u"DefaultVideoPreset", -1));
}

TEST_F(BenchmarkResultsTest, SettingsPathIsTheLaunchersFolder)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/home/player/.config", 1);
    EXPECT_EQ("/home/player/.config/VESK/vesk.cfg", BenchmarkSettingsPath());
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace ZEL
