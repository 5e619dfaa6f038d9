#pragma once
// The patch page's progress panel for classic depots: phase, rate, size and time left over the
// bar, and the buttons that patch, start the game, cancel or go back (passed to the window
// through PatchControl). Idle or busy by the last SetTask; simple or normal by SetSimpleMode.
#include <QWidget>

#include <memory>

#include "cinder/cinderui/window/ProgressNotification.h"

namespace Ui {
class DownloadProgress;
}

namespace ZEL {

class PatchControl;

class DownloadProgressUI : public QWidget, public ProgressNotification {
    Q_OBJECT

public:
    explicit DownloadProgressUI(QWidget* parent = nullptr);
    ~DownloadProgressUI() override;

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
    void SetPlayOffered(bool) override {}
    void SetGameRunning(bool) override {}
    void PakDownloadsComplete() override {}
    void SetThrottled(bool, bool) override {}

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_backButton_clicked();
    void on_turtleButton_clicked();
    void on_playButton_clicked();
    void on_cancelButton_clicked();
    void on_patchAndPlayButton_clicked();
    void on_updateButton_clicked();

private:
    std::unique_ptr<Ui::DownloadProgress> m_ui;
    double m_lastRate = 0;
    bool m_simpleMode = false;
    int m_phase = 0;
    PatchControl* m_patchControl = nullptr;
};

}  // namespace ZEL
