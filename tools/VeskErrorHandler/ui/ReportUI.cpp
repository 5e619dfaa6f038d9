/*
 * Drives one crash report from dump to upload through a task dialog whose pages replace one
 * another in the same window. The gathering page starts the monitor's dump thread and polls it on
 * the dialog's timer. SettleAfterDump then chooses an error page, the choice page or the progress
 * page, and settles the target's fate. On the progress page CrashReportBuilder makes the archive
 * and CrashUploader sends it, followed one by one by reports kept earlier in "ErrorReports".
 * Prepare or ReportWithoutDisplay must run first to set m_map and m_monitor, and m_mode decides
 * between saving and sending. A small window socket lets a finished reporter close a sibling
 * dialog that has the same title.
 */
#include "VeskErrorHandler/ui/ReportUI.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QPixmap>
#include <QSocketNotifier>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/dialog/LinkOpener.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"
#include "VeskErrorHandler/dialog/TaskDialogResources.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"
#include "VeskErrorHandler/report/CrashReportBuilder.h"
#include "VeskErrorHandler/report/CrashUploader.h"
#include "VeskErrorHandler/report/ReportName.h"
#include "VeskErrorHandler/stackwalk/StackTraceText.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"
#include "VeskErrorHandler/ui/OverlayProgram.h"
#include "VeskErrorHandler/ui/ProxyCredentialDialog.h"
#include "VeskErrorHandler/ui/ReportSettings.h"
#include "VeskErrorHandler/ui/ReportWindowMessages.h"
#include "config/log/LoggerNames.h"
#include "os/File.h"
#include "os/FileRename.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// Flags for each page's config. The choice and final pages use the same value, and both error
// pages share kFlagsError.
constexpr uint32_t kFlagsGathering = 0x8E0B;
constexpr uint32_t kFlagsChoice = 0x801B;
constexpr uint32_t kFlagsProgress = 0x8E1B;
constexpr uint32_t kFlagsError = 0x821B;
constexpr uint32_t kFlagsFinal = 0x801B;
// How long a sibling reporter's window may take to answer.
constexpr double kSiblingTimeoutSeconds = 2.0;

// Goes through UTF-8, so the path keeps every character of the UTF-16 text.
std::filesystem::path ToPath(const std::u16string& text)
{
    return std::filesystem::path(ToUtf8(text));
}

// Both separators count: "C:\\r\\a.zip" and "/r/a.zip" both give "a.zip". A path without any
// separator comes back whole.
std::u16string FileNameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Compares the last four characters with ASCII case folded: "R.ZIP" matches, while "zip" is too
// short and does not.
bool EndsWithZip(const std::string& name)
{
    if (name.size() < 4) {
        return false;
    }
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return suffix == ".zip";
}

// Where "Send later" keeps reports until the next report is sent.
std::filesystem::path KeptReportsFolder(const PropertyMap& map)
{
    // Appends "ErrorReports" to SettingsPath. An empty SettingsPath yields the relative path
    // "ErrorReports".
    return ToPath(map.Get(u"SettingsPath")) / "ErrorReports";
}

void DeleteQuietly(const std::u16string& path)
{
    // An empty path is skipped, and a failed delete is ignored.
    if (!path.empty()) {
        os::DeleteFile(ToUtf8(path).c_str());
    }
}

}  // namespace

// Used only in log lines. A value outside the enum gives "unknown".
const char* ReportPageName(ReportPage page)
{
    switch (page) {
    case ReportPage::kGathering: return "gathering";
    case ReportPage::kChoice: return "choice";
    case ReportPage::kProgress: return "progress";
    case ReportPage::kPreparationError: return "preparation error";
    case ReportPage::kSendError: return "send error";
    case ReportPage::kFinal: return "final";
    }
    return "unknown";
}

// m_prompt is what PromptProxyCredentials calls to ask the player for proxy credentials.
ReportUI::ReportUI()
{
    // No taskbar progress and no application identity on this desktop; the task dialog is the
    // toolkit's own (TaskDialogIndirect), always there.
    m_prompt = &ProxyCredentialDialog::Prompt;
}

ReportUI::~ReportUI()
{
    // Closes the uploader and builder and deletes the dump, but keeps the archive, so a saved or
    // kept report outlives the dialog. The notifier watching the socket's descriptor is deleted
    // before the socket closes.
    CancelWork(true, false);
    m_handOver.Finish(GameHandOver::kGameTakeOverSeconds);
    delete m_notifier;
    m_notifier = nullptr;
    m_socket.Close();
}

// Steps of Prepare.

void ReportUI::Prepare(PropertyMap& map, ProcessMonitor& monitor)
{
    // Every later step dereferences these two pointers, so they must be set before the first page
    // is built.
    m_map = &map;
    m_monitor = &monitor;
    std::string path;
    // If the executable path cannot be read, m_targetPath stays empty and no credential handle is
    // taken for a restart.
    if (os::GetProcessExecutablePath(monitor.GetProcessId(), path)) {
        m_targetPath = ToWide(path);
        m_handOver.TakeCredentialHandle(monitor.GetProcessId(), map);
    }
    // Executables carry no icon here: the reporter's own error picture.
    const QImage icon = ReporterResources::Get().LoadIcon(kIconError, 32);
    // A null image leaves m_mainIcon as it was.
    if (!icon.isNull()) {
        m_mainIcon = QIcon(QPixmap::fromImage(icon));
    }
    m_canRestart = GameHandOver::CanRestartGame(map);
    // The language is applied before any text is loaded, so the title and every page use it.
    // m_title is also what sibling reporters compare by hash.
    ReportLanguage::Apply(map.Get(u"Language"));
    m_title = LoadFormattedText(kTextWindowTitle, map.Get(u"ApplicationDisplayName"));
    ShowGatheringScreen();
}

// Pages.

TaskDialogConfig ReportUI::BuildPage(ReportPage page, uint32_t code, uint32_t systemError)
{
    // code and systemError matter only to the two error pages; every other page ignores them.
    TaskDialogConfig config;
    config.instance = &ReporterResources::Get();
    config.mainIcon = TaskDialogIcon::FromHandle(m_mainIcon);
    config.windowTitle = LoadFormattedText(kTextWindowTitle, m_map->Get(u"ApplicationDisplayName"));
    config.callbackData = this;
    // Read when the page is built, so m_mode must be settled before the page is shown.
    const bool saving = m_mode == ReportMode::kSave;
    const std::u16string displayName = m_map->Get(u"ApplicationDisplayName");
    switch (page) {
    case ReportPage::kGathering:
        config.flags = kFlagsGathering;
        config.commonButtons = TDCBF_CANCEL_BUTTON;
        config.mainInstruction = TaskDialogText::FromId(kTextGatheringInstruction);
        config.content = TaskDialogText::FromId(kTextGatheringContent);
        config.callback = &ReportUI::GatheringCallback;
        break;
    case ReportPage::kChoice: {
        config.flags = kFlagsChoice;
        config.commonButtons = TDCBF_CANCEL_BUTTON;
        std::u16string vendor;
        std::u16string address;
        // An overlay program found from the faulting module changes the choice page's wording; the
        // buttons stay the same.
        if (FindOverlayProgram(m_map->Get(u"FaultingModule"), vendor, address)) {
            config.mainInstruction = LoadFormattedText(kTextOverlayInstruction, vendor, displayName);
            config.content = LoadFormattedText(kTextOverlayContent, displayName, vendor, address);
        } else {
            config.mainInstruction = LoadFormattedText(kTextChoiceInstruction, displayName);
            config.content = TaskDialogText::FromId(kTextChoiceContent);
        }
        config.buttons.push_back(
            {kButtonSend, TaskDialogText::FromId(m_canRestart ? kTextSendAndRestart : kTextSendReport)});
        // The second button reads "send and close" when a restart is possible, "save" when
        // SaveCrashDumpLocally is on, and "skip" otherwise. OnChoiceEvent maps the click in the
        // same order.
        uint16_t second = kTextSkipReport;
        if (m_canRestart) {
            second = kTextSendAndClose;
        } else if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kSaveLocally)) {
            second = kTextSaveReport;
        }
        config.buttons.push_back({kButtonSkipOrSave, TaskDialogText::FromId(second)});
        const bool debug = GetCrashDumpFlag(*m_map, CrashDumpFlag::kAllowDebug);
        if (debug) {
            config.buttons.push_back({kButtonDebug, TaskDialogText::FromId(kTextDebug)});
        }
        // With debugging allowed, Debug is the default button; otherwise Send is.
        config.defaultButton = debug ? kButtonDebug : kButtonSend;
        config.callback = &ReportUI::ChoiceCallback;
        break;
    }
    case ReportPage::kProgress:
        config.flags = kFlagsProgress;
        config.commonButtons = TDCBF_CANCEL_BUTTON;
        config.mainInstruction = TaskDialogText::FromId(saving ? kTextSavingInstruction : kTextSendingInstruction);
        // Content follows m_mode: send-and-restart has its own text, saving another, and plain
        // sending a third.
        config.content = TaskDialogText::FromId(m_mode == ReportMode::kSendAndRestart ? kTextSendingRestartContent
                                                : saving                              ? kTextSavingContent
                                                                                      : kTextSendingContent);
        config.callback = &ReportUI::ProgressCallback;
        break;
    case ReportPage::kPreparationError:
        config.flags = kFlagsError;
        // The preparation error page offers only OK. The send error page below offers Cancel, Try
        // again and Send later.
        config.commonButtons = TDCBF_OK_BUTTON;
        config.mainInstruction =
            TaskDialogText::FromId(saving ? kTextSavePreparationErrorInstruction : kTextPreparationErrorInstruction);
        config.content = LoadFormattedText(saving ? kTextSavePreparationErrorContent : kTextPreparationErrorContent,
                                           FormatErrorNumber(code, systemError));
        config.callback = &ReportUI::PreparationErrorCallback;
        break;
    case ReportPage::kSendError:
        config.flags = kFlagsError;
        config.commonButtons = TDCBF_CANCEL_BUTTON;
        config.mainInstruction = TaskDialogText::FromId(kTextSendErrorInstruction);
        config.content = LoadFormattedText(kTextSendErrorContent, FormatErrorNumber(code, systemError));
        config.buttons.push_back({kButtonTryAgain, TaskDialogText::FromId(kTextTryAgain)});
        config.buttons.push_back({kButtonSendLater, TaskDialogText::FromId(kTextSendLater)});
        config.defaultButton = kButtonTryAgain;
        config.callback = &ReportUI::SendErrorCallback;
        break;
    case ReportPage::kFinal:
        config.flags = kFlagsFinal;
        config.commonButtons = TDCBF_OK_BUTTON;
        config.mainInstruction = TaskDialogText::FromId(saving ? kTextSavedInstruction : kTextSentInstruction);
        // m_reportsFolder is the folder that FinishReport took from the builder for a saved
        // report.
        if (saving) {
            config.content = LoadFormattedText(kTextSavedContent, m_reportsFolder);
        } else {
            config.content = TaskDialogText::FromId(kTextSentContent);
        }
        config.callback = &ReportUI::FinalCallback;
        break;
    }
    return config;
}

void ReportUI::ShowScreen(const TaskDialogConfig& config)
{
    // The first call opens the dialog; once a window exists, every later page navigates it
    // instead.
    if (m_window != nullptr) {
        m_window->NavigatePage(config);
        return;
    }
    int button = 0;
    const HRESULT result = TaskDialogIndirect(config, &button, nullptr, nullptr);
    // A dialog that fails to open is only logged, and no report is made.
    if (Failed(result)) {
        LogFormat(LogLevelError, "the report dialog could not be shown: {0:X8}", static_cast<uint32_t>(result));
    }
}

void ReportUI::ShowGatheringScreen()
{
    ShowScreen(BuildPage(ReportPage::kGathering));
}

void ReportUI::ShowChoiceDialog()
{
    ShowScreen(BuildPage(ReportPage::kChoice));
}

void ReportUI::ShowProgressScreen()
{
    // Reset so the first nonzero percentage switches the bar from marquee to a normal bar.
    m_percentageShown = false;
    ShowScreen(BuildPage(ReportPage::kProgress));
}

void ReportUI::ShowPreparationError(uint32_t code, uint32_t systemError)
{
    // Each error is counted through ReportInternalError. The counts go into the next report's
    // properties (AddReportProperties) and are cleared once a report is built.
    ReportInternalError(static_cast<int>(code), systemError);
    LogFormat(LogLevelError, "report not prepared: error {0}", ToUtf8(FormatErrorNumber(code, systemError)).c_str());
    ShowScreen(BuildPage(ReportPage::kPreparationError, code, systemError));
}

void ReportUI::ShowSendError(uint32_t code, uint32_t systemError)
{
    ReportInternalError(static_cast<int>(code), systemError);
    LogFormat(LogLevelError, "report not sent: error {0}", ToUtf8(FormatErrorNumber(code, systemError)).c_str());
    ShowScreen(BuildPage(ReportPage::kSendError, code, systemError));
}

void ReportUI::ShowFinalScreen()
{
    ShowScreen(BuildPage(ReportPage::kFinal));
}

// Callbacks.

#define ZEL_REPORT_CALLBACK(name, page, handler)                                                                   \
    HRESULT ReportUI::name(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam, void* data) \
    {                                                                                                              \
        auto* self = static_cast<ReportUI*>(data);                                                                 \
        self->OnCommonEvent(page, window, code, lParam);                                                           \
        return self->handler(window, code, wParam);                                                                \
    }

// Every callback first runs OnCommonEvent and then its page's handler. The ReportUI comes back as
// data because each config sets callbackData to this.
ZEL_REPORT_CALLBACK(GatheringCallback, ReportPage::kGathering, OnGatheringEvent)
ZEL_REPORT_CALLBACK(ChoiceCallback, ReportPage::kChoice, OnChoiceEvent)
ZEL_REPORT_CALLBACK(ProgressCallback, ReportPage::kProgress, OnProgressEvent)
ZEL_REPORT_CALLBACK(PreparationErrorCallback, ReportPage::kPreparationError, OnPreparationErrorEvent)
ZEL_REPORT_CALLBACK(SendErrorCallback, ReportPage::kSendError, OnSendErrorEvent)
ZEL_REPORT_CALLBACK(FinalCallback, ReportPage::kFinal, OnFinalEvent)
#undef ZEL_REPORT_CALLBACK

void ReportUI::OnCommonEvent(ReportPage page, TaskDialogWindow* window, uint32_t code, intptr_t lParam)
{
    // TDN_CREATED fires once for the dialog: the window is recorded and the socket opened. Later
    // pages arrive as TDN_NAVIGATED.
    if (code == TDN_CREATED) {
        m_window = window;
        OpenWindowSocket();
        LogFormat(LogLevelInfo, "report page {0}", ReportPageName(page));
        if (m_observer) {
            m_observer(page, window);
        }
    } else if (code == TDN_DESTROYED && m_window == window) {
        m_window = nullptr;
    } else if (code == TDN_HYPERLINK_CLICKED && lParam != 0) {
        // lParam carries the link as UTF-16 text; zero is ignored.
        LinkOpener::Open(reinterpret_cast<const char16_t*>(lParam));
    }
}

HRESULT ReportUI::OnGatheringEvent(TaskDialogWindow*, uint32_t code, uintptr_t)
{
    if (code == TDN_CREATED) {
        StartGathering();
    } else if (code == TDN_BUTTON_CLICKED) {
        // Any button, a close of the dialog included: no report.
        DropReport();
    } else if (code == TDN_TIMER && !m_gatheringOver) {
        // Polls with a zero timeout on each timer tick. A dump thread that never started counts as
        // done at once.
        const bool done = m_dumpStartFailed || os::WaitForAny(&m_dumpDone, 1, 0) != os::kWaitTimeout;
        if (done) {
            // Set before OnDumpDone so that later ticks never settle the dump a second time.
            m_gatheringOver = true;
            OnDumpDone();
        }
    }
    return S_OK;
}

void ReportUI::StartGathering()
{
    if (m_window != nullptr) {
        m_window->SetMarqueeProgressBar(true, 0);
    }
    std::string path;
    // If no temporary file can be made, m_dumpPath stays empty and the dump thread is started with
    // that empty path.
    if (os::CreateTempFile(ReportTemporaryFolder(m_temporary).c_str(), "zel", path)) {
        m_dumpPath = ToWide(path);
    }
    // The handle is signalled when the dump thread ends; kNullHandle means no thread was started.
    m_dumpDone = m_monitor->StartDumpThread(m_dumpPath, *m_map);
    // No dump thread: no dump, counted as the dump's failure below.
    m_dumpStartFailed = m_dumpDone == os::kNullHandle;
}

void ReportUI::DropReport()
{
    m_gatheringOver = true;
    // A forced report leaves the target running: its held event is continued and the monitor
    // detaches. Otherwise the target is ended.
    if (Forced()) {
        m_monitor->ContinueStoredEvent();
        m_monitor->Detach();
        DeleteDump();
    } else {
        DeleteDump();
        m_monitor->TerminateTarget();
    }
}

ReportUI::AfterDump ReportUI::SettleAfterDump(uint32_t& code, uint32_t& systemError)
{
    // Decision table. Forced reports continue the target and go straight to progress. AllowDebug
    // goes to choice with the target still alive. Sending ends the target, then follows
    // SendAutomatically, or SaveLocally with SaveAutomatically, or else choice. Saving only ends
    // the target and goes to progress. With neither, there is no report.
    const bool reportToServer = GetCrashDumpFlag(*m_map, CrashDumpFlag::kReportToServer);
    const bool saveLocally = GetCrashDumpFlag(*m_map, CrashDumpFlag::kSaveLocally);
    code = m_monitor->GetDumpError();
    systemError = m_monitor->GetDumpSystemError();
    // A dump thread that never started overrides whatever the monitor reports with kErrorWriteDump
    // and EAGAIN.
    if (m_dumpStartFailed) {
        code = kErrorWriteDump;
        systemError = EAGAIN;
    }
    if (code != 0) {
        // The mode is set even on failure so the error page says "saving" or "sending" to match
        // the settings.
        m_mode = reportToServer ? ReportMode::kSend : ReportMode::kSave;
        DeleteDump();
        m_monitor->TerminateTarget();
        return AfterDump::kDumpFailed;
    }
    const StackTraceTexts& texts = m_monitor->GetStackTraceTexts();
    LogFormat(LogLevelInfo, "dump {0}, stack trace hash {1}", ToUtf8(m_dumpPath).c_str(),
              ToUtf8(FormatStackTraceHash(m_monitor->GetStackTraceHash())).c_str());
    LogFormat(LogLevelDebug, "stack trace own: {0}", ToUtf8(texts.own).c_str());
    LogFormat(LogLevelDebug, "stack trace full: {0}", ToUtf8(texts.full).c_str());
    if (Forced()) {
        m_monitor->ContinueStoredEvent();
        m_monitor->Detach();
        m_mode = reportToServer ? ReportMode::kSend : ReportMode::kSave;
        return AfterDump::kProgress;
    }
    if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kAllowDebug)) {
        // The target is not ended here, so the choice page can still hand it to the debugger;
        // OnChoiceEvent ends it or detaches.
        return AfterDump::kChoice;
    }
    // Example: ReportToServer on, SendAutomatically off, SaveLocally and SaveAutomatically on
    // gives kSave and the progress page. With both automatic flags off it gives the choice page.
    if (reportToServer) {
        m_monitor->TerminateTarget();
        if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kSendAutomatically)) {
            m_mode = ReportMode::kSend;
            return AfterDump::kProgress;
        }
        if (saveLocally && GetCrashDumpFlag(*m_map, CrashDumpFlag::kSaveAutomatically)) {
            m_mode = ReportMode::kSave;
            return AfterDump::kProgress;
        }
        return AfterDump::kChoice;
    }
    if (saveLocally) {
        m_mode = ReportMode::kSave;
        m_monitor->TerminateTarget();
        return AfterDump::kProgress;
    }
    // The target is left alone here; DropReport ends it or continues it.
    return AfterDump::kNoReport;
}

void ReportUI::OnDumpDone()
{
    uint32_t code = 0;
    uint32_t systemError = 0;
    switch (SettleAfterDump(code, systemError)) {
    case AfterDump::kDumpFailed: ShowPreparationError(code, systemError); break;
    case AfterDump::kProgress: ShowProgressScreen(); break;
    case AfterDump::kChoice: ShowChoiceDialog(); break;
    // Presses Cancel on the gathering page, whose click handler runs DropReport.
    case AfterDump::kNoReport: PressOwnButton(IDCANCEL); break;
    }
}

// Runs the same steps as the dialog with no window: every wait is unbounded, and each page's
// choice is made in code.
ReportUI::UnattendedReport ReportUI::ReportWithoutDisplay(PropertyMap& map, ProcessMonitor& monitor)
{
    m_map = &map;
    m_monitor = &monitor;
    std::string path;
    if (os::GetProcessExecutablePath(monitor.GetProcessId(), path)) {
        m_targetPath = ToWide(path);
    }
    UnattendedReport result;
    StartGathering();
    // A failed start leaves no handle to wait on, and SettleAfterDump turns that into kDumpFailed.
    if (!m_dumpStartFailed) {
        (void)os::WaitForAny(&m_dumpDone, 1, std::numeric_limits<float>::infinity());
    }
    m_gatheringOver = true;
    switch (SettleAfterDump(result.code, result.systemError)) {
    case AfterDump::kDumpFailed:
        ReportInternalError(static_cast<int>(result.code), result.systemError);
        result.outcome = UnattendedReport::Outcome::kFailed;
        return result;
    case AfterDump::kNoReport: DropReport(); return result;
    case AfterDump::kChoice:
        // Nobody to ask: the game ends as after a saved report, and the report waits for the
        // player's next one.
        if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kAllowDebug)) {
            m_monitor->TerminateTarget();
        }
        // kSend places the archive in the temporary folder, from where it is copied to
        // "ErrorReports" below.
        m_mode = ReportMode::kSend;
        break;
    case AfterDump::kProgress: break;
    }
    BuildReport();
    if (m_builderDone != os::kNullHandle) {
        // A wait that returns anything but 0 is counted as kErrorWaitBuilder with the current
        // errno; the report still goes on to FinishReport.
        if (os::WaitForAny(&m_builderDone, 1, std::numeric_limits<float>::infinity()) != 0) {
            ReportInternalError(kErrorWaitBuilder, static_cast<uint32_t>(errno));
        }
        m_builderDone = os::kNullHandle;
    }
    uint32_t systemError = 0;
    if (!FinishReport(systemError)) {
        ReportInternalError(kErrorBuildReport, systemError);
        result.outcome = UnattendedReport::Outcome::kFailed;
        result.code = kErrorBuildReport;
        result.systemError = systemError;
        return result;
    }
    // A saved report's path is its archive in the reports folder.
    if (m_mode == ReportMode::kSave) {
        result.outcome = UnattendedReport::Outcome::kSaved;
        result.path = m_reportPath;
    } else if (KeepReportForLater(result.path)) {
        result.outcome = UnattendedReport::Outcome::kKept;
        DeleteArchive();
    } else {
        // The archive lives in this reporter's temporary folder, which goes with it.
        result.outcome = UnattendedReport::Outcome::kNotKept;
        result.path = ToWide(KeptReportsFolder(*m_map).string());
        // KeepReportForLater set errno from the copy's error code, and SayWhatBecameOfTheReport
        // turns it into text.
        result.systemError = static_cast<uint32_t>(errno);
        DeleteArchive();
    }
    CloseUploaderAndBuilder();
    return result;
}

HRESULT ReportUI::OnChoiceEvent(TaskDialogWindow*, uint32_t code, uintptr_t wParam)
{
    // Only button clicks matter on this page.
    if (code != TDN_BUTTON_CLICKED) {
        return S_OK;
    }
    const int id = static_cast<int>(wParam);
    ReportMode mode = ReportMode::kUndecided;
    // Send becomes send-and-restart when a restart is possible. The second button is kSend with
    // restart ("send and close"), kSave with SaveLocally, and otherwise stays undecided, which
    // means skip.
    if (id == kButtonSend) {
        mode = m_canRestart ? ReportMode::kSendAndRestart : ReportMode::kSend;
    } else if (id == kButtonSkipOrSave) {
        if (m_canRestart) {
            mode = ReportMode::kSend;
        } else if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kSaveLocally)) {
            mode = ReportMode::kSave;
        }
    } else if (id == kButtonDebug) {
        // Debug deletes the dump and detaches without ending the target. S_OK lets the click close
        // the dialog.
        m_mode = ReportMode::kDebug;
        DeleteDump();
        m_monitor->SetTargetHardErrorMode(1);
        // The held-back signal is not dropped: the system's own handling of the fault follows.
        m_monitor->Detach();
        return S_OK;
    }
    if (mode != ReportMode::kUndecided) {
        m_mode = mode;
        m_monitor->TerminateTarget();
        ShowProgressScreen();
        // S_FALSE keeps the dialog open, so the progress page replaces the choice page.
        return S_FALSE;
    }
    // Cancel, a close of the dialog, or skipping.
    m_monitor->TerminateTarget();
    DeleteDump();
    return S_OK;
}

HRESULT ReportUI::OnProgressEvent(TaskDialogWindow*, uint32_t code, uintptr_t)
{
    // Work starts only once the progress page is shown, so BeginWork's bar calls reach this page.
    if (code == TDN_NAVIGATED) {
        BeginWork();
    } else if (code == TDN_TIMER) {
        if (PollProgress()) {
            PressOwnButton(IDCANCEL);
        }
    } else if (code == TDN_BUTTON_CLICKED) {
        // Cancel always deletes the dump. The archive is kept only when saving, since a saved
        // archive belongs in the reports folder.
        CancelWork(true, m_mode != ReportMode::kSave);
    }
    return S_OK;
}

void ReportUI::BeginWork()
{
    if (m_window != nullptr) {
        m_window->SetMarqueeProgressBar(true, 0);
    }
    // IsHandedOver keeps "Try again" from handing the game over a second time.
    if (m_mode == ReportMode::kSendAndRestart && !m_handOver.IsHandedOver()) {
        m_handOver.HandOverToGame(m_targetPath, *m_map);
    }
    // An archive path means the report was already built (the "Try again" path), so only the
    // upload runs again.
    if (!m_reportPath.empty()) {
        StartUpload();
    } else {
        BuildReport();
    }
}

void ReportUI::AddReportProperties()
{
    m_map->Set(u"StackTraceHash", FormatStackTraceHash(m_monitor->GetStackTraceHash()));
    std::vector<InternalErrorCount> counts;
    ReadInternalErrorCounts(counts);
    for (const InternalErrorCount& count : counts) {
        // For example, code 7 with system error 2 counted 3 times gives the property "Error_7_2" =
        // "3".
        m_map->Set(FormatTextString(u"Error_{0}_{1}", count.code, count.systemError),
                   FormatTextString(u"{0}", count.count));
    }
}

void ReportUI::BuildReport()
{
    AddReportProperties();
    std::u16string folder = GetCrashDumpText(*m_map, CrashDumpText::kDirectory);
    if (folder.empty()) {
        folder = m_map->Get(u"SettingsPath");
    }
    std::error_code failure;
    // A relative folder becomes absolute and normalized, so "a/../b" becomes "<cwd>/b". On failure
    // the folder is used as given.
    const std::filesystem::path absolute = std::filesystem::absolute(ToPath(folder), failure);
    m_reportsFolder = failure ? folder : ToWide(absolute.lexically_normal().string());
    m_builder = std::make_unique<CrashReportBuilder>();
    if (!m_diagnosticsProgram.empty()) {
        m_builder->SetDiagnosticsProgram(m_diagnosticsProgram);
    }
    // Only a saved report belongs in the reports folder. One to be sent is made beside the dump,
    // in this dialog's private folder: a reporter killed while it sends leaves it there, where
    // the next reporter's start removes it, and "send later" keeps a copy of it.
    const std::u16string archiveFolder =
        m_mode == ReportMode::kSave ? m_reportsFolder : ToWide(ReportTemporaryFolder(m_temporary));
    // The returned handle is polled by PollProgress, or waited on by ReportWithoutDisplay.
    // kNullHandle means there is nothing to wait for, so the report is finished at once.
    m_builderDone = m_builder->RunDxDiag(m_dumpPath, archiveFolder, m_targetPath, *m_map, true);
    if (m_builderDone == os::kNullHandle) {
        OnReportBuilt();
    }
}

bool ReportUI::PollProgress()
{
    if (m_builder && m_builderDone != os::kNullHandle) {
        // Zero timeout: a timer tick never blocks. A result that is neither 0 nor a timeout is
        // counted, and the report is finished anyway.
        const int waited = os::WaitForAny(&m_builderDone, 1, 0);
        if (waited != os::kWaitTimeout) {
            if (waited != 0) {
                ReportInternalError(kErrorWaitBuilder, static_cast<uint32_t>(errno));
            }
            OnReportBuilt();
        }
    }
    if (!m_uploader) {
        return false;
    }
    if (m_uploader->IsRunning()) {
        if (m_uploader->NeedsProxyCredentials()) {
            // Keeps a timer tick that arrives while the prompt is open from asking a second time.
            if (!m_prompting) {
                m_prompting = true;
                std::u16string userName;
                std::u16string password;
                // Read before asking, so a cancelled prompt or a failed resume reports the proxy's
                // status as its system error.
                const uint32_t status = m_uploader->GetStatus();
                if (PromptProxyCredentials(userName, password)) {
                    m_uploader->SetProxyCredentials(userName, password);
                    if (!m_uploader->Resume()) {
                        CancelWork(false, false);
                        ShowSendError(kErrorProxyResume, status);
                    }
                } else {
                    CancelWork(false, false);
                    ShowSendError(kErrorProxyPromptCancelled, status);
                }
                m_prompting = false;
            }
            return false;
        }
        // Bytes of earlier reports plus this one's. Example: 1000 done, 500 sent, 3000 in total
        // gives 50 percent.
        const double done = static_cast<double>(m_bytesDone) + m_uploader->GetBytesSent();
        // A total of 0 gives 0 percent instead of a division by zero.
        const int percent = m_bytesTotal == 0 ? 0 : static_cast<int>(std::trunc(done / m_bytesTotal * 100.0));
        // Until the first whole percent, the marquee stays.
        if (percent > 0 && m_window != nullptr) {
            if (!m_percentageShown) {
                m_percentageShown = true;
                m_window->SetMarqueeProgressBar(false, 0);
                m_window->SetProgressBarState(PBST_NORMAL);
            }
            m_window->SetProgressBarPos(percent);
        }
        return false;
    }
    if (m_uploader->GetError() != 0) {
        uint32_t error = m_uploader->GetError();
        // An error above 12000 is shown as its distance from 12000, so 12029 shows as 29; smaller
        // errors show as they are.
        if (error > 12000) {
            error -= 12000;
        }
        CloseUploaderAndBuilder();
        ShowSendError(kErrorUpload, error);
    } else if (m_uploader->GetStatus() >= 400) {
        const uint32_t status = m_uploader->GetStatus();
        CloseUploaderAndBuilder();
        ShowSendError(kErrorUploadRefused, status);
    } else if (m_uploader->GetBytesSent() == m_uploader->GetSize()) {
        OnUploadFinished();
    } else {
        // The transfer ended without an error but short of the archive: it did not arrive. The
        // report stays for "Try again" or "Send later".
        LogFormat(LogLevelError, "upload ended after {0} of {1} bytes", m_uploader->GetBytesSent(),
                  m_uploader->GetSize());
        CloseUploaderAndBuilder();
        ShowSendError(kErrorUpload, 0);
    }
    return false;
}

bool ReportUI::FinishReport(uint32_t& systemError)
{
    // On success the error counts are cleared, because they went into this report. The dump is
    // also gone, being inside the archive. A saved report then takes the folder the builder
    // actually used.
    if (m_builder->Finish()) {
        ClearInternalErrorCounts();
        DeleteDump();
        m_reportPath = m_builder->GetArchivePath();
        if (m_mode == ReportMode::kSave) {
            m_reportsFolder = m_builder->GetReportsFolder();
        }
        m_sendingKeptReport = false;
        LogFormat(LogLevelInfo, "report {0}", ToUtf8(m_reportPath).c_str());
        return true;
    }
    systemError = m_builder->GetLastSystemError();
    // With SaveLocally on, the raw dump is copied beside saved reports under the report's base
    // name plus ".dmp". Errors in that copy are ignored.
    if (GetCrashDumpFlag(*m_map, CrashDumpFlag::kSaveLocally)) {
        std::error_code failure;
        const std::filesystem::path copy = ToPath(m_reportsFolder) / (ToUtf8(MakeReportBaseName(*m_map)) + ".dmp");
        std::filesystem::create_directories(copy.parent_path(), failure);
        std::filesystem::copy_file(ToPath(m_dumpPath), copy, std::filesystem::copy_options::overwrite_existing,
                                   failure);
    }
    // After a failure nothing of this report stays: the builder, the dump and any partial archive
    // all go.
    CloseUploaderAndBuilder();
    DeleteDump();
    DeleteArchive();
    return false;
}

void ReportUI::OnReportBuilt()
{
    // Cleared first so that PollProgress never finishes the same report twice.
    m_builderDone = os::kNullHandle;
    uint32_t systemError = 0;
    if (!FinishReport(systemError)) {
        ShowPreparationError(kErrorBuildReport, systemError);
        return;
    }
    // A saved report needs no upload, so the final page follows at once.
    if (m_mode == ReportMode::kSave) {
        CloseUploaderAndBuilder();
        ShowFinalScreen();
        return;
    }
    // The total starts at the new archive's size; SendPendingReports adds each kept report's size.
    m_bytesTotal = m_builder->GetArchiveSize();
    SendPendingReports();
    // The new report goes first, and OnUploadFinished then takes the kept ones.
    StartUpload();
}

void ReportUI::SendPendingReports()
{
    const std::filesystem::path folder = KeptReportsFolder(*m_map);
    std::error_code failure;
    // Iteration stops at the first error, so a missing "ErrorReports" folder adds nothing.
    for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        if (!EndsWithZip(it->path().filename().string()) || !it->is_regular_file(failure)) {
            continue;
        }
        const uintmax_t size = it->file_size(failure);
        m_keptReports.push_back(ToWide(it->path().string()));
        // A size that cannot be read adds 0 to the total, but the file is still sent.
        m_bytesTotal += static_cast<uint32_t>(failure ? 0 : size);
    }
}

void ReportUI::StartUpload()
{
    // A new uploader for each archive, so no state carries over from the last one.
    m_uploader = std::make_unique<CrashUploader>();
    m_uploader->SetTrustedCaFile(ToUtf8(GetCrashDumpText(*m_map, CrashDumpText::kTrustedCaFile)));
    LogFormat(LogLevelInfo, "uploading {0}", ToUtf8(m_reportPath).c_str());
    if (!m_uploader->Upload(m_reportPath, GetCrashDumpText(*m_map, CrashDumpText::kServer),
                            GetCrashDumpText(*m_map, CrashDumpText::kPath), true, nullptr, nullptr)) {
        const uint32_t error = m_uploader->GetError();
        // A kept report's file stays in "ErrorReports" when its upload cannot start, and a saved
        // archive stays too. A new archive to send is deleted.
        CancelWork(false, m_mode != ReportMode::kSave && !m_sendingKeptReport);
        ShowPreparationError(kErrorStartUpload, error);
    }
}

void ReportUI::OnUploadFinished()
{
    // Kept across reports so the percentage runs over all of them.
    m_bytesDone += m_uploader->GetBytesSent();
    LogFormat(LogLevelInfo, "uploaded {0}", ToUtf8(m_reportPath).c_str());
    // A saved report's own archive stays in the reports folder; every sent archive is deleted.
    if (m_sendingKeptReport || m_mode != ReportMode::kSave) {
        DeleteArchive();
    }
    // Credentials are stored only after an upload succeeded with them, and only once.
    if (m_saveCredentials && m_credentialsHeld) {
        if (!m_store->Write(m_uploader->GetProxyName(), m_credentials)) {
            LogFormat(LogLevelWarning, "the proxy credentials could not be kept");
        }
        m_saveCredentials = false;
    }
    // With nothing left to send, the held credentials are forgotten and the final page follows.
    if (m_keptReports.empty()) {
        m_credentials = ProxyCredentials();
        m_credentialsHeld = false;
        CloseUploaderAndBuilder();
        ShowFinalScreen();
        return;
    }
    // The next report may use the held credentials once without asking.
    m_reuseCredentials = m_credentialsHeld;
    // Kept reports are taken from the back of the list, in reverse order of listing.
    m_reportPath = m_keptReports.back();
    m_keptReports.pop_back();
    m_sendingKeptReport = true;
    m_uploader.reset();
    StartUpload();
}

bool ReportUI::PromptProxyCredentials(std::u16string& userName, std::u16string& password)
{
    const std::u16string proxy = m_uploader->GetProxyName();
    ProxyCredentials credentials;
    // The keyring is read only while nothing is held, so stored credentials are tried once per
    // dialog.
    if (!m_credentialsHeld && m_store->Read(proxy, credentials)) {
        // Kept credentials are tried once; when the proxy refuses them the player is asked,
        // told that the last ones were refused.
        m_credentials = credentials;
        m_credentialsHeld = true;
        // Passed to the next prompt as the last-accepted state.
        m_promptAccepted = true;
    } else if (m_credentialsHeld && m_reuseCredentials) {
        // Given for the report before this one: tried once for this one too.
        m_reuseCredentials = false;
    } else {
        const std::u16string caption = LoadFormattedText(kTextProxyCaption);
        const std::u16string message =
            LoadFormattedText(kTextProxyMessage, proxy, GetCrashDumpText(*m_map, CrashDumpText::kServer));
        bool save = false;
        // The player's answer sets m_promptAccepted for the next prompt. Refusing ends the upload
        // with kErrorProxyPromptCancelled.
        const bool accepted = m_prompt(m_window, caption, message, m_promptAccepted, credentials, save);
        m_promptAccepted = accepted;
        m_reuseCredentials = false;
        if (!accepted) {
            return false;
        }
        m_credentials = credentials;
        m_credentialsHeld = true;
        m_saveCredentials = save;
    }
    userName = m_credentials.userName;
    password = m_credentials.password;
    return true;
}

HRESULT ReportUI::OnPreparationErrorEvent(TaskDialogWindow* window, uint32_t code, uintptr_t)
{
    if (code == TDN_NAVIGATED) {
        // The error pages show a full bar in the error state.
        ShowErrorProgress(window);
    }
    return S_OK;
}

HRESULT ReportUI::OnSendErrorEvent(TaskDialogWindow* window, uint32_t code, uintptr_t wParam)
{
    if (code == TDN_NAVIGATED) {
        ShowErrorProgress(window);
    } else if (code == TDN_BUTTON_CLICKED) {
        const int id = static_cast<int>(wParam);
        // Navigates back to the progress page; BeginWork sees the built archive and only uploads
        // again.
        if (id == kButtonTryAgain) {
            ShowProgressScreen();
            return S_FALSE;
        }
        if (id == kButtonSendLater) {
            // A kept report already lives in "ErrorReports", so it is neither copied nor deleted;
            // a new report is copied there and its temporary archive removed.
            if (!m_sendingKeptReport) {
                std::u16string kept;
                (void)KeepReportForLater(kept);  // a copy that failed is logged; nothing more to do
                DeleteArchive();
            }
        } else {
            // Cancel deletes the archive at m_reportPath. While a kept report is being sent, that
            // is its file in "ErrorReports".
            DeleteArchive();
        }
    }
    return S_OK;
}

void ReportUI::ShowErrorProgress(TaskDialogWindow* window)
{
    window->SetProgressBarPos(100);
    window->SetProgressBarState(PBST_ERROR);
}

bool ReportUI::KeepReportForLater(std::u16string& kept)
{
    const std::filesystem::path folder = KeptReportsFolder(*m_map);
    // The copy keeps the archive's file name and replaces a file of that name.
    const std::filesystem::path copy = folder / ToUtf8(FileNameOf(m_reportPath));
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (!std::filesystem::copy_file(ToPath(m_reportPath), copy, std::filesystem::copy_options::overwrite_existing,
                                    failure)) {
        // errno carries the copy's error to ReportWithoutDisplay's kNotKept outcome.
        errno = failure.value();
        LogFormat(LogLevelError, "the report could not be kept in {0}: {1}", folder.c_str(), failure.message().c_str());
        return false;
    }
    kept = ToWide(copy.string());
    LogFormat(LogLevelInfo, "report kept in {0}", folder.c_str());
    return true;
}

HRESULT ReportUI::OnFinalEvent(TaskDialogWindow*, uint32_t code, uintptr_t)
{
    if (code == TDN_NAVIGATED) {
        // Reaching the final page closes one sibling dialog that has the same title.
        CloseSiblingReporters();
    } else if (code == TDN_HYPERLINK_CLICKED) {
        // A link click on the final page also closes it with OK.
        PressOwnButton(IDOK);
    }
    return S_OK;
}

void ReportUI::CloseSiblingReporters()
{
    // An empty title closes no sibling. Each other window is asked for its title hash, each
    // question waiting at most kSiblingTimeoutSeconds, and only the first match gets an OK click.
    if (!m_title.empty()) {
        const int64_t hash = HashWindowTitle(m_title);
        for (uint64_t window : os::ListWindows()) {
            if (window == m_socket.Window()) {
                continue;
            }
            int64_t answer = 0;
            if (os::SendWindowMessage(window, WM_GET_TITLE_HASH, 0, 0, kSiblingTimeoutSeconds, answer) == 0 &&
                answer == hash) {
                LogFormat(LogLevelInfo, "closing the report dialog of window {0}", window);
                (void)os::SendWindowMessage(window, TDM_CLICK_BUTTON, IDOK, 0, kSiblingTimeoutSeconds, answer);
                break;
            }
        }
    }
    // A forced report's final page closes itself, so nobody has to dismiss it.
    if (Forced()) {
        PressOwnButton(IDOK);
    }
}

void ReportUI::CancelWork(bool deleteDump, bool deleteArchive)
{
    // The uploader and builder are closed before any file they use is deleted.
    CloseUploaderAndBuilder();
    if (deleteDump) {
        DeleteDump();
    }
    if (deleteArchive) {
        DeleteArchive();
    }
    m_builderDone = os::kNullHandle;
}

void ReportUI::CloseUploaderAndBuilder()
{
    if (m_uploader) {
        // The request is closed before the uploader is destroyed, and DxDiag is cancelled before
        // the builder is destroyed.
        m_uploader->CloseRequest();
        m_uploader.reset();
    }
    if (m_builder) {
        m_builder->CancelDxDiag();
        m_builder.reset();
    }
    m_builderDone = os::kNullHandle;
}

void ReportUI::PressOwnButton(int id)
{
    // Without a window, as in ReportWithoutDisplay, the click is skipped.
    if (m_window != nullptr) {
        m_window->ClickButton(id);
    }
}

// The window's messages.

void ReportUI::OpenWindowSocket()
{
    // Opened once per dialog, although TDN_CREATED goes through OnCommonEvent.
    if (m_socket.IsOpen()) {
        return;
    }
    if (const int error = m_socket.Open(os::NewWindowHandle()); error != 0) {
        LogFormat(LogLevelWarning, "the report dialog takes no window messages: {0}", error);
        return;
    }
    m_notifier = new QSocketNotifier(m_socket.Descriptor(), QSocketNotifier::Read);
    // Each time the socket becomes readable, one message is served.
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { ServeWindowMessage(); });
}

void ReportUI::ServeWindowMessage()
{
    // A sender that does not send its request at once is dropped: the dialog must not hang.
    (void)m_socket.ServeOne([this](const os::WindowMessage& message) { return OnWindowMessage(message); }, 0.5);
}

int64_t ReportUI::OnWindowMessage(const os::WindowMessage& message)
{
    // The title hash is answered even when no window is shown.
    if (message.message == WM_GET_TITLE_HASH) {
        return HashWindowTitle(m_title);
    }
    // A click is carried out only with a window; 1 means done, and 0 answers anything else.
    if (message.message == TDM_CLICK_BUTTON && m_window != nullptr) {
        m_window->ClickButton(static_cast<int>(message.wParam));
        return 1;
    }
    return 0;
}

// Helpers.

bool ReportUI::Forced() const
{
    // Case-sensitive: only "True" forces; "true" does not.
    return m_map->Get(u"ForcingDiagnostics") == u"True";
}

void ReportUI::DeleteDump()
{
    DeleteQuietly(m_dumpPath);
}

void ReportUI::DeleteArchive()
{
    DeleteQuietly(m_reportPath);
}

}  // namespace ZEL
