/*
 * Builds the launcher window with an empty settings folder and checks that one of its labels shows
 * the build version string, then saves a screenshot of it. It then expects Start to succeed with
 * the default depot and to fail with "Failed to find area" once an unknown depot is requested.
 */
#include "cinder/cinderui/window/VeskPatchUI.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <filesystem>

#include "ShellTestApplication.h"
#include "cinder/cinderui/shell/BuildInfo.h"

namespace ZEL {
namespace {

TEST(PlaceholderWindow, ShowsTheBuildVersionAndRefusesAnUnknownDepot)
{
    // The shared application must exist before any widget is made.
    test::ShellApplication();
    test::TempFolder config;
    test::ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", config.Path().string());
    VeskPatchUI window;
    bool shown = false;
    for (QLabel* label : window.findChildren<QLabel*>())
        shown = shown || label->text() == GetBuildVersionString();
    EXPECT_TRUE(shown);
    const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / "launcher_placeholder.png").string())));

    EXPECT_TRUE(window.Start());
    window.SetRequestedDepot("Nowhere");
    EXPECT_FALSE(window.Start());
    EXPECT_EQ("Failed to find area", window.GetErrorText().toStdString());
}

}  // namespace
}  // namespace ZEL
