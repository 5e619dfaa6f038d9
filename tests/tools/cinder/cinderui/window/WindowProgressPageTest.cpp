// How the window and its progress pages are bound: the page it feeds before any run, the
// page's progress on the taskbar button, and the language it answers.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

TEST(WindowProgressPage, TheDownloadPageIsFedUntilARunChoosesAndItsBarReachesTheTaskbar)
{
    test::WindowEnvironment environment;
    auto* recorded = new test::RecordingTaskbar;
    VeskPatchUI::SetTaskbarFactory([recorded] { return std::unique_ptr<TaskbarProgress>(recorded); });
    VeskPatchUI window;
    window.ApplySettings();
    window.ParsePatchConfig(test::kDepotsDocument);
    ASSERT_TRUE(window.Start());
    VeskPatchUI::SetTaskbarFactory(nullptr);

    DownloadProgressUI* page = window.Form()->downloadProgress;
    EXPECT_EQ(static_cast<ProgressNotification*>(page), window.ProgressPage());
    EXPECT_TRUE(page->isHidden());
    EXPECT_TRUE(window.Form()->streamingProgress->isHidden());

    // The page's bar (0..10000) reaches the taskbar button in percent.
    ProgressInfo progress{};
    progress.percent = 37.5;
    window.ProgressPage()->SetProgress(progress);
    progress.percent = 100;
    window.ProgressPage()->SetProgress(progress);
    EXPECT_EQ((std::vector<int>{37, 100}), recorded->progress);
    window.SetTaskbarProgress(5, 0);  // an empty bar has no share done
    EXPECT_EQ(0, recorded->progress.back());

    EXPECT_EQ(window.Settings()->LanguageCode(), window.GetLanguage());
    EXPECT_EQ(2, window.GetLanguage().size());
}

}  // namespace
}  // namespace ZEL
