// The window with the real runner: the version list from the loopback patch server decides
// UPDATE against the installation's manifest, and Update patches it through a real worker
// process (veskpatch -patch) while the phases reach the page.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/director/PatchingDirector.h"
#include "tools/cinder/director/PatchServerFixture.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

TEST(WindowWorker, AListFromThePatchServerOffersUpdateAndTheWorkerPatches)
{
    // Built first, so the window and the worker process it starts find the test's own settings and
    // runtime folders.
    test::WindowEnvironment environment;
    test::PatchServerFixture server;
    // Every run from here goes through a real veskpatch -patch process; the factory is reset at
    // the end of the test.
    test::UseWorkerProcesses();
    std::vector<MessageBoxRecord> boxes;
    SetMessageBoxScript([&boxes](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return QMessageBox::Ok;
    });
    // A single depot, Live, whose remote is the loopback server and whose folders are the
    // fixture's installation and work folders.
    const std::string document =
        "<Config><Depots><Live Name=\"Live\"><PatchServerName>S</PatchServerName><EnvironmentName>E</EnvironmentName>"
        "<PatchName>Live</PatchName><RemoteUrl>" +
        server.Http().HttpUrl() + "</RemoteUrl><LocalDir>" + server.Install() +
        "</LocalDir><ManifestName>manifest.txt</ManifestName><DownloadDir>" + server.Work("download") +
        "</DownloadDir><ApplyDir>" + server.Work("apply") + "</ApplyDir><OldDir>" + server.Work("oldfiles") +
        "</OldDir></Live></Depots></Config>";
    {
        // Scoped so the window is destroyed before the message-box script and the runner factory
        // are cleared below.
        VeskPatchUI window;
        window.ApplySettings();
        window.ParsePatchConfig(document.c_str());
        ASSERT_TRUE(window.Start());
        std::vector<int> phases;
        QObject::connect(&window, &VeskPatchUI::signal_setPhase, [&phases](int phase) { phases.push_back(phase); });
        // Up to 120 s per wait, since a real worker process does the run.
        const auto idle = [&window] { return QTest::qWaitFor([&] { return !window.IsTaskRunning(); }, 120000); };

        // The version list decides UPDATE: the server's 2.0 against the 1.0 that the
        // installation's manifest gives.
        window.CheckVersions(VeskPatchUI::TaskVersions);
        ASSERT_TRUE(idle());
        ASSERT_GE(window.Form()->combo_versions->count(), 1);
        EXPECT_EQ("2.0", window.TargetVersion());
        EXPECT_EQ("1.0", window.LocalVersion());
        EXPECT_TRUE(window.UpdateNeeded());
        EXPECT_EQ("UPDATE", window.Form()->downloadProgress->findChild<QPushButton*>("patchAndPlayButton")->text());

        window.Update();
        // Update starts the patch task at once, so the type is checked before waiting.
        EXPECT_EQ(VeskPatchUI::TaskPatch, window.TaskTypeRunning());
        ASSERT_TRUE(idle());
        // Exactly one box, the success message, which the script answers with Ok.
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("Patch Successful.", boxes[0].text);
        EXPECT_EQ(PatchingDirector::kResultPatched, window.LastResultCode());
        // The installation now matches the fixture's new tree, and the page received both the
        // downloading and the applying phases.
        EXPECT_TRUE(server.InstallEquals(server.NewTree()));
        EXPECT_NE(phases.end(), std::find(phases.begin(), phases.end(), PatchingDirectorCallbacks::kDownloading));
        EXPECT_NE(phases.end(), std::find(phases.begin(), phases.end(), PatchingDirectorCallbacks::kApplying));
    }
    SetMessageBoxScript(nullptr);
    VeskPatchUI::SetPatchRunnerFactory(nullptr);
}

}  // namespace
}  // namespace ZEL
