// The streaming page: every widget in each state of a run (phase, busy, throttled or paused,
// extracting, game running, update needed, the depot's launch mode and download kind), the
// bar's startup and playable sections, the size label while extracting, what the buttons ask of
// the window, the two balloons (once per key), the language change, and screenshots.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ProgressPageFixture.h"
#include "WindowTestSupport.h"
#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "cinder/cinderui/window/StreamingProgressUI.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/director/PatchingDirector.h"

namespace ZEL {
namespace {

// Fields not set here are value-initialized to zero by the braces. The remaining time defaults to
// 300 seconds.
ProgressInfo Record(double percent, double rate, uint64_t done, uint64_t total, int seconds = 300)
{
    ProgressInfo info{};
    info.percent = percent;
    info.averageRate = rate;
    info.secondsRemaining = seconds;
    info.bytesDone = done;
    info.bytesTotal = total;
    return info;
}

// Defaults to launch mode 1, download type 1 and HTTP streaming; rows vary one of these to change
// what the page offers.
PatchDepotConfig Depot(int launchMode = 1, int downloadType = 1, int patchType = kPatchTypeHttpStreaming)
{
    PatchDepotConfig depot;
    depot.Name = "Stream";
    depot.LaunchMode = launchMode;
    depot.DownloadType = downloadType;
    depot.PatchType = patchType;
    return depot;
}

// The streaming page under test, laid out as the window's patch screen places it, with the tests'
// helpers for widget state.
class StreamingPage : public test::ProgressPageFixture<StreamingProgressUI> {
protected:
    StreamingPage()
    {
        // Resources are loaded before the page is shown, so its pictures resolve.
        InitWindowResources();
        // What the window's patch screen lays over its pages: bottom-row buttons.
        ShowPage(QSize(520, 120), QRect(8, 6, 504, 107));
    }
    // The glow laid over a big button.
    PulsingLabel* Glow(const char* button) { return Button(button)->findChild<PulsingLabel*>(); }
    // isHidden reads the widget's own flag, so it works whether or not the page's window is on
    // screen.
    bool Shown(const char* name) { return !Child<QWidget>(name)->isHidden(); }
    // A streaming run in a phase with data flowing.
    void Run(int phase, double percent = 40, const PatchDepotConfig& depot = Depot())
    {
        // The order is depot, play mode (update needed, no elevation), task 1, phase, then
        // progress: 40% at 2.5 MiB/s, 120 of 900 MiB.
        page->SetDepotConfig(depot);
        page->SetPlayMode(true, false);
        page->SetTask(1, nullptr);
        page->SetPhase(phase);
        page->SetProgress(Record(percent, 2.5 * 1024 * 1024, 120ull << 20, 900ull << 20));
    }
};

TEST_F(StreamingPage, StartsIdleWithTheGlowingUpdateButton)
{
    EXPECT_EQ("shown+on", State("updateButton"));
    EXPECT_EQ(QStringLiteral("UPDATE"), Button("updateButton")->text());
    EXPECT_FALSE(Glow("updateButton")->isHidden());
    EXPECT_EQ("shown+on", State("backButton"));
    EXPECT_EQ("shown+off", State("pauseButton"));
    EXPECT_EQ("hidden+off", State("playButton"));
    for (const char* label : {"statusLabel", "speedLabel", "sizeProgress", "timeRemainingLabel", "startUpText",
                              "startUpText_2", "playableText", "playableText_2", "playableArrow"})
        EXPECT_TRUE(Child<QWidget>(label)->isHidden()) << label;
    // The bar runs 0–10000, hundredths of a percent of the whole run.
    EXPECT_EQ(0, Bar()->minimum());
    EXPECT_EQ(10000, Bar()->maximum());
    EXPECT_EQ(0, Bar()->value());
    Screenshot("streaming_page_idle");
}

// One state of a run and what the page shows in it.
struct StateRow {
    const char* name;
    std::function<void(StreamingProgressUI&)> extra;  // after the run was set up
    int phase;
    PatchDepotConfig depot;
    const char* status;  // the status label's text
    // Compared with State(), e.g. "shown+off"; the first part is the visibility.
    const char* pause;
    const char* play;
    // Whether the play button's glow label is visible.
    bool playGlow;
    // Whether the speed, size and time labels are shown.
    bool speed;
    bool size;
    bool time;
    bool startupMarks;  // "STARTUP", the marker and "PLAYABLE" over the startup section
    bool playableText;  // "PLAYABLE" over the playable section
    const char* fill;   // the bar's fill picture
    const char* background;
};

class StreamingPageStates : public StreamingPage, public ::testing::WithParamInterface<StateRow> {};

TEST_P(StreamingPageStates, ShowsEveryWidgetOfTheState)
{
    const StateRow& row = GetParam();
    // Every row runs at 40% with the row's depot, before its extra step.
    Run(row.phase, 40, row.depot);
    if (row.extra)
        row.extra(*page);
    EXPECT_EQ(QString::fromUtf8(row.status), Label("statusLabel")->text());
    EXPECT_FALSE(Label("statusLabel")->isHidden());
    EXPECT_EQ(row.pause, State("pauseButton"));
    EXPECT_EQ(row.play, State("playButton"));
    EXPECT_EQ(row.playGlow, !Glow("playButton")->isHidden());
    // Only the visibility part is checked for update and back; they are hidden in every run state.
    EXPECT_EQ("hidden", State("updateButton").substr(0, 6));
    EXPECT_EQ("hidden", State("backButton").substr(0, 6));
    EXPECT_EQ("shown+on", State("cancelButton"));
    EXPECT_EQ(row.speed, Shown("speedLabel"));
    EXPECT_EQ(row.size, Shown("sizeProgress"));
    EXPECT_EQ(row.time, Shown("timeRemainingLabel"));
    for (const char* mark : {"startUpText_2", "playableArrow", "playableText"})
        EXPECT_EQ(row.startupMarks, Shown(mark)) << mark;
    // The first startup text stays hidden in every run state.
    EXPECT_FALSE(Shown("startUpText"));
    EXPECT_EQ(row.playableText, Shown("playableText_2"));
    // The fill and background pictures are read from the bar's style sheet, e.g. the green fill
    // once the game is playable.
    const QString sheet = Bar()->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("QProgressBar::chunk { border-image: url(:/veskpatchui/Resources/%1) }")
                                   .arg(QLatin1String(row.fill))))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("QWidget { background-image: url(:/veskpatchui/Resources/%1); }")
                                   .arg(QLatin1String(row.background))))
        << sheet.toStdString();
    Screenshot((std::string("streaming_page_") + row.name).c_str());
}

const auto kThrottled = [](StreamingProgressUI& page) { page.SetThrottled(true, false); };
// The second argument distinguishes paused from throttled; both set the throttle.
const auto kPaused = [](StreamingProgressUI& page) { page.SetThrottled(true, true); };
const auto kExtracting = [](StreamingProgressUI& page) { page.PakDownloadsComplete(); };
const auto kGameRunning = [](StreamingProgressUI& page) { page.SetGameRunning(true); };
// The page says no update is needed, as when only checking.
const auto kNoUpdate = [](StreamingProgressUI& page) { page.SetPlayMode(false, false); };

// Throttled and paused differ only in status and time label. Download type 2 and grid-load depots
// keep "Downloading" and hide pause despite the throttle. Launch mode 0 never offers play and
// keeps the plain pictures.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamingPageStates,
    ::testing::Values(
        // name, extra, phase, depot, status, pause, play, play glow, speed, size, time, startup marks,
        // playable text, fill, background
        StateRow{"checking", nullptr, 1, Depot(), "Checking Local Files", "shown+off", "shown+off", false, false, false,
                 true, false, false, "progressbar_fill.png", "progressbar_frame_bg.png"},
        StateRow{"startup", nullptr, 2, Depot(), "Downloading", "shown+off", "shown+off", false, true, true, true, true,
                 false, "progressbar_fill_orange.png", "streaming_frame_bg.png"},
        StateRow{"applying_simple",
                 [](StreamingProgressUI& p) {
                     // In phase 5, simple mode hides the time label that the plain "applying" row
                     // shows.
                     p.SetSimpleMode(true);
                     p.SetGameRunning(false);  // any refresh
                 },
                 5, Depot(), "Applying", "shown+off", "shown+off", false, false, false, false, true, false,
                 "progressbar_fill_orange.png", "streaming_frame_bg.png"},
        StateRow{"applying", nullptr, 5, Depot(), "Applying", "shown+off", "shown+off", false, false, false, true, true,
                 false, "progressbar_fill_orange.png", "streaming_frame_bg.png"},
        StateRow{"startup_second", nullptr, 10, Depot(), "Downloading", "shown+on", "shown+off", false, true, true,
                 true, true, false, "progressbar_fill_orange.png", "streaming_frame_bg.png"},
        StateRow{"playable", nullptr, 11, Depot(), "Downloading", "shown+on", "shown+on", true, true, true, true, false,
                 true, "progressbar_fill_green.png", "streaming_frame_bg.png"},
        StateRow{"playable_game_running", kGameRunning, 11, Depot(), "Downloading", "shown+on", "shown+off", false,
                 true, true, true, false, true, "progressbar_fill_green.png", "streaming_frame_bg.png"},
        StateRow{"throttled", kThrottled, 11, Depot(), "Throttled", "shown+on", "shown+on", true, false, true, true,
                 false, true, "progressbar_fill_grey.png", "streaming_frame_bg.png"},
        StateRow{"paused", kPaused, 11, Depot(), "Paused", "shown+on", "shown+on", true, false, true, false, false,
                 true, "progressbar_fill_grey.png", "streaming_frame_bg.png"},
        StateRow{"paused_unpausable_download", kPaused, 11, Depot(1, 2), "Downloading", "hidden+on", "shown+on", true,
                 true, true, true, false, true, "progressbar_fill_green.png", "streaming_frame_bg.png"},
        StateRow{"throttled_grid_load", kThrottled, 10, Depot(1, 1, kPatchTypeGridLoadStreaming), "Downloading",
                 "hidden+on", "shown+off", false, true, true, true, true, false, "progressbar_fill_orange.png",
                 "streaming_frame_bg.png"},
        StateRow{"extracting", kExtracting, 11, Depot(), "Extracting", "shown+off", "shown+on", true, false, true,
                 false, false, true, "progressbar_fill_green.png", "streaming_frame_bg.png"},
        StateRow{"no_play_while_downloading", nullptr, 11, Depot(0), "Downloading", "shown+on", "shown+off", false,
                 true, true, true, false, false, "progressbar_fill.png", "progressbar_frame_bg.png"},
        StateRow{"verify_only", kNoUpdate, 10, Depot(), "Downloading", "shown+on", "shown+off", false, false, true,
                 true, false, false, "progressbar_fill_orange.png", "streaming_frame_bg.png"}),
    [](const ::testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

// The big button and its glow while idle.
struct IdleRow {
    // The idle settings a row applies, then what it expects of the big button, its glow and its
    // shield icon, and of play and back.
    const char* name;
    bool updateNeeded;
    bool elevationNeeded;
    bool gameRunning;
    bool playOffered;
    bool simple;
    const char* text;
    const char* update;
    bool updateGlow;
    bool shield;
    const char* play;
    const char* back;
};

class StreamingPageIdle : public StreamingPage, public ::testing::WithParamInterface<IdleRow> {};

TEST_P(StreamingPageIdle, OffersTheBigButtonOfTheState)
{
    // The settings go in the order depot, simple, play mode, game running, play offered; later
    // calls see the earlier state.
    const IdleRow& row = GetParam();
    page->SetDepotConfig(Depot());
    page->SetSimpleMode(row.simple);
    page->SetPlayMode(row.updateNeeded, row.elevationNeeded);
    page->SetGameRunning(row.gameRunning);
    page->SetPlayOffered(row.playOffered);
    EXPECT_EQ(QString::fromUtf8(row.text), Button("updateButton")->text());
    EXPECT_EQ(row.update, State("updateButton"));
    EXPECT_EQ(row.updateGlow, !Glow("updateButton")->isHidden());
    EXPECT_EQ(row.shield, !Button("updateButton")->icon().isNull());
    EXPECT_EQ(row.play, State("playButton"));
    EXPECT_EQ(row.back, State("backButton"));
    EXPECT_EQ("shown+off", State("cancelButton"));
    EXPECT_TRUE(Label("statusLabel")->isHidden());
}

// A running game disables UPDATE but not PLAY. An offered play hides the update button. Simple
// mode hides back.
INSTANTIATE_TEST_SUITE_P(Table, StreamingPageIdle,
                         ::testing::Values(
                             // name, update needed, elevation, game running, play offered, simple, text, update, glow,
                             // shield, play, back
                             IdleRow{"update", true, false, false, false, false, "UPDATE", "shown+on", true, false,
                                     "hidden+off", "shown+on"},
                             IdleRow{"update_elevated", true, true, false, false, false, "UPDATE", "shown+on", true,
                                     true, "hidden+off", "shown+on"},
                             IdleRow{"play_elevated", false, true, false, false, false, "PLAY", "shown+on", true, false,
                                     "hidden+off", "shown+on"},
                             IdleRow{"update_while_game_runs", true, false, true, false, false, "UPDATE", "shown+off",
                                     false, false, "hidden+off", "shown+on"},
                             IdleRow{"play_while_game_runs", false, false, true, false, false, "PLAY", "shown+on", true,
                                     false, "hidden+off", "shown+on"},
                             IdleRow{"play_offered", true, false, false, true, false, "UPDATE", "hidden+on", true,
                                     false, "shown+on", "shown+on"},
                             IdleRow{"simple", true, false, false, false, true, "UPDATE", "shown+on", true, false,
                                     "hidden+off", "hidden+off"}),
                         [](const ::testing::TestParamInfo<IdleRow>& info) { return std::string(info.param.name); });

// A phase, its percent, and the bar value expected for them.
struct BarRow {
    int phase;
    double percent;
    int value;
};

class StreamingPageBar : public StreamingPage, public ::testing::WithParamInterface<BarRow> {};

TEST_P(StreamingPageBar, FillsTheSectionOfThePhase)
{
    const BarRow& row = GetParam();
    Run(row.phase, row.percent);
    EXPECT_EQ(row.value, Bar()->value());
    // BarValue is static, so the table also checks the computation apart from the widget.
    EXPECT_EQ(row.value, StreamingProgressUI::BarValue(row.phase, row.percent));
    ASSERT_FALSE(control.taskbar.empty());
    // Each bar change is passed to the taskbar as (value, 10000).
    EXPECT_EQ(std::make_pair(quint64(row.value), quint64(10000)), control.taskbar.back());
}

// Phase 2 fills 0–1300, so 50% gives 650. Phase 10 fills 1300–2600, so 50% gives 1300 + 650 =
// 1950. Phase 11 fills 2600–10000, so 50% gives 2600 + 3700 = 6300. Phases 3, 4, 5 and 8 hold at
// 1300 whatever the percent. Phases 1 and 9 span the whole bar (37.5% gives 3750), and phases 0
// and 12 show 0.
INSTANTIATE_TEST_SUITE_P(Table, StreamingPageBar,
                         ::testing::Values(BarRow{2, 50, 650}, BarRow{2, 100, 1300}, BarRow{10, 50, 1950},
                                           BarRow{11, 0, 2600}, BarRow{11, 100, 10000}, BarRow{3, 0, 1300},
                                           BarRow{4, 77, 1300}, BarRow{5, 100, 1300}, BarRow{8, 12, 1300},
                                           BarRow{1, 37.5, 3750}, BarRow{9, 62.5, 6250}, BarRow{0, 50, 0},
                                           BarRow{12, 50, 0}));

// Phase 11 at 50%: 2600 + 0.5 × 7400 = 6300.
TEST_F(StreamingPage, ATotalOfZeroChangesTheLabelsButNeverTheBar)
{
    Run(11, 50);
    EXPECT_EQ(6300, Bar()->value());
    const size_t taskbarCalls = control.taskbar.size();
    // A total of 0 updates speed and time but leaves the bar, the taskbar and the size label
    // alone.
    page->SetProgress(Record(90, 4096, 0, 0, 20));
    EXPECT_EQ(6300, Bar()->value());
    EXPECT_EQ(taskbarCalls, control.taskbar.size());
    EXPECT_EQ(FormatTransferRate(4096), Label("speedLabel")->text());
    EXPECT_EQ(FormatTimeRemaining(20), Label("timeRemainingLabel")->text());
    EXPECT_TRUE(Label("sizeProgress")->isHidden());  // nothing to show out of nothing
}

TEST_F(StreamingPage, ExtractingCountsThePakFileBeingExtracted)
{
    Run(11, 70);
    // Once the pak downloads are done, the bar stays full, and later reports count files instead
    // of bytes.
    page->PakDownloadsComplete();
    EXPECT_EQ(10000, Bar()->value());  // the downloads are done
    // Four files done gives "5 of 10": the file being extracted is counted.
    page->SetProgress(Record(40, 1000, 4, 10));
    EXPECT_EQ(QStringLiteral("5 of 10"), Label("sizeProgress")->text());
    EXPECT_EQ(10000, Bar()->value());
    // A report of 10 of 10 leaves the label at its last count.
    page->SetProgress(Record(100, 1000, 10, 10));
    EXPECT_EQ(QStringLiteral("5 of 10"), Label("sizeProgress")->text());
    Screenshot("streaming_page_extracting_count");
    // A new phase ends the extraction.
    page->SetPhase(11);
    EXPECT_EQ(QStringLiteral("Downloading"), Label("statusLabel")->text());
}

TEST_F(StreamingPage, TheButtonsAskTheWindow)
{
    QPushButton* back = Button("backButton");
    // Back and update are pressed while idle, play and cancel during the run; each button appends
    // its call to control.calls.
    back->click();
    Button("updateButton")->click();
    Run(11);
    Button("playButton")->click();
    Button("cancelButton")->click();
    QPushButton* pause = Button("pauseButton");
    // The pause button toggles: checked reads "RESUME" and asks "Resume" on the next click.
    pause->click();
    EXPECT_EQ(QStringLiteral("RESUME"), pause->text());
    pause->click();
    EXPECT_EQ(QStringLiteral("PAUSE"), pause->text());
    pause->click();
    EXPECT_EQ((std::vector<std::string>{"Back", "PatchAndPlay", "Play", "Cancel", "Pause", "Resume", "Pause"}),
              control.calls);
    // The end of the task resets the pause button and the throttle.
    page->SetThrottled(true, true);
    // Ending the task unchecks pause, resets its text and empties the bar. "Downloading" in the
    // next task's phase 11 shows the throttle was cleared as well.
    page->SetTask(0, nullptr);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(QStringLiteral("PAUSE"), pause->text());
    EXPECT_EQ(0, Bar()->value());
    page->SetTask(1, nullptr);
    page->SetPhase(11);
    EXPECT_EQ(QStringLiteral("Downloading"), Label("statusLabel")->text());
}

TEST_F(StreamingPage, PlayingAnOfferedGameWithdrawsTheOffer)
{
    // While idle, an offered play shows the play button in place of update.
    page->SetPlayOffered(true);
    EXPECT_EQ("shown+on", State("playButton"));
    // Clicking play withdraws the offer: play is hidden and update is back.
    Button("playButton")->click();
    EXPECT_EQ(std::vector<std::string>{"Play"}, control.calls);
    EXPECT_EQ("hidden+off", State("playButton"));
    EXPECT_EQ("shown+on", State("updateButton"));
}

TEST_F(StreamingPage, TheResultNameStaysUntilTheNextRefresh)
{
    Run(11);
    // The result's name replaces the phase text at once.
    page->SetResult(PatchingDirector::kResultPatched);
    EXPECT_EQ(PatchResultName(PatchingDirector::kResultPatched), Label("statusLabel")->text());
    EXPECT_FALSE(Label("statusLabel")->isHidden());
    // The next refresh replaces it with "Waiting". Ending the task then hides the status.
    page->SetGameRunning(false);  // any refresh
    EXPECT_EQ(QStringLiteral("Waiting"), Label("statusLabel")->text());
    page->SetTask(0, nullptr);
    EXPECT_TRUE(Label("statusLabel")->isHidden());
}

TEST_F(StreamingPage, EachBalloonComesOncePerPageAndOncePerPlayer)
{
    // The balloons need a loaded tooltip host; the backdrop is the fixture's window.
    VeskTooltip::Instance()->Load(&backdrop);
    Run(2);
    // The progress balloon appears in the startup phase. The play balloon waits until the game is
    // playable, so its id is 0 here.
    const int progressTip = page->ProgressTipId();
    EXPECT_GT(progressTip, 0);
    EXPECT_EQ(0, page->PlayTipId());
    page->SetPhase(10);
    // Moving to phase 10 keeps the same balloon instead of adding one.
    EXPECT_EQ(progressTip, page->ProgressTipId());
    VeskTooltip::Instance()->Dismiss(progressTip);  // the player closes it
    page->SetPhase(11);
    const int playTip = page->PlayTipId();
    // The play balloon gets a later, larger id.
    EXPECT_GT(playTip, progressTip);
    // Posted events are processed so the balloon is laid out before the screenshot.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(test::SaveScreenshot(backdrop, "streaming_page_balloon"));
    // Idle: both dismissed, and the page keeps their ids.
    page->SetTask(0, nullptr);
    // Ending the task clears the queue. A new run finds the ids kept and shows nothing again.
    EXPECT_TRUE(VeskTooltip::Instance()->Queue().isEmpty());
    Run(2);
    EXPECT_EQ(progressTip, page->ProgressTipId());
    EXPECT_TRUE(VeskTooltip::Instance()->Queue().isEmpty());

    // Another page (the next start) finds both keys shown.
    StreamingProgressUI second(&backdrop);
    second.SetDepotConfig(Depot());
    second.SetTask(1, nullptr);
    second.SetPhase(2);
    second.SetPhase(11);
    EXPECT_EQ(0, second.ProgressTipId());
    EXPECT_EQ(0, second.PlayTipId());
}

TEST_F(StreamingPage, ALanguageChangePutsTheFormTextsBack)
{
    Run(11);
    page->SetPlayMode(false, false);
    QEvent change(QEvent::LanguageChange);
    // The language change restores the form's own texts, e.g. "Phase" for the status label, over
    // whatever the run had set.
    QCoreApplication::sendEvent(page, &change);
    EXPECT_EQ(QStringLiteral("Phase"), Label("statusLabel")->text());
    EXPECT_EQ(QStringLiteral("Speed"), Label("speedLabel")->text());
    EXPECT_EQ(QStringLiteral("Size"), Label("sizeProgress")->text());
    EXPECT_EQ(QStringLiteral("Time Remaining"), Label("timeRemainingLabel")->text());
    EXPECT_EQ(QStringLiteral("UPDATE"), Button("updateButton")->text());
    EXPECT_EQ(QStringLiteral("bigButtonBackground"), Label("playButtonBackground")->property("veskType").toString());
    page->SetGameRunning(false);
    // Only the next refresh applies the play mode, turning the big button into "PLAY".
    EXPECT_EQ(QStringLiteral("PLAY"), Button("updateButton")->text());
}

}  // namespace
}  // namespace ZEL
