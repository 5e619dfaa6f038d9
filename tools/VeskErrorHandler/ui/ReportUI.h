#pragma once
// The report flow the player sees: one task dialog that moves through six pages.
//
//   gathering -> choice | progress | preparation error | (closed)
//   choice    -> progress | (closed)
//   progress  -> final | preparation error | send error | (closed)
//   send error -> progress (try again) | (closed)
//
// It has the minidump written, decides from section "CrashDump" of the game configuration and
// from the player's choice whether the report is sent, saved or dropped and what becomes of the
// target (continued, ended, or left to the system's own fault handling), has the report archive
// built and uploads it with the reports kept from earlier failures, asks for proxy credentials,
// keeps a report for later when the upload fails, and gives the game back (GameHandOver).
//
// The dialog's window takes window messages (TDM_CLICK_BUTTON, WM_GET_TITLE_HASH) through a
// window socket of the platform layer, so that the final page of another reporter with the same
// title can close this one. Every page shown is logged ("report page <name>").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "VeskErrorHandler/dialog/TaskDialogConfig.h"
#include "VeskErrorHandler/ui/GameHandOver.h"
#include "VeskErrorHandler/ui/ProxyCredentialStore.h"
#include "os/Handle.h"
#include "os/PrivateTempFolder.h"
#include "os/WindowMessage.h"

class QSocketNotifier;
class QWidget;

namespace ZEL {

class CrashReportBuilder;
class CrashUploader;
class ProcessMonitor;
class PropertyMap;

enum class ReportMode : int32_t {
    kUndecided = 0,
    kSendAndRestart = 1,
    kSend = 2,
    kSave = 3,
    kDebug = 4,
};

enum class ReportPage { kGathering, kChoice, kProgress, kPreparationError, kSendError, kFinal };
const char* ReportPageName(ReportPage page);

// Error numbers of the dialog's steps.
enum ReportFlowError : int {
    kErrorNoTaskDialog = 2000,
    kErrorBuildReport = 2001,
    kErrorStartUpload = 2002,
    kErrorUpload = 2005,
    kErrorUploadRefused = 2006,
    kErrorProxyResume = 2007,
    kErrorProxyPromptCancelled = 2008,
    kErrorWaitBuilder = 2009,
};

// Command ids of the pages' own buttons.
constexpr int kButtonSend = 1213;
constexpr int kButtonSkipOrSave = 1214;
constexpr int kButtonDebug = 1215;
constexpr int kButtonTryAgain = 1253;
constexpr int kButtonSendLater = 1254;

class ReportUI {
public:
    // What became of a report made without a display (ReportWithoutDisplay).
    struct UnattendedReport {
        enum class Outcome {
            kNone,     // the settings ask for no report: none was made
            kKept,     // kept for the next report that is sent, at `path`
            kSaved,    // saved into the reports folder, at `path`
            kFailed,   // no report: error `code` with `systemError`
            kNotKept,  // made, but it could not be copied into the folder `path` (errno `systemError`)
        };
        Outcome outcome = Outcome::kNone;
        std::u16string path;
        uint32_t code = 0;
        uint32_t systemError = 0;
    };

    using CredentialPrompt =
        std::function<bool(QWidget* owner, const std::u16string& caption, const std::u16string& message,
                           bool logonFailure, ProxyCredentials& credentials, bool& save)>;
    using PageObserver = std::function<void(ReportPage page, TaskDialogWindow* window)>;

    // Initialize: nothing is shown yet. Needs a QApplication before Prepare.
    ReportUI();
    // Waits (at most a minute) for a restarted game to take its hand-over, ends work still
    // running and removes a dump file left behind.
    ~ReportUI();
    ReportUI(const ReportUI&) = delete;
    ReportUI& operator=(const ReportUI&) = delete;

    // Reads the target's executable, takes over its credential block, decides whether the game
    // can be restarted, applies the language and shows the gathering page; returns when the
    // dialog has closed.
    void Prepare(PropertyMap& map, ProcessMonitor& monitor);
    // The flow where no window can be shown (no display): nobody can be asked, so the report is
    // made as the settings say and, where the player would be asked or it would be sent, kept as
    // "Send later" keeps it, so that the next reporter that sends a report sends it too. The
    // target ends as after a saved report (a forced report lets it go on); a report the settings
    // save is saved; one they do not want is not made. Needs no application object.
    UnattendedReport ReportWithoutDisplay(PropertyMap& map, ProcessMonitor& monitor);

    // Where kept proxy credentials go (the user's keyring by default; not owned).
    void SetCredentialStore(ProxyCredentialStore* store) { m_store = store; }
    // The proxy prompt (ProxyCredentialDialog::Prompt by default).
    void SetCredentialPrompt(CredentialPrompt prompt) { m_prompt = std::move(prompt); }
    // The diagnostics program of the report builder (veskdiag beside the reporter by default).
    void SetDiagnosticsProgram(const std::string& path) { m_diagnosticsProgram = path; }
    // Told of every page once its window exists.
    void SetPageObserver(PageObserver observer) { m_observer = std::move(observer); }

    ReportMode GetMode() const { return m_mode; }
    bool CanRestartGame() const { return m_canRestart; }
    const std::u16string& GetTargetPath() const { return m_targetPath; }
    const std::u16string& GetDumpPath() const { return m_dumpPath; }
    const std::u16string& GetReportsFolder() const { return m_reportsFolder; }
    const GameHandOver& GetHandOver() const { return m_handOver; }
    uint64_t GetWindowHandle() const { return m_socket.Window(); }

    // The configuration of a page as the flow shows it (the error pages with their error).
    TaskDialogConfig BuildPage(ReportPage page, uint32_t code = 0, uint32_t systemError = 0);

private:
    static HRESULT GatheringCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                     void* data);
    static HRESULT ChoiceCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                  void* data);
    static HRESULT ProgressCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                    void* data);
    static HRESULT PreparationErrorCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                            void* data);
    static HRESULT SendErrorCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                     void* data);
    static HRESULT FinalCallback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                 void* data);

    // What every page does: the window at TDN_CREATED, links, the window going away.
    void OnCommonEvent(ReportPage page, TaskDialogWindow* window, uint32_t code, intptr_t lParam);
    HRESULT OnGatheringEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);
    HRESULT OnChoiceEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);
    HRESULT OnProgressEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);
    HRESULT OnPreparationErrorEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);
    HRESULT OnSendErrorEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);
    HRESULT OnFinalEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam);

    void ShowScreen(const TaskDialogConfig& config);
    void ShowGatheringScreen();
    void ShowChoiceDialog();
    void ShowProgressScreen();
    void ShowPreparationError(uint32_t code, uint32_t systemError);
    void ShowSendError(uint32_t code, uint32_t systemError);
    void ShowFinalScreen();

    // What follows the dump, once the flow has settled the target's fate and the mode as far as
    // the settings decide them.
    enum class AfterDump {
        kDumpFailed,  // the target was ended; `code` and `systemError` hold the dump's error
        kProgress,    // the mode is set: the report is made (and sent or saved)
        kChoice,      // the player is asked (the target still stopped when the debug command is offered)
        kNoReport,    // the settings want no report: DropReport
    };

    void StartGathering();
    AfterDump SettleAfterDump(uint32_t& code, uint32_t& systemError);
    // No report: the target goes on after a forced report, else it ends; the dump goes.
    void DropReport();
    void OnDumpDone();
    void BeginWork();
    void BuildReport();
    void AddReportProperties();
    // Packs the archive; true with the report path set. On failure everything made is removed
    // (a copy of the dump stays where reports may be saved) and `systemError` holds the builder's.
    bool FinishReport(uint32_t& systemError);
    void OnReportBuilt();
    void SendPendingReports();
    void StartUpload();
    bool PollProgress();
    void OnUploadFinished();
    bool PromptProxyCredentials(std::u16string& userName, std::u16string& password);
    // Copies the report into the kept-reports folder; true with the copy's path in `kept`.
    bool KeepReportForLater(std::u16string& kept);
    void CancelWork(bool deleteDump, bool deleteArchive);
    void CloseUploaderAndBuilder();
    void CloseSiblingReporters();
    void ShowErrorProgress(TaskDialogWindow* window);
    void PressOwnButton(int id);

    void OpenWindowSocket();
    void ServeWindowMessage();
    int64_t OnWindowMessage(const os::WindowMessage& message);

    bool Forced() const;
    void DeleteDump();
    void DeleteArchive();

    std::u16string m_targetPath = u"unknown";
    QIcon m_mainIcon;
    PropertyMap* m_map = nullptr;
    ProcessMonitor* m_monitor = nullptr;
    os::Handle m_dumpDone = os::kNullHandle;
    bool m_dumpStartFailed = false;
    bool m_gatheringOver = false;
    // Holds the dump while the report is made; removed with this object.
    os::PrivateTempFolder m_temporary;
    std::u16string m_dumpPath;
    std::u16string m_reportsFolder;
    std::u16string m_reportPath;
    bool m_sendingKeptReport = false;
    std::vector<std::u16string> m_keptReports;
    uint32_t m_bytesDone = 0;
    uint32_t m_bytesTotal = 0;
    std::unique_ptr<CrashReportBuilder> m_builder;
    std::unique_ptr<CrashUploader> m_uploader;
    os::Handle m_builderDone = os::kNullHandle;
    GameHandOver m_handOver;
    bool m_canRestart = false;
    bool m_prompting = false;
    bool m_promptAccepted = false;
    bool m_saveCredentials = false;
    bool m_credentialsHeld = false;
    ProxyCredentials m_credentials;  // the packed credentials
    bool m_reuseCredentials = false;
    ReportMode m_mode = ReportMode::kUndecided;
    bool m_percentageShown = false;
    TaskDialogWindow* m_window = nullptr;
    std::u16string m_title;

    os::WindowSocket m_socket;
    QSocketNotifier* m_notifier = nullptr;

    KeyringProxyCredentialStore m_keyring;
    ProxyCredentialStore* m_store = &m_keyring;
    CredentialPrompt m_prompt;
    std::string m_diagnosticsProgram;
    PageObserver m_observer;
};

}  // namespace ZEL
