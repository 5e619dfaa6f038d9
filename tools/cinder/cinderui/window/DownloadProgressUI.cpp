/*
 * Drives the form-built progress panel from the window's ProgressNotification calls and forwards
 * button clicks to PatchControl. SetTask switches between the idle and busy layouts. SetProgress
 * moves the bar and taskbar on every call but refreshes the labels only when the smoothed rate
 * changes. The phase remembered by SetPhase decides whether the rate and size labels show. Every
 * click slot does nothing until SetPatchControl has been called.
 */
#include "cinder/cinderui/window/DownloadProgressUI.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>

#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "ui_DownloadProgress.h"

namespace ZEL {

namespace {

// Phase 2 is the one PhaseName calls "Downloading". Only in this phase do the speed and size
// labels carry text.
constexpr int kDownloadingPhase = 2;
// A range of 0..10000 keeps two decimals of a percent: 42.57% becomes 4257.
constexpr int kBarMaximum = 10000;

}  // namespace

DownloadProgressUI::DownloadProgressUI(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DownloadProgress>())
{
    m_ui->setupUi(this);
    // The throttle button starts hidden, and nothing in this class shows it again;
    // SetThrottleChecked only changes its checked state.
    m_ui->turtleButton->hide();
    m_ui->progressBar->setRange(0, kBarMaximum);
    const QPixmap glow(QStringLiteral(":/veskpatchui/Resources/Button_Big_(glow).png"));
    AddPulsingGlow(m_ui->patchAndPlayButton, glow);
    AddPulsingGlow(m_ui->updateButton, glow);
    for (QWidget* label : {m_ui->statusLabel, m_ui->speedLabel, m_ui->sizeProgress, m_ui->timeRemainingLabel})
        AddDropShadow(label);
}

DownloadProgressUI::~DownloadProgressUI() = default;

void DownloadProgressUI::SetPlayMode(bool updateNeeded, bool elevationNeeded)
{
    m_ui->patchAndPlayButton->setText(updateNeeded ? tr("UPDATE", "Play Button") : tr("PLAY", "Play Button"));
    // Without elevation, any shield icon left from an earlier call is removed.
    if (!elevationNeeded) {
        m_ui->patchAndPlayButton->setIcon(QIcon());
        return;
    }
    const QPixmap shield(QStringLiteral(":/veskpatchui/Resources/shield.png"));
    if (!shield.isNull())  // without the picture the button keeps its icon
        m_ui->patchAndPlayButton->setIcon(QIcon(shield));
}

void DownloadProgressUI::SetPhase(int phase)
{
    m_phase = phase;
    m_ui->statusLabel->setText(PhaseName(phase));
}

void DownloadProgressUI::SetTask(int taskType, PatcherTask*)
{
    // Any non-zero task type counts as busy.
    const bool busy = taskType != 0;
    m_ui->progressBar->setValue(0);
    // Idle in normal mode enables play, update and back. Idle in simple mode enables only the
    // combined button. While busy, all four buttons are disabled.
    const bool normalIdle = !busy && !m_simpleMode;
    m_ui->playButton->setEnabled(normalIdle);
    m_ui->updateButton->setEnabled(normalIdle);
    m_ui->backButton->setEnabled(normalIdle);
    m_ui->patchAndPlayButton->setEnabled(!busy && m_simpleMode);
    for (QWidget* widget : {static_cast<QWidget*>(m_ui->cancelButton), static_cast<QWidget*>(m_ui->speedLabel),
                            static_cast<QWidget*>(m_ui->sizeProgress), static_cast<QWidget*>(m_ui->statusLabel),
                            static_cast<QWidget*>(m_ui->timeRemainingLabel)})
        widget->setVisible(busy);
    // Clearing on every task change stops the previous run's texts from showing before the first
    // progress record arrives.
    for (QLabel* label : {m_ui->speedLabel, m_ui->sizeProgress, m_ui->statusLabel, m_ui->timeRemainingLabel})
        label->clear();
}

void DownloadProgressUI::SetProgress(ProgressInfo progress)
{
    // The labels follow the smoothed rate only; a NaN rate never compares equal and so counts
    // as a change.
    if (!(progress.averageRate == m_lastRate)) {
        m_lastRate = progress.averageRate;
        if (m_phase == kDownloadingPhase) {
            // The rate is truncated to whole bytes per second before formatting.
            m_ui->speedLabel->setText(FormatTransferRate(static_cast<qint64>(progress.averageRate)));
            m_ui->sizeProgress->setText(QObject::tr("%1 of %2", "Download Progress")
                                            .arg(FormatFileSize(static_cast<qint64>(progress.bytesDone)),
                                                 FormatFileSize(static_cast<qint64>(progress.bytesTotal))));
        } else {
            m_ui->speedLabel->clear();
            m_ui->sizeProgress->clear();
        }
        // The time left is set in every phase, but only when the rate changed.
        m_ui->timeRemainingLabel->setText(FormatTimeRemaining(progress.secondsRemaining));
    }
    // percent is read as 0..100: 37.5 becomes 3750 of 10000.
    m_ui->progressBar->setValue(static_cast<int>(progress.percent * 100));
    // repaint draws the bar at once instead of waiting for the event loop.
    m_ui->progressBar->repaint();
    // The taskbar gets the bar's own value and maximum, e.g. 3750 and 10000.
    if (m_patchControl)
        m_patchControl->SetTaskbarProgress(static_cast<quint64>(m_ui->progressBar->value()),
                                           static_cast<quint64>(m_ui->progressBar->maximum()));
}

void DownloadProgressUI::SetResult(int result)
{
    m_ui->statusLabel->setText(PatchResultName(result));
}

void DownloadProgressUI::SetSimpleMode(bool simple)
{
    // Only visibility changes here. Which buttons are enabled follows from m_simpleMode at the
    // next SetTask.
    m_simpleMode = simple;
    m_ui->patchAndPlayButton->setVisible(simple);
    m_ui->playButton->setVisible(!simple);
    m_ui->updateButton->setVisible(!simple);
    m_ui->backButton->setVisible(!simple);
}

// This panel does not use the depot configuration.
void DownloadProgressUI::SetDepotConfig(const PatchDepotConfig&)
{
}

void DownloadProgressUI::SetThrottleChecked(bool checked)
{
    m_ui->turtleButton->setChecked(checked);
}

void DownloadProgressUI::ShowUpdateDisabled()
{
    m_ui->updateButton->show();
    m_ui->updateButton->setEnabled(false);
}

void DownloadProgressUI::changeEvent(QEvent* event)
{
    // Re-applies the form's translated texts when the application language changes.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

// This slot and the other click slots forward to the window, and each is ignored while no
// PatchControl is set.
void DownloadProgressUI::on_backButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Back();
}

void DownloadProgressUI::on_turtleButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Throttle();
}

void DownloadProgressUI::on_playButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Play();
}

void DownloadProgressUI::on_cancelButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Cancel();
}

void DownloadProgressUI::on_patchAndPlayButton_clicked()
{
    if (m_patchControl)
        m_patchControl->PatchAndPlay();
}

void DownloadProgressUI::on_updateButton_clicked()
{
    if (m_patchControl)
        m_patchControl->Update();
}

}  // namespace ZEL
