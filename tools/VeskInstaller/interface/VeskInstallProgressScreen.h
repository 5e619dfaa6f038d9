#pragma once
// The installer's progress page. It starts the background copy of veskinstall (through the
// elevation program when the install folder needs it), hands it the install folder and mode
// over the installer channel, and shows what the copy reports: progress, status, disc prompts,
// errors; the copy's log lines go into this process's log. The channel work runs on an
// installation thread of its own, which reaches the widgets only through queued signals.
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/Elevation.h"
#include "os/OwnedHandle.h"

class QTimer;

namespace Ui {
class VeskInstallWidget;
}

namespace ZEL {

class MessageReader;
class SharedMemoryChannel;

class VeskInstallProgressScreen : public QWidget {
    Q_OBJECT

public:
    // The page's own error locations; the copy reports its own.
    static constexpr int32_t kThreadFailed = 5101;
    static constexpr int32_t kChannelFailed = 5102;
    static constexpr int32_t kOwnPathFailed = 5103;
    static constexpr int32_t kStartFailed = 5104;
    static constexpr int32_t kCopyEndedEarly = 5105;
    static constexpr int32_t kChannelBroken = 5106;
    // The game ended at once with a non-zero exit code / could not be started.
    static constexpr int32_t kGameFailed = 5109;
    static constexpr int32_t kGameStartFailed = 5110;
    // How often the started game is looked at, and, without a display to find its window on,
    // after how many looks a game that still runs counts as started.
    static constexpr int kGameCheckMilliseconds = 200;
    static constexpr int kGameChecksWithoutDisplay = 25;
    // The code that goes with 5104 when the user declined the elevation (Windows'
    // "cancelled by the user").
    static constexpr int32_t kElevationDeclined = 1223;

    // After a stop request (the window closes, the run is repeated or given up) the run waits
    // this long for the copy's finish record, then this long for the copy's process, which is
    // then killed: the window never waits on a copy that hangs.
    static constexpr double kStopWaitSeconds = 10.0;
    static constexpr double kProcessEndWaitSeconds = 5.0;

    explicit VeskInstallProgressScreen(QWidget* parent = nullptr);
    ~VeskInstallProgressScreen() override;

    // Takes the main window's form, sets the language's pictures, the status text's shadow and
    // the connections; always true.
    bool Initialize();
    // Makes the progress page the current page.
    void ShowPage();
    // Starts a run on its installation thread: false only when the thread could not be made.
    bool StartInstallation(const std::u16string& folder, bool elevated, int mode);
    // 0 running, 1 completed, 2 failed, 3 cancelled.
    int GetState() const { return m_state.load(); }
    // Asks the running copy to cancel; the cancel goes out once per run.
    void RequestCancel();
    // RequestCancel, then ends the installation thread (bounded, see kStopWaitSeconds).
    void StopInstallation();
    // StopInstallation, and lets go of a started game; called when the window goes away.
    void Shutdown();

    // After a completed installation: the window closes, or (Installer.AutoLaunchGame) the
    // game or its web site starts first.
    void CompleteSuccessfulInstallation();
    // The web site when Installer.GameInternetShortcut names one, else the game.
    bool LaunchAfterInstallation();
    // Starts Installer.GameExecutable of the install folder, in that folder, with
    // Installer.GameArguments split by Windows rules as its whole argument vector (the game gets
    // that text as its command line, without its path in front), then waits for it to show a
    // window ("Launching VESK...").
    bool LaunchGame();
    // Opens Installer.GameInternetShortcut of the install folder with the desktop's handler
    // (xdg-open); the window closes either way.
    bool OpenGameWebsite();

    // The error number of a message: "5106", "5104:1223", "5105:C0000005" (a code outside
    // 1-9999 in eight upper-case hexadecimal digits).
    static QString FormatErrorNumber(int32_t location, int32_t code);
    // The program started as the background copy; empty (the default): this executable. Tests
    // put another program in.
    static void SetBackgroundProgram(const std::string& path);
    // The copy's arguments after the program: "-channel", "-pid", "-language", then "-source",
    // "-bootstrapper" and "-resource", "-affiliateid", "-webid" when they have values. Each value
    // is an argument of its own, whatever characters it holds.
    std::vector<std::string> GetBackgroundArguments(uint64_t mappingHandle, uint32_t pid) const;

signals:
    void signal_showGenericErrorMessage(int location, int code);
    void signal_showAccessDeniedMessage(int location, int code);
    void signal_showSharingViolationMessage(int location, int code);
    void signal_showInsufficientDiskSpaceMessage(int location, int code, quint64 required, quint64 available);
    void signal_showErrorMessage(QString text);
    void signal_setProgressValue(float progress);
    void signal_setProgressStatus(QString text);
    void signal_promptForDiscChange(QString discLabel);
    void signal_discChanged();
    void signal_installationFinished();

public slots:
    void on_setProgressValue(float progress);
    void on_cancelButton_clicked();
    void on_installationFinished();
    void on_discChanged();
    void PromptForDiscChange(QString discLabel);
    void ShowGenericErrorMessage(int location, int code);
    void ShowAccessDeniedMessage(int location, int code);
    void ShowSharingViolationMessage(int location, int code);
    void ShowInsufficientDiskSpaceMessage(int location, int code, quint64 required, quint64 available);
    void ShowErrorMessage(QString text);
    void on_gameStartupCheckTimer_timeout();

private:
    bool StartInstallationThread();
    // The installation thread.
    void RunInstallation();
    bool StartBackgroundProcess();
    bool WaitForBackgroundProcess();
    // The background copy as the elevation's exit reads it (its handle lent).
    os::ElevatedProcess BackgroundProcess() const;
    bool SetProcessObjectPermissions();
    void SendInstallOptions();
    bool ReceiveMessages();
    void HandleMessage(MessageReader& reader);
    void OnProgressMessage(MessageReader& reader);
    void OnStatusMessage(MessageReader& reader);
    void OnDiscPromptMessage(MessageReader& reader);
    void OnDiscFoundMessage(MessageReader& reader);
    void OnFinishedMessage(MessageReader& reader);
    void OnErrorMessage(MessageReader& reader);
    void OnLogMessage(MessageReader& reader);
    void FinishBackgroundProcess();
    // GUI thread.
    void ShowCancelledMessage();
    void ReturnToLicenseScreen();
    QString UnableToCopyText() const;
    QString UnableToLaunchText() const;

    Ui::VeskInstallWidget* m_ui = nullptr;
    std::thread m_installThread;
    std::unique_ptr<SharedMemoryChannel> m_channel;
    // The background copy: its process (a pidfd), its id, and whether an elevation program
    // started it (whose refusal then reads as declined).
    os::OwnedHandle m_backgroundProcess;
    uint32_t m_backgroundPid = 0;
    bool m_backgroundThroughHelper = false;
    std::u16string m_installDirectory;
    bool m_elevated = false;
    int m_installMode = 0;
    std::atomic<int> m_state{0};
    int64_t m_startTicks = 0;
    std::atomic<bool> m_cancelRequested{false};
    // Set by StopInstallation: the installation thread stops waiting (bounded) and ends.
    std::atomic<bool> m_stopRequested{false};
    // The started game (a process handle) and the timer that looks at it.
    os::OwnedHandle m_gameProcess;
    uint32_t m_gamePid = 0;
    int m_gameChecks = 0;
    QTimer* m_gameStartupCheckTimer = nullptr;
};

}  // namespace ZEL
