// The classic download page: its buttons and labels in each state, the bar and the taskbar,
// labels that follow only a change of the smoothed rate, and what it passes to the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ProgressPageFixture.h"
#include "WindowTestSupport.h"
#include "cinder/cinderui/window/DownloadProgressUI.h"
#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/director/PatchingDirector.h"

namespace ZEL {
namespace {

// The current rate is set to three times the smoothed rate. Any label that showed the current rate
// would then differ from FormatTransferRate of the smoothed one. The defaults describe 1 MiB done
// of 8 MiB, with 90 seconds left.
ProgressInfo Record(double percent, double rate, int seconds = 90, uint64_t done = 1 << 20, uint64_t total = 8 << 20)
{
    ProgressInfo info{};
    info.percent = percent;
    info.averageRate = rate;
    info.currentRate = rate * 3;  // never shown
    info.secondsRemaining = seconds;
    info.bytesDone = done;
    info.bytesTotal = total;
    return info;
}

// Each test gets the page shown at 10,4 with size 500x92 inside a 520x100 backdrop, under the
// given style sheet.
class DownloadPage : public test::ProgressPageFixture<DownloadProgressUI> {
protected:
    // What the window's patch screen lays over its pages: small labels, bottom-row buttons.
    DownloadPage() { ShowPage(QSize(520, 100), QRect(10, 4, 500, 92), QStringLiteral("QLabel { font-size: 8pt; }\n")); }
};

TEST_F(DownloadPage, StartsWithTheTurtleHiddenAndTheFormsValueOnATenThousandBar)
{
    EXPECT_TRUE(Button("turtleButton")->isHidden());
    EXPECT_EQ(0, Bar()->minimum());
    EXPECT_EQ(10000, Bar()->maximum());
    // The bar's range is 0 to 10000, so 100 is one percent. That value comes from the form, not
    // from any progress yet.
    EXPECT_EQ(100, Bar()->value());
    EXPECT_EQ(QStringLiteral("UPDATE"), Button("patchAndPlayButton")->text());
    EXPECT_EQ(QStringLiteral("LAUNCH"), Button("playButton")->text());
    // The page is the interface's second base: the pointer the window keeps is not the widget.
    ProgressNotification* notification = page;
    // Comparing the addresses through void* shows that the interface subobject lies at a different
    // address than the QWidget subobject. Code holding the interface pointer must convert it back
    // through the class, not reinterpret it.
    EXPECT_NE(static_cast<void*>(notification), static_cast<void*>(static_cast<QWidget*>(page)));
}

// Each const char* field holds the text that State gives for one widget, such as shown+on or
// hidden+off. The labels field is shared by all four progress labels.
struct StateCase {
    bool simple;
    bool busy;
    const char* update;
    const char* patchAndPlay;
    const char* play;
    const char* back;
    const char* cancel;
    const char* labels;
    const char* screenshot;
};

class DownloadPageStates : public DownloadPage, public ::testing::WithParamInterface<StateCase> {};

TEST_P(DownloadPageStates, ShowsTheButtonsOfItsModeAndBusyness)
{
    const StateCase& row = GetParam();
    // Busy means task type 1, phase 2 and one progress record. Idle means task type 0 and phase 0.
    page->SetSimpleMode(row.simple);
    page->SetTask(row.busy ? 1 : 0, nullptr);  // a null task reads like any other: only the type counts
    page->SetPhase(row.busy ? 2 : 0);
    if (row.busy)
        page->SetProgress(Record(42.5, 3.5 * 1024 * 1024, 125, 300ull << 20, 700ull << 20));
    EXPECT_EQ(row.update, State("updateButton"));
    EXPECT_EQ(row.patchAndPlay, State("patchAndPlayButton"));
    EXPECT_EQ(row.play, State("playButton"));
    EXPECT_EQ(row.back, State("backButton"));
    EXPECT_EQ(row.cancel, State("cancelButton"));
    // The status, speed, size and time labels always share one expected state within a row.
    for (const char* label : {"statusLabel", "speedLabel", "sizeProgress", "timeRemainingLabel"})
        EXPECT_EQ(row.labels, State(label)) << label;
    Screenshot(row.screenshot);
}

// Normal mode shows update, play and back and hides patch-and-play; simple mode does the opposite.
// Being busy disables every shown button except cancel, shows cancel, and shows the labels as off.
// Cancel itself stays on in all four rows.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadPageStates,
    ::testing::Values(
        //        simple busy  update         patchAndPlay    play           back           cancel         labels
        StateCase{false, false, "shown+on", "hidden+off", "shown+on", "shown+on", "hidden+on", "hidden+off",
                  "download_page_normal_idle"},
        StateCase{false, true, "shown+off", "hidden+off", "shown+off", "shown+off", "shown+on", "shown+off",
                  "download_page_normal_busy"},
        StateCase{true, false, "hidden+off", "shown+on", "hidden+off", "hidden+off", "hidden+on", "hidden+off",
                  "download_page_simple_idle"},
        StateCase{true, true, "hidden+off", "shown+off", "hidden+off", "hidden+off", "shown+on", "shown+off",
                  "download_page_simple_busy"}),
    [](const ::testing::TestParamInfo<StateCase>& info) {
        // The instance names combine mode and busyness, for example NormalBusy or SimpleIdle.
        return std::string(info.param.simple ? "Simple" : "Normal") + (info.param.busy ? "Busy" : "Idle");
    });

// The value is the percent times 100, rounded down: 99.999 gives 9999, not 10000. Only 100 itself
// reaches the maximum.
struct BarCase {
    double percent;
    int value;
};

class DownloadPageBar : public DownloadPage, public ::testing::WithParamInterface<BarCase> {};

TEST_P(DownloadPageBar, MovesTheBarAndTheTaskbarInHundredthsOfAPercent)
{
    page->SetTask(1, nullptr);
    page->SetProgress(Record(GetParam().percent, 1000));
    EXPECT_EQ(GetParam().value, Bar()->value());
    // Each SetProgress reports exactly once to the taskbar, as the pair of bar value and 10000.
    ASSERT_EQ(1u, control.taskbar.size());
    EXPECT_EQ(std::make_pair(quint64(GetParam().value), quint64(10000)), control.taskbar[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadPageBar,
                         ::testing::Values(BarCase{0, 0}, BarCase{37.5, 3750}, BarCase{99.999, 9999},
                                           BarCase{100, 10000}));

TEST_F(DownloadPage, LabelsChangeOnlyWithTheSmoothedRate)
{
    page->SetTask(1, nullptr);
    page->SetPhase(2);
    // Once the phase is set, the status label shows that phase's name.
    EXPECT_EQ(PhaseName(2), Label("statusLabel")->text());
    page->SetProgress(Record(10, 2048, 60, 1 << 20, 4 << 20));
    // The first record at rate 2048 fills all three rate-driven labels from the smoothed rate, the
    // byte counts and the time.
    EXPECT_EQ(FormatTransferRate(2048), Label("speedLabel")->text());
    const QString size = QStringLiteral("%1 of %2").arg(FormatFileSize(1 << 20), FormatFileSize(4 << 20));
    EXPECT_EQ(size, Label("sizeProgress")->text());
    EXPECT_EQ(FormatTimeRemaining(60), Label("timeRemainingLabel")->text());

    // Same rate, other counts and time: only the bar and the taskbar move.
    page->SetProgress(Record(20, 2048, 30, 2 << 20, 4 << 20));
    // The second record has the same smoothed rate but 2 MiB done and 30 seconds left. The size
    // and time labels keep the first record's texts.
    EXPECT_EQ(size, Label("sizeProgress")->text());
    EXPECT_EQ(FormatTimeRemaining(60), Label("timeRemainingLabel")->text());
    EXPECT_EQ(2000, Bar()->value());
    // The taskbar still gets one report per record, including the one whose labels did not change.
    EXPECT_EQ(2u, control.taskbar.size());

    // A rate that cannot be read counts as a change every time.
    page->SetProgress(Record(21, std::numeric_limits<double>::quiet_NaN(), 45));
    // NaN compares unequal even to itself, so each NaN rate counts as new: 45 and then 44 are both
    // shown.
    EXPECT_EQ(FormatTimeRemaining(45), Label("timeRemainingLabel")->text());
    page->SetProgress(Record(22, std::numeric_limits<double>::quiet_NaN(), 44));
    EXPECT_EQ(FormatTimeRemaining(44), Label("timeRemainingLabel")->text());

    // Outside the download phase a new rate empties rate and size and sets only the time.
    page->SetPhase(1);
    // Phase 1 is not the download phase, and the 4096 rate differs from the earlier NaN. So the
    // labels are updated, but speed and size are emptied and only the time, 12, is set.
    page->SetProgress(Record(50, 4096, 12));
    EXPECT_TRUE(Label("speedLabel")->text().isEmpty());
    EXPECT_TRUE(Label("sizeProgress")->text().isEmpty());
    EXPECT_EQ(FormatTimeRemaining(12), Label("timeRemainingLabel")->text());
}

TEST_F(DownloadPage, TheResultStandsUntilTheTaskIsCleared)
{
    page->SetTask(1, nullptr);
    // The result's name replaces the phase text in the status label while the task is still set.
    page->SetResult(PatchingDirector::kResultCancelled);
    EXPECT_EQ(PatchResultName(PatchingDirector::kResultCancelled), Label("statusLabel")->text());
    // Clearing the task and returning to phase 0 hides the status label, puts back PhaseName(0)
    // and resets the bar to 0.
    page->SetTask(0, nullptr);
    page->SetPhase(0);
    EXPECT_TRUE(Label("statusLabel")->isHidden());
    EXPECT_EQ(PhaseName(0), Label("statusLabel")->text());
    EXPECT_EQ(0, Bar()->value());
}

TEST_F(DownloadPage, PlayModeSetsTheWordAndTheShield)
{
    QPushButton* button = Button("patchAndPlayButton");
    // With both flags true the button reads UPDATE and carries an icon. With both false it reads
    // PLAY and has none.
    page->SetPlayMode(true, true);
    EXPECT_EQ(QStringLiteral("UPDATE"), button->text());
    EXPECT_FALSE(button->icon().isNull());
    // Simple idle mode is set before the screenshots because only then is patch-and-play shown.
    page->SetSimpleMode(true);
    page->SetTask(0, nullptr);
    Screenshot("download_page_simple_update_shield");
    page->SetPlayMode(false, false);
    EXPECT_EQ(QStringLiteral("PLAY"), button->text());
    EXPECT_TRUE(button->icon().isNull());
    Screenshot("download_page_simple_play");
}

TEST_F(DownloadPage, ButtonsAskTheWindow)
{
    // Normal idle mode is set so that back, play and update are reachable. Simple mode is set for
    // patch-and-play, and a task is set for cancel. Each click adds one entry to control.calls in
    // click order.
    page->SetSimpleMode(false);
    page->SetTask(0, nullptr);
    Button("backButton")->click();
    Button("playButton")->click();
    Button("updateButton")->click();
    Button("turtleButton")->click();
    page->SetSimpleMode(true);
    page->SetTask(0, nullptr);
    Button("patchAndPlayButton")->click();
    page->SetTask(1, nullptr);
    Button("cancelButton")->click();
    EXPECT_EQ((std::vector<std::string>{"Back", "Play", "Update", "Throttle", "PatchAndPlay", "Cancel"}),
              control.calls);
}

TEST_F(DownloadPage, StreamingEventsChangeNothingAndUpdateCanBeShownDisabled)
{
    page->SetSimpleMode(false);
    page->SetTask(0, nullptr);
    // A pixel grab before and after shows that none of the streaming-only calls changes what is
    // drawn. The empty call list shows none of them calls back to the window.
    const QImage before = backdrop.grab().toImage();
    page->SetPlayOffered(true);
    page->SetGameRunning(true);
    page->PakDownloadsComplete();
    page->SetThrottled(true, true);
    EXPECT_EQ(before, backdrop.grab().toImage());
    EXPECT_TRUE(control.calls.empty());

    // SetThrottleChecked unchecks the turtle button without any click.
    page->SetThrottleChecked(false);
    EXPECT_FALSE(Button("turtleButton")->isChecked());
    page->SetSimpleMode(true);
    // In simple mode the idle table hides the update button, but ShowUpdateDisabled shows it,
    // disabled.
    page->ShowUpdateDisabled();
    EXPECT_EQ("shown+off", State("updateButton"));
}

TEST_F(DownloadPage, ALanguageChangePutsTheFormTextsBack)
{
    page->SetSimpleMode(true);
    page->SetTask(1, nullptr);
    page->SetPhase(2);
    page->SetProgress(Record(5, 512));
    page->SetPlayMode(false, false);
    // A LanguageChange event sent straight to the page makes it retranslate its form.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &change);
    // The form's texts overwrite the phase, rate, size and time texts set before. Patch-and-play
    // goes back to UPDATE although play mode had set PLAY.
    EXPECT_EQ(QStringLiteral("Phase"), Label("statusLabel")->text());
    EXPECT_EQ(QStringLiteral("Speed"), Label("speedLabel")->text());
    EXPECT_EQ(QStringLiteral("Size"), Label("sizeProgress")->text());
    EXPECT_EQ(QStringLiteral("Time Remaining"), Label("timeRemainingLabel")->text());
    EXPECT_EQ(QStringLiteral("UPDATE"), Button("patchAndPlayButton")->text());
    EXPECT_FALSE(Label("statusLabel")->isHidden());  // busy still
}

}  // namespace
}  // namespace ZEL
