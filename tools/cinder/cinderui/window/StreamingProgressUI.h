#pragma once
// The patch page's progress panel for streaming depots: phase, rate, size and time left over a
// bar divided into a startup and a playable section, the big Update/Play button with its glow,
// and the Back, Pause and Cancel buttons (passed to the window through PatchControl). While the
// game may be started during the download, two balloons (each shown once per player) say so.
// Every state change ends in RefreshState, which sets every widget from the members.
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "cinder/cinderui/window/ProgressNotification.h"
#include "cinder/depot/PatchDepotConfig.h"

namespace Ui {
class StreamingProgress;
}

namespace ZEL {

class PatchControl;
class PulsingLabel;

class StreamingProgressUI : public QWidget, public ProgressNotification {
    Q_OBJECT

public:
    // The bar runs from 0 to this; phases 2 and 10 fill the startup section (13 % each), phase
    // 11 the playable rest.
    static constexpr int kBarMaximum = 10000;

    explicit StreamingProgressUI(QWidget* parent = nullptr);
    ~StreamingProgressUI() override;

    void SetPatchControl(PatchControl* control) { m_patchControl = control; }

    void SetPlayMode(bool updateNeeded, bool elevationNeeded) override;
    void SetPhase(int phase) override;
    void SetTask(int taskType, PatcherTask* task) override;
    void SetProgress(ProgressInfo progress) override;
    void SetResult(int result) override;
    void SetSimpleMode(bool simple) override;
    void SetDepotConfig(const PatchDepotConfig& config) override;
    void SetThrottleChecked(bool checked) override;
    void ShowUpdateDisabled() override;
    void SetPlayOffered(bool offered) override;
    void SetGameRunning(bool running) override;
    void PakDownloadsComplete() override;
    void SetThrottled(bool throttled, bool forced) override;

    // The bar's value for a percentage in a phase: (high - low) * percent + low * 100 over the
    // phase's section in percent (2: 0-13, 3-5 and 8: 13-13, 10: 13-26, 11: 26-100; 1, 6, 7
    // and 9 the whole bar; any other none).
    static int BarValue(int phase, double percent);
    // The balloons' ids (0: none shown by this page yet).
    int ProgressTipId() const { return m_progressTipId; }
    int PlayTipId() const { return m_playTipId; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_backButton_clicked();
    void on_playButton_clicked();
    void on_cancelButton_clicked();
    void on_updateButton_clicked();
    void on_pauseButton_clicked();

private:
    void RefreshState();
    void ApplyBarImages(const QString& background, const QString& fill);
    void SetBarPercent(double percent);
    void ShowTips(bool busy);
    void DismissTips();
    // Downloads of this depot can be paused and throttled (not DownloadType 2, not grid-load
    // streaming).
    bool IsPausable() const;
    bool PlaysDuringDownload() const;

    QString m_barStyle;
    std::unique_ptr<Ui::StreamingProgress> m_ui;
    PulsingLabel* m_playGlow = nullptr;
    PulsingLabel* m_updateGlow = nullptr;
    double m_lastRate = 0;
    int64_t m_lastLabelTime = 0;
    int64_t m_lastTotal = 0;
    bool m_simpleMode = false;
    bool m_throttled = false;
    bool m_pausedByThrottle = false;
    bool m_gameRunning = false;
    bool m_updateNeeded = true;
    bool m_elevationNeeded = false;
    bool m_extracting = false;
    bool m_playOffered = false;
    int m_phase = 0;
    int m_taskType = 0;
    PatchDepotConfig m_depotConfig;
    PatchControl* m_patchControl = nullptr;
    int m_progressTipId = 0;
    int m_playTipId = 0;
    QPixmap m_shieldPixmap;
};

}  // namespace ZEL
