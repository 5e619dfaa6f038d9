/*
 * Runs the progress panel for streaming depots. Each ProgressNotification callback (phase, task,
 * progress, throttle, play offer and the rest) stores its input in members and then calls
 * RefreshState. RefreshState sets every button, label, bar image and balloon from those members
 * alone. BarValue maps a phase's percentage onto one 0–10000 bar whose sections belong to
 * successive phases, and SetBarPercent copies the bar to the taskbar through PatchControl. Clicks
 * are passed to PatchControl when one is set. After PakDownloadsComplete, progress counts files
 * instead of bytes until SetPhase or an idle SetTask clears the extraction flag.
 */
#include "cinder/cinderui/window/StreamingProgressUI.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <ctime>

#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "ui_StreamingProgress.h"

namespace ZEL {

namespace {

const char kResources[] = ":/veskpatchui/Resources/";

QString Resource(const char* name)
{
    return QLatin1String(kResources) + QLatin1String(name);
}

// The startup section: downloading (2), then verifying, decompressing, applying and the
// peer-to-peer client's installation (3, 4, 5, 8), then the second download phase (10).
bool IsStartupPhase(int phase)
{
    return (phase >= 2 && phase <= 5) || phase == 8 || phase == 10;
}

// Startup phases get the orange fill and phase 11 the green one; every other phase, 0 and 1
// included, gets the plain fill. For example, phase 10 gives orange and phase 9 gives plain.
QString FillForPhase(int phase)
{
    if (IsStartupPhase(phase))
        return Resource("progressbar_fill_orange.png");
    if (phase == 11)
        return Resource("progressbar_fill_green.png");
    return Resource("progressbar_fill.png");
}

QString BackgroundForPhase(int phase)
{
    // Startup phases and phase 11 sit on the streaming frame; all others use the ordinary bar
    // frame.
    if (IsStartupPhase(phase) || phase == 11)
        return Resource("streaming_frame_bg.png");
    return Resource("progressbar_frame_bg.png");
}

QString SizeText(const QString& done, const QString& total)
{
    // The second argument of tr is the translators' context, so "%1 of %2" here can be translated
    // apart from other uses.
    return QObject::tr("%1 of %2", "Download Progress").arg(done, total);
}

}  // namespace

StreamingProgressUI::StreamingProgressUI(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::StreamingProgress>())
{
    m_ui->setupUi(this);
    // The form's own style sheet is kept so that ApplyBarImages can append image rules to it each
    // time, instead of adding rules on top of earlier ones.
    m_barStyle = m_ui->progressBar->styleSheet();
    // With a range of 0 to 10000 the bar counts hundredths of a percent, which is why BarValue
    // multiplies the percent by a section width in percent.
    m_ui->progressBar->setRange(0, kBarMaximum);
    const QPixmap glow(Resource("Button_Big_(glow).png"));
    m_playGlow = AddPulsingGlow(m_ui->playButton, glow);
    m_updateGlow = AddPulsingGlow(m_ui->updateButton, glow);
    // A null pixmap gives an empty QIcon in RefreshState, so a missing shield picture just shows
    // no icon.
    m_shieldPixmap = QPixmap(Resource("shield.png"));  // null when the picture is missing
    for (QWidget* label : {m_ui->statusLabel, m_ui->speedLabel, m_ui->sizeProgress, m_ui->timeRemainingLabel,
                           m_ui->startUpText_2, m_ui->playableText_2})
        AddDropShadow(label);
    // The first refresh uses the member defaults: phase 0, no task, update needed.
    RefreshState();
}

StreamingProgressUI::~StreamingProgressUI() = default;

bool StreamingProgressUI::IsPausable() const
{
    return m_depotConfig.DownloadType != 2 && m_depotConfig.PatchType != kPatchTypeGridLoadStreaming;
}

bool StreamingProgressUI::PlaysDuringDownload() const
{
    // Only LaunchMode 1 lets the game start during the download; RefreshState uses it for the Play
    // button, the startup marks and the coloured bar images.
    return m_depotConfig.LaunchMode == 1;
}

void StreamingProgressUI::SetPlayMode(bool updateNeeded, bool elevationNeeded)
{
    m_updateNeeded = updateNeeded;
    m_elevationNeeded = elevationNeeded;
    RefreshState();
}

void StreamingProgressUI::SetPhase(int phase)
{
    m_phase = phase;
    // Extraction is cleared first so that the reset progress goes through the byte-counting branch
    // of SetProgress, which rewrites the labels and m_lastTotal.
    m_extracting = false;
    SetProgress(ProgressInfo{});
    RefreshState();
}

void StreamingProgressUI::SetTask(int taskType, PatcherTask*)
{
    m_taskType = taskType;
    RefreshState();
    // Task type 0 counts as idle: the pause button and the throttle and extraction flags go back
    // to their starting state for the next run.
    if (taskType == 0) {
        m_ui->pauseButton->setChecked(false);
        m_ui->pauseButton->setText(tr("PAUSE"));
        m_throttled = false;
        m_pausedByThrottle = false;
        m_extracting = false;
    }
    // The bar restarts at 0 on every task change, whether or not the task is idle.
    m_ui->progressBar->setValue(0);
}

void StreamingProgressUI::SetProgress(ProgressInfo progress)
{
    const int64_t done = static_cast<int64_t>(progress.bytesDone);
    const int64_t total = static_cast<int64_t>(progress.bytesTotal);
    if (m_extracting) {
        // The run counts the PAK files it extracts: the one being extracted is shown.
        if (done < total) {
            // Here bytesDone and bytesTotal count PAK files, and the file in progress is numbered
            // from 1: done 3 of total 10 shows "4 of 10". Once done reaches total, the label is
            // left as it is.
            m_ui->sizeProgress->setText(SizeText(QString::number(done + 1), QString::number(total)));
            RefreshState();
        }
        return;
    }
    // The labels refresh when the rate or total changes, at 0 or 100 percent, or once the clock
    // passes a new second. Two calls in the same second with the same rate and total at 42 %
    // rewrite them only once.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // A NaN rate never compares equal and so counts as a change.
    if (!(progress.averageRate == m_lastRate) || m_lastLabelTime < now || total != m_lastTotal ||
        progress.percent == 0 || progress.percent == 100) {
        m_lastRate = progress.averageRate;
        m_lastLabelTime = now;
        m_lastTotal = total;
        m_ui->speedLabel->setText(FormatTransferRate(static_cast<qint64>(progress.averageRate)));
        m_ui->sizeProgress->setText(SizeText(FormatFileSize(done), FormatFileSize(total)));
        m_ui->timeRemainingLabel->setText(FormatTimeRemaining(progress.secondsRemaining));
        RefreshState();
    }
    // With no total known yet, the bar keeps its value instead of jumping to the phase's section.
    if (total != 0)
        SetBarPercent(progress.percent);
}

void StreamingProgressUI::SetResult(int result)
{
    // SetPhase(0) clears extraction and progress. The result's name is written after both
    // refreshes, because RefreshState replaces the status text with the phase name.
    SetPhase(0);
    RefreshState();
    m_ui->statusLabel->setText(PatchResultName(result));
}

void StreamingProgressUI::SetSimpleMode(bool simple)
{
    m_simpleMode = simple;
    m_ui->backButton->setVisible(!simple);
}

void StreamingProgressUI::SetDepotConfig(const PatchDepotConfig& config)
{
    // Nothing is refreshed here; IsPausable and PlaysDuringDownload read the new config at the
    // next RefreshState.
    m_depotConfig = config;
}

void StreamingProgressUI::SetThrottleChecked(bool)
{
}

void StreamingProgressUI::ShowUpdateDisabled()
{
    // RefreshState sets this button's visibility and enabled state again from the members, so this
    // state lasts only until the next refresh.
    m_ui->updateButton->show();
    m_ui->updateButton->setEnabled(false);
}

void StreamingProgressUI::SetPlayOffered(bool offered)
{
    m_playOffered = offered;
    RefreshState();
}

void StreamingProgressUI::SetGameRunning(bool running)
{
    m_gameRunning = running;
    RefreshState();
}

void StreamingProgressUI::PakDownloadsComplete()
{
    m_extracting = true;
    // With m_phase unchanged, 100 fills the phase's section to its top: 2600 in phase 10, or the
    // full 10000 in phase 11.
    SetBarPercent(100);
    RefreshState();
}

void StreamingProgressUI::SetThrottled(bool throttled, bool forced)
{
    m_throttled = throttled;
    m_pausedByThrottle = forced;
    RefreshState();
}

int StreamingProgressUI::BarValue(int phase, double percent)
{
    double low = 0;
    double high = 0;
    // Phase 10 at 50 % gives (26 - 13) * 50 + 13 * 100 = 1950. Phase 11 at 0 % gives 2600. Phases
    // 3, 4, 5 and 8 give 1300 at any percent, and unknown phases give 0.
    switch (phase) {
    case 1:
    case 6:
    case 7:
    case 9: high = 100; break;
    case 2: high = 13; break;
    case 3:
    case 4:
    case 5:
    case 8: low = high = 13; break;
    case 10:
        low = 13;
        high = 26;
        break;
    case 11:
        low = 26;
        high = 100;
        break;
    default: break;
    }
    return static_cast<int>((high - low) * percent + low * 100);
}

void StreamingProgressUI::SetBarPercent(double percent)
{
    m_ui->progressBar->setValue(BarValue(m_phase, percent));
    m_ui->progressBar->repaint();
    // The taskbar gets the bar's raw value and maximum, so both show the same fill.
    if (m_patchControl)
        m_patchControl->SetTaskbarProgress(static_cast<quint64>(m_ui->progressBar->value()),
                                           static_cast<quint64>(m_ui->progressBar->maximum()));
}

void StreamingProgressUI::RefreshState()
{
    const bool busy = m_taskType != 0;
    const bool pausable = IsPausable();
    // Throttle and forced-pause flags are ignored for a depot that cannot be paused, so its status
    // never reads Throttled or Paused.
    const bool throttledShown = m_throttled && pausable;
    const bool pausedShown = m_pausedByThrottle && pausable;
    const bool playDuringDownload = PlaysDuringDownload();
    // Phase 11 or later means the playable section has been reached, but the game must not already
    // be running.
    const bool playableNow = m_phase >= 11 && playDuringDownload && !m_gameRunning;

    m_ui->backButton->setEnabled(!busy && !m_simpleMode);
    m_ui->backButton->setVisible(!busy && !m_simpleMode);
    // Pause is offered only from phase 10 on, and not while PAK files are being extracted.
    m_ui->pauseButton->setEnabled(m_phase >= 10 && !m_extracting);
    m_ui->pauseButton->setVisible(pausable);
    m_ui->cancelButton->setEnabled(busy);
    // The Play and Update buttons have opposite visibility conditions, so exactly one of them
    // shows: Play while a task runs or play is offered, Update otherwise.
    m_ui->playButton->setVisible(busy || m_playOffered);
    m_ui->updateButton->setText(m_updateNeeded ? tr("UPDATE") : tr("PLAY"));
    m_ui->updateButton->setVisible(!busy && !m_playOffered);
    // A needed update is blocked while the game runs; without an update, the Update button reads
    // PLAY and stays enabled.
    const bool updateEnabled = !busy && !(m_gameRunning && m_updateNeeded);
    m_ui->updateButton->setEnabled(updateEnabled);
    m_updateGlow->setVisible(updateEnabled);
    m_ui->updateButton->setIcon(m_elevationNeeded && m_updateNeeded ? QIcon(m_shieldPixmap) : QIcon());
    m_ui->playButton->setEnabled(playableNow || m_playOffered);
    m_playGlow->setVisible(playableNow);
    // The rate shows only in the download phases (2 and 10 or later), after a positive rate has
    // been received.
    m_ui->speedLabel->setVisible((m_phase == 2 || m_phase >= 10) && !m_extracting && !throttledShown &&
                                 m_updateNeeded && m_lastRate > 0);
    m_ui->sizeProgress->setVisible((m_phase == 2 || m_phase == 9 || m_phase >= 10) && m_lastTotal > 0);
    const bool timedPhase = m_phase == 1 || m_phase == 2 || m_phase == 6 || m_phase == 7 || m_phase == 9 ||
                            (m_phase == 5 && !m_simpleMode) || m_phase >= 10;
    m_ui->timeRemainingLabel->setVisible(timedPhase && !m_extracting && !pausedShown);
    // Extraction outranks a forced pause, which outranks throttling; only without any of these
    // does the phase name show.
    if (m_extracting)
        m_ui->statusLabel->setText(tr("Extracting"));
    else if (pausedShown)
        m_ui->statusLabel->setText(tr("Paused"));
    else if (throttledShown)
        m_ui->statusLabel->setText(tr("Throttled"));
    else
        m_ui->statusLabel->setText(PhaseName(m_phase));
    m_ui->statusLabel->setVisible(busy);
    m_ui->startUpText->setVisible(false);
    // The startup marks show only in startup phases, and only while an update is running for a
    // depot that can be played during the download.
    const bool startupMarks = IsStartupPhase(m_phase) && m_updateNeeded && playDuringDownload;
    m_ui->startUpText_2->setVisible(startupMarks);
    m_ui->playableArrow->setVisible(startupMarks);
    m_ui->playableText->setVisible(startupMarks);
    m_ui->playableText_2->setVisible(m_phase == 11 && m_updateNeeded && playDuringDownload);

    // A depot that cannot be played during the download keeps the plain bar. A throttled bar turns
    // grey but keeps its phase's frame.
    if (!playDuringDownload)
        ApplyBarImages(Resource("progressbar_frame_bg.png"), Resource("progressbar_fill.png"));
    else if (throttledShown)
        ApplyBarImages(BackgroundForPhase(m_phase), Resource("progressbar_fill_grey.png"));
    else
        ApplyBarImages(BackgroundForPhase(m_phase), FillForPhase(m_phase));

    ShowTips(busy);
}

void StreamingProgressUI::ShowTips(bool busy)
{
    if (!busy) {
        DismissTips();
        return;
    }
    VeskTooltip* tips = VeskTooltip::Instance();
    // Each balloon opens at most once, when its id is still 0: the progress balloon in phases 2
    // and 10, the play balloon from phase 11 of a busy task.
    if ((m_phase == 2 || m_phase == 10) && m_progressTipId == 0) {
        m_progressTipId = tips->Show(
            QStringLiteral("StreamingProgressTip"),
            tr("The game is now downloading. Once the bar gets to the <b><font color='#B1E988'>PLAYABLE</font></b> "
               "phase you will be able to launch the game without having to wait for all the data to be downloaded."),
            m_ui->playableArrow, 5, 1, QPoint(0, -8));
    }
    if (m_phase == 11 && m_playTipId == 0) {
        const QString text =
            tr("You can now launch the game and data will be downloaded while you play. While playing, look for the "
               "download indicator at the top of the screen:<br/><br/><img "
               "src=':/veskpatchui/Resources/cycle_yellow.png'/> A yellow icon means the game is downloading things "
               "around you, so you should expect nearby monsters and players to load more slowly.<br/><img "
               "src=':/veskpatchui/Resources/cycle_green.png'/> A green icon means everything around you is loaded "
               "and you should experience smoother gameplay.<br/><br/>%1If at any time during gameplay you're not "
               "happy with your experience you can exit the game and wait here for the download to finish. Once the "
               "download is complete your game experience will be normal.")
                .arg(tr("For best results, an Internet connection of at least 5 Mbps is necessary. "));
        m_playTipId = tips->Show(QStringLiteral("StreamingPlayTip"), text, m_ui->playButton, 5, 1, QPoint(0, 0));
    }
}

void StreamingProgressUI::DismissTips()
{
    // The ids stay: this page never shows a balloon twice.
    for (int id : {m_progressTipId, m_playTipId})
        if (id != 0)
            VeskTooltip::Instance()->Dismiss(id);
}

void StreamingProgressUI::ApplyBarImages(const QString& background, const QString& fill)
{
    // The image rules are appended to the saved form style each time, so only the latest
    // background and fill are in force.
    m_ui->progressBar->setStyleSheet(m_barStyle +
                                     QStringLiteral("QWidget { background-image: url(%1); }\n").arg(background) +
                                     QStringLiteral("QProgressBar::chunk { border-image: url(%1) }\n").arg(fill));
    m_ui->progressBar->repaint();
}

void StreamingProgressUI::changeEvent(QEvent* event)
{
    // Language changes return without calling QWidget::changeEvent; other events go to the base
    // class.
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        return;
    }
    QWidget::changeEvent(event);
}

void StreamingProgressUI::on_backButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Back();
}

void StreamingProgressUI::on_playButton_clicked()
{
    DismissTips();
    if (m_patchControl)
        m_patchControl->Play();
    // Play withdraws the offer, so after the refresh the Update button shows again unless a task
    // is running.
    m_playOffered = false;
    RefreshState();
}

void StreamingProgressUI::on_cancelButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Cancel();
}

void StreamingProgressUI::on_updateButton_clicked()
{
    DismissTips();
    if (m_patchControl)
        m_patchControl->PatchAndPlay();
}

void StreamingProgressUI::on_pauseButton_clicked()
{
    // The pause button is checkable: its checked state after the click is the player's new choice,
    // and it sets both the pause and the label.
    const bool paused = m_ui->pauseButton->isChecked();
    if (m_patchControl)
        m_patchControl->SetPaused(paused);
    m_ui->pauseButton->setText(paused ? tr("RESUME") : tr("PAUSE"));
}

}  // namespace ZEL
