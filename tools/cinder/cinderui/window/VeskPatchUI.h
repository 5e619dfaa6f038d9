#pragma once
// The launcher's main window: a frameless, translucent window drawn over its background picture
// (the form veskpatchui.ui). It reads the installation's depot configuration, offers the depots
// through three cascading combo boxes (patch server, environment, patch), chooses the depot to
// start with and rebuilds the depot's part of the window whenever the choice changes; it keeps
// the server clock's offset and the trust anchors of its TLS requests.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cinder/cinderui/accounts/AuthTokenRecipient.h"
#include "cinder/cinderui/accounts/GameAuthResult.h"
#include "cinder/cinderui/shell/SelfVersionChecker.h"
#include "cinder/cinderui/window/ErrorReport.h"
#include "cinder/cinderui/window/PatchControl.h"
#include "cinder/cinderui/window/ProgressInfoMetaType.h"
#include "cinder/cinderui/window/ProgressNotification.h"
#include "cinder/cinderui/window/SocialControl.h"
#include "cinder/cinderui/window/WebRequestSource.h"
#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/types/PatchResultInfo.h"
#include "os/OwnedHandle.h"

class QLineEdit;
class QFile;
class QNetworkAccessManager;
class QProcess;
class QNetworkReply;
class QUrl;
class QSslError;
class QTimer;
class TiXmlDocument;
namespace Ui {
class veskpatchuiClass;
}

namespace ZEL {
namespace os {
struct WindowMessage;
}

class CredentialStore;
class PatcherTask;
class Logger;
class PatchingDirector;
class PatchRunnerInterface;
class TaskbarProgress;
class VeskSettings;
class WindowMessageReceiver;

// Registers the window's pictures and fonts under ":/veskpatchui/Resources/" (idempotent).
void InitWindowResources();

class VeskPatchUI : public QWidget,
                    public PatchRunnerCallbacks,
                    public AuthTokenRecipient,
                    public PatchControl,
                    public SocialControl,
                    public SelfVersionRecipient,
                    public WebRequestSource {
    Q_OBJECT

public:
    explicit VeskPatchUI(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeskPatchUI() override;

    // Sends an auto-launch request (realm, then character) to the registered window of a running
    // game, else of a running launcher; true when one was found. Nothing for a realm or character 0.
    static bool ForwardAutoLaunch(int32_t realmId, uint64_t characterId);

    // Reloads the settings and applies language and fonts.
    void ApplySettings();
    // Reads the installation's configuration (resource 103, else "veskpatch.xml"): depots,
    // launcher settings and services; then asks the account server for its clock.
    bool LoadPatchConfig();
    // Parses a configuration document; true also when it does not parse (nothing is applied).
    bool ParsePatchConfig(const char* text);
    // False: the launcher must not run (GetErrorText says why, or is empty for a silent end).
    bool Start();
    QString& GetErrorText() { return m_errorText; }

    void SetRequestedDepot(const std::string& depot) { m_requestedDepot = depot; }
    void SetSimpleMode(bool simple);
    void SetNoUpdate(bool noUpdate) { m_noUpdate = noUpdate; }
    void SetAutoLaunch(bool autoLaunch) { m_autoLaunch = autoLaunch; }
    void SetAutoLaunchRealm(int32_t realm) { m_realmId = realm; }
    void SetAutoLaunchCharacter(uint64_t character) { m_characterId = character; }
    void SetHostsOverride(const std::vector<std::string>& hosts) { m_hosts = hosts; }
    void SetPatcherVersionUrl(const std::string& url) { m_patcherVersionUrl = url; }
    void SetSelfUpdateExe(const std::string& exe) { m_selfUpdateExe = exe; }
    void SetAdUrl(const std::string& url);
    void SetAdUrlCarriesSignInQuery(bool carries) { m_adUrlCarriesSignInQuery = carries; }
    void AddReportingUrl(const std::string& url) { m_reportUrls.push_back(url); }
    void AddLogReportingUrl(const std::string& url) { m_logUploadUrls.push_back(url); }

    // The depot cascade.
    void FillPatchServers();
    int SelectInitialDepot();
    int FindDepot(const std::string& name) const;
    int FindDepotForRegion(const QString& region) const;
    void SetupAuthSection(int mode, bool delayed);
    bool CanSignIn() const;
    int GetCurrentAuthMode() const;
    bool IsCurrentAuthModeDelayed() const;
    void SaveLoginSettings();
    // Hands the sign-in (or empty strings), the download speed and the host lists to a director
    // before a run.
    void ConfigureDirector(PatchingDirector& director, bool withSignIn);

    // Small operations of the window.
    QDateTime ServerNow() const;
    void ShowError(const QString& title, const QString& text);
    void ShowHomeScreen();
    void SetScreen(int index);
    bool IsClassicDepot() const;
    bool IsStreamingDepot() const { return !IsClassicDepot(); }
    bool IsDirectSignIn() const;
    bool IsTaskRunning() const { return m_taskType != 0; }

    // What the progress pages' buttons ask (VeskPatchUIControl.cpp).
    void Play() override;
    void PatchAndPlay() override;
    void Update() override;
    void Cancel() override;
    void Throttle() override;
    void SetPaused(bool paused) override;
    void Back() override;
    void SetTaskbarProgress(quint64 done, quint64 total) override;
    // The launcher's two-letter language code, for the social screen.
    QString GetLanguage() const override;
    // What the social screen asks (VeskPatchUISocial.cpp).
    void ReturnFromSocialPage() override;
    void ShowTooltip(const QString& key, const QString& text) override;
    // The progress page the window feeds now.
    ProgressNotification* ProgressPage() const { return m_progressPage; }

    // Asks the account server's "/time" for its clock (the offset is kept until a valid answer).
    void QueryServerTime();

    // Settings, region, self-update, web views, instance messages.
    // At start: the region balloon, or the region dialog when no region is stored yet.
    void ShowRegionSelection();
    // Starts the launcher's version check (not with an empty address, a "local" build or
    // -noupdate); true when started. Its answer arrives in slot_selfVersion.
    bool StartSelfVersionCheck();
    void OnSelfVersionResult(const char* text, int result) override;
    // Starts "SelfUpdateExe" with the version as its one argument, through the elevation helper
    // when this user may not write the updater or the program's folder; false (after the
    // "Self Update Failed" box) when it did not start.
    bool StartSelfUpdater(const char* version);
    // Loads the advertising view from the configured address, the language, region and sign-in
    // query (nothing without an address).
    void RefreshAdView();
    // The auto-launch request goes on: the game starts when the depot needs no sign-in or one is
    // done, else the play button offers it.
    void ContinueAutoLaunch();
    void PlayFromAutoLaunch();
    bool AutoLaunch() const { return m_autoLaunch; }
    // What the web views' requests carry.
    QString WebLanguage() const override { return GetLanguage(); }
    int WebPatchAuthentication() const override { return m_depotConfig.PatchAuthentication; }
    std::string WebPatchCookie() const override { return m_signIn.patchCookie; }
    std::string WebDepotUrl() const override { return m_depotConfig.RemoteUrl.c_str(); }
    // Game launch (VeskPatchUILaunch.cpp).
    // The play request: checks the sign-in's expiry and starts the client.
    void LaunchGame();
    // A sign-in that ends less than 900 seconds after `serverNow` (or whose end is unknown) has
    // expired for a launch.
    static bool IsSignInExpired(const QDateTime& expiry, const QDateTime& serverNow);
    // The step after a successful sign-in.
    void OnSignedIn();
    // Writes the credential block for one launch; the mapping's handle, or kNullHandle (the
    // player was told why).
    os::Handle WriteCredentialBlock(const QByteArray& firstPayload);
    bool IsClientRunning() const { return m_clientProcess.get() != os::kNullHandle; }
    // Tests: the streaming worker's channel.
    void SetChannelForTest(int pid, uintptr_t mapping)
    {
        m_channelPid = pid;
        m_channelMapping = mapping;
    }
    int32_t AutoLaunchRealm() const { return m_realmId; }
    uint64_t AutoLaunchCharacter() const { return m_characterId; }
    bool IsWatchingClient() const { return m_clientWatchTimer != nullptr; }
    int LastResultCode() const { return m_lastResult.resultCode; }

    // Patch results (VeskPatchUIResults.cpp).
    // What the window does with a run's result code: a notice, an error with its number, a
    // report only, the full re-download of 102, or nothing.
    struct ResultAction {
        enum Kind { kNothing, kNotice, kError, kReportOnly, kFullRedownload } kind = kNothing;
        QString title;
        QString text;    // "%1" in it is the first error of the run
        int number = 0;  // the code or error number it is reported with
    };
    static ResultAction ActionForResult(int code, int errorCode);
    // Whether an installed version "a-b-c-d..." is newer than the target: both of more than
    // three "-" fields, fields 1 and 2 as numbers, then field 3 as text.
    static bool InstalledVersionIsNewer(const QString& installed, const QString& target);

    // The launcher log (VeskPatchUILog.cpp): "veskpatch.0.log" in the current folder (the
    // installation's) for this run or task, with the ten before it as 1 to 10. The constructor
    // installs a Logger that sends every line of the process logger here too.
    class Logger;
    static QString LogFileName(int number);
    // Closes the log, shifts the older ones up by one (dropping number 10) and opens a new one;
    // without one (a folder that cannot be written) lines are dropped.
    void OpenLogFile();
    bool HasLogFile() const;
    // Any thread: emits signal_addLog, which writes the line on the window's thread.
    void AddLog(int priority, const char* text);
    // The first line of priority 5 or more since ClearFirstError (a task's start).
    QString FirstError() const;
    void ClearFirstError();

    // Outcome reports (VeskPatchUIReport.cpp): every outcome shown to the player is logged,
    // reported to each "ReportingUrl" and, for failures, followed by the log archive.
    void ReportError(ErrorReport report);
    void ReportNotice(ErrorReport report);
    void ReportError(const QString& title, const QString& text, const PatchResultInfo& result, int code, bool showBox)
    {
        ReportError(ErrorReport{title, text, result, code, showBox});
    }
    void ReportNotice(const QString& title, const QString& text, const PatchResultInfo& result, int code)
    {
        ReportNotice(ErrorReport{title, text, result, code, false});
    }
    void SendPatchReport(const PatchResultInfo& result, int code);
    // Codes from 1000 on but 2001 (a wrong password) send the logs too.
    static bool ShouldUploadLogs(int code);
    // The report's address: the reporting address with the outcome's query items.
    QUrl ReportUrl(const QString& address, const PatchResultInfo& result, int code) const;
    // "<user>_<code>_<target version>_<seconds>_<tag>.zip", the tag naming the rest with the log
    // server's constant ("LogArchiveTagConstant" of the services table).
    static QString LogArchiveName(const QString& user, int code, const QString& targetVersion, qint64 seconds,
                                  const std::string& constant);
    // The run's versions and progress, reported with each outcome (the task runner sets them).
    void SetTargetVersion(const zel::string& version) { m_targetVersion = version; }
    void SetLocalVersion(const zel::string& version) { m_localVersion = version; }
    void SetLastProgressPercent(int hundredths) { m_lastProgressPercent = hundredths; }
    void SetLoginName(const QByteArray& name) { m_loginName = name; }
    void SetSignIn(const GameAuthResult::ResponseData& signIn) { m_signIn = signIn; }

    // Read access for the launcher's tests.
    Ui::veskpatchuiClass* Form() const { return m_ui.get(); }
    const PatchDepotConfigs& Depots() const { return m_depots; }
    const PatchDepotConfig& CurrentDepot() const { return m_depotConfig; }
    const std::vector<std::string>& Hosts() const { return m_hosts; }
    const GameAuthResult::ResponseData& SignIn() const { return m_signIn; }
    CredentialStore* Credentials() const { return m_credentialStore.get(); }
    VeskSettings* Settings() const { return m_settings.get(); }
    const QString& WebQuery() const { return m_webQuery; }
    qint64 ServerTimeOffset() const { return m_serverTimeOffset; }
    bool SimpleMode() const { return m_simpleMode; }
    const std::string& AdUrl() const { return m_adUrl; }
    bool AdUrlCarriesSignInQuery() const { return m_adUrlCarriesSignInQuery; }
    const std::string& PatcherVersionUrl() const { return m_patcherVersionUrl; }
    const std::string& SelfUpdateExe() const { return m_selfUpdateExe; }
    const std::vector<std::string>& ReportUrls() const { return m_reportUrls; }
    const std::vector<std::string>& LogUploadUrls() const { return m_logUploadUrls; }
    TaskbarProgress* Taskbar() const { return m_taskbar.get(); }

    // Makes the taskbar button's progress (tests install a recording one); by default the
    // desktop's launcher entry, or none without a session bus.
    using TaskbarFactory = std::function<std::unique_ptr<TaskbarProgress>()>;
    static void SetTaskbarFactory(TaskbarFactory factory);

    // ---- Tasks, patch runs and their callbacks (VeskPatchUITasks.cpp) ----
    // The kinds of background task; at most one runs at a time (6 is not used).
    enum TaskType : int {
        TaskNone = 0,
        TaskVersions = 1,
        TaskVersionsForPlay = 2,
        TaskPatch = 3,
        TaskSignIn = 4,
        TaskSelfVersion = 5,
        TaskPatchForPlay = 7
    };
    // Makes every patch runner of the window over its director (tests install scripted ones);
    // the object must implement PatchRunnerInterface. By default the real PatchRunner.
    using PatchRunnerFactory = std::function<PatcherTask*(PatchingDirector*)>;
    static void SetPatchRunnerFactory(PatchRunnerFactory factory);
    // Installs (or, with type 0 and no task, clears) the running task and starts its thread.
    void SetRunningTask(int type, PatcherTask* task);
    int TaskTypeRunning() const { return m_taskType; }
    PatcherTask* RunningTask() const { return m_task; }
    // The four depot and version boxes together.
    void SetSelectorsEnabled(bool enabled);
    // A version-list run (type 1 or 2) for the depot of the current combo_patches entry.
    void CheckVersions(int taskType);
    void StartVersionList(int taskType, const PatchDepotConfig& config);
    void StartPatch(int taskType, bool fullRepair, bool recovery);
    // Deletes the local manifest and patches with full repair and recovery.
    void BeginRecovery();
    // The list handed to each runner, from the sign-in result.
    std::vector<std::string> RunnerStringList() const;

    // One line of the versions file: the label shown, the version, the folder of the version
    // to remove, and the release notes' address.
    struct VersionRow {
        std::string label;
        std::string version;
        std::string oldVersionFolder;
        std::string releaseNotes;
    };
    const std::vector<VersionRow>& VersionRows() const { return m_versionRows; }
    const std::string& TargetVersion() const { return m_selectedVersion.version; }
    std::string LocalVersion() const { return m_localVersion.c_str(); }
    bool UpdateNeeded() const { return m_updateNeeded; }
    bool ElevationNeeded() const { return m_elevationNeeded; }
    int Phase() const { return m_phase; }
    QProcess* DeviceScout() const { return m_deviceScout; }
    // Makes the version list's results current: rows, combo_versions, play or update state.
    void ApplyVersionList();
    // Whether the local manifest's version differs from the target (or cannot be read).
    bool NeedsUpdate();
    bool NeedsStreamingUpdate();
    // Whether patching needs rights this process lacks: the executable (when it exists) or the
    // folder refuses writing.
    static bool NeedsElevation(const char* executable, const char* folder);

    // The runner's callbacks (on its thread): each becomes a queued signal.
    void OnLog(const char* text) override;
    void OnError(const char* text) override;
    void OnProgress(ProgressInfo& info) override;
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override;
    void OnRequestSucceeded(const DownloadListEntry& entry) override;
    void OnRequestFailed(const DownloadListEntry& entry) override;
    void OnLowDiskSpace(uint64_t required, uint64_t available) override;
    void OnPhase(int32_t phase) override;
    void OnPatchFinished(PatchResultInfo& result) override;
    void OnVersionsBegin() override;
    void OnVersion(const char* first, const char* second, const char* third, const char* fourth) override;
    void OnVersionsEnd(int32_t result) override;
    void OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle) override;
    void OnPakDownloadsComplete() override;
    void OnPakDownloadsThrottled(bool forced) override;
    void OnPakDownloadsUnthrottled() override;
    void OnDisplayPeerToPeerPrompt() override;

    // The phase from which the game may start while a streaming run goes on.
    static constexpr int kPhaseGameMayStart = 11;
    // Forgets the sign-in: login name, result, password and code fields.
    void ClearSignIn();

    // ---- Sign-in (VeskPatchUISignIn.cpp) ----
    // Runs the depot's back end as a sign-in task (every caller passes TaskSignIn).
    void StartAuthentication(int taskType);
    // On the sign-in task's thread: hands the result to the GUI thread.
    void ReceiveAuthToken(GameAuthResult::ResponseData token, int result) override;
    // The guest sign-in's depot, with its commerce address.
    bool IsCurrentAuthModeDelayed(std::string* commerceUrl) const;
    // Who this player is on this machine, for the guest account.
    static std::string GetAnonymousAccountId();
    // Takes the web views' query items from a sign-in result; a changed query is kept (the
    // login settings save it) and the advertising view reloaded with it.
    void UpdateWebQuery(const GameAuthResult::ResponseData& signIn);

    // The clock of the progress throttle, in milliseconds (tests set their own).
    using MillisecondClock = std::function<qint64()>;
    static void SetProgressClock(MillisecondClock clock);

signals:
    void signal_selfVersion(QString version, int result);
    // The runner's callbacks, queued to the GUI thread (signal_newVersions blocks the runner
    // until its slot has run).
    void signal_setProgress(ProgressInfo progress);
    void signal_patchFinished(PatchResultInfo result);
    void signal_channelCreated(int pid, void* mapping);
    void signal_pakDownloadsComplete();
    void signal_pakDownloadsThrottled(bool forced);
    void signal_pakDownloadsUnthrottled();
    void signal_displayPeerToPeerPrompt();
    void signal_newVersions(int result);
    void signal_setPhase(int p);
    void signal_lowDiskSpace(qint64 required, qint64 available);
    void signal_authToken(GameAuthResult::ResponseData token, int result);
    void signal_addLog(int priority, QString msg);
    // The configuration override was applied (or refused) and the current depot copied again.
    void signal_configOverrideDone(bool applied);
    void signal_serverTimeDone(bool taken);

public slots:
    void SetupCurrentPatchUI();
    // Writes "[server time] message" to the log file (any thread, serialised).
    void slot_addLog(int priority, QString msg);
    void slot_patchResultReported(QNetworkReply* reply);
    // PUTs the archive to each address.
    void logArchiveReadyForUpload(const QStringList uploadUrls, QByteArray contents);

private slots:
    void taskThreadFinished();
    void slot_setProgress(ProgressInfo progress);
    void slot_setPhase(int p);
    void slot_channelCreated(int pid, void* mapping);
    void slot_pakDownloadsComplete();
    void slot_pakDownloadsThrottled(bool forced);
    void slot_pakDownloadsUnthrottled();
    void slot_displayPeerToPeerPrompt();
    void slot_newVersions(int result);
    void slot_lowDiskSpace(qint64 required, qint64 available);
    void slot_deviceScoutFinished();
    void on_recoverButton_clicked();
    void on_combo_versions_currentIndexChanged(int);
    void slot_authToken(GameAuthResult::ResponseData token, int result);
    void on_loginButton_clicked();
    void on_password_returnPressed();
    void on_secondFactor_returnPressed();
    void on_password_textEdited(const QString&);
    void on_secondFactor_textEdited(const QString&);
    void on_checkBoxEnableP2P_stateChanged(int);
    void on_anonPage1_clicked();
    void on_anonPage2_clicked();
    void on_closeButton_clicked();
    void on_minimizeButton_clicked();
    void on_backSettingsButton_clicked();
    void on_socialButton_clicked();
    void on_combo_patch_servers_currentIndexChanged(int);
    void on_combo_environments_currentIndexChanged(int);
    void on_combo_patches_currentIndexChanged(int);
    void on_EULACheckbox_stateChanged(int);
    void slot_timeRetrieved(QNetworkReply* reply);
    void slot_ignoreSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void slot_configOverrideRetrieved(QNetworkReply* reply);
    // Settings, region, self-update, web views, instance messages.
    void on_settingsButton_clicked();
    void slot_selfVersion(QString version, int result);
    void on_supportButton_clicked();
    void on_accountButton_clicked();
    void slot_webView_copy();
    void webLinkClicked(const QUrl& url);
    void on_webViewAds_loadFinished(bool ok);
    void viewWebUrl() {}
    void viewAdUrl() {}
    void viewStatusUrl() {}
    void refreshAdUrl() {}
    void refreshWebUrl() {}
    void refreshStatusUrl() {}
    void on_launchRATButton_clicked();
    void slot_checkClientProcess();
    void slot_patchFinished(PatchResultInfo result);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool ApplyPatchConfig(const TiXmlDocument& document);
    int SelectInitialDepot(const QString& region);
    // Whether the depot's back end sends this player to the depot's delayed-auth depot.
    static bool UseAlternateDepot(const PatchDepotConfig& depot);
    // Tells a running patch run to cancel; true when one was told.
    bool CancelPatchRun();
    // Asks whether to cancel the running run (the question says more while a streamed game plays).
    bool ConfirmCancel();
    void ConnectRunnerSignals();
    void StartDeviceScout();
    // combo_versions: one entry per version row, the row's index as its data.
    void FillVersionBox();
    void OnSignInSucceeded();
    void OnSignInRefused(const QString& title, const QString& message);
    // Shows the error balloon at the field (replacing the one of tipId), clears the code.
    void ShowSignInBalloon(QLineEdit* field, int& tipId, const QString& text);
    void LogShadowedDepots() const;
    // What the start looked for when it found no depot to start with.
    void LogMissingDepot();
    void ApplyConfigOverrideDepot(const class TiXmlElement* element);
    void RequestConfigOverride(const QString& url);
    void InstallRootCertificates();
    void RegisterFonts();
    void ApplyLanguageFont();
    void ApplyFontFamily(const QString& family);
    void SetPlaceholders();
    void ApplyPlayButtonText();
    int64_t OnWindowMessage(const os::WindowMessage& message);
    void SetupWebViews();
    // Shows nothing in the news view (release notes that are not there).
    void ClearNewsView();

    // Game launch (VeskPatchUILaunch.cpp).
    void LaunchClient();
    void LaunchClient(const GameAuthResult::ResponseData& signIn);
    // Starts "Executable" detached in its folder with the block and the event inherited; true
    // when it runs, then watched.
    bool StartClient(const QStringList& arguments);
    void BuildClientCommandLine(QStringList& arguments, os::Handle block, const std::string& selectionServers);
    QString AuthDllPath() const;
    QString AuthAreaId() const;
    int ExpansionLevel() const;
    void WatchClientProcess(uint32_t pid);
    void CheckStreamingClient();
    void CloseWhenClientReady();
    // The client has ended: reaps it, closes its handle and stops the watch.
    void ForgetClient();
    // Result 102: asks when the region's servers are behind the installation, then patches again
    // as a full repair.
    void RepeatAsFullRepair();
    // Throttles or unthrottles a running streaming worker while the game plays.
    void SetRunnerThrottled(bool throttled);
    // Closes this process's copies of the block and the event once the client has them.
    void CloseCredentialHandles();
    // The game's menu entry for the desktop (the result does not matter to the launch).
    void RegisterGameEntry() const;
    // The social page's sign-ins that go into the block, any order.
    std::vector<struct SocialBlockRecord> StoredSocialCredentials() const;

    std::unique_ptr<Ui::veskpatchuiClass> m_ui;
    std::unique_ptr<VeskSettings> m_settings;
    std::unique_ptr<PatchingDirector> m_director;
    std::unique_ptr<CredentialStore> m_credentialStore;
    std::unique_ptr<WindowMessageReceiver> m_messages;
    std::unique_ptr<TaskbarProgress> m_taskbar;
    ProgressNotification* m_progressPage = nullptr;  // one of the form's pages: not owned
    QNetworkAccessManager* m_timeManager = nullptr;
    QNetworkAccessManager* m_configOverrideManager = nullptr;
    QNetworkAccessManager* m_reportManager = nullptr;

    std::string m_patcherVersionUrl;
    std::string m_selfUpdateExe;
    std::string m_adUrl;
    bool m_adUrlCarriesSignInQuery = true;
    std::vector<std::string> m_reportUrls;
    std::vector<std::string> m_logUploadUrls;

    QString m_errorText;
    // The news view's page failed to load (an error status or no answer); set while loading.
    bool m_newsFailed = false;
    bool m_clearingNews = false;
    QByteArray m_loginName;
    GameAuthResult::ResponseData m_signIn;
    QString m_webQuery;
    std::string m_requestedDepot;
    std::string m_defaultDepot;
    QMap<QString, std::string> m_regionDepots;
    PatchDepotConfig m_depotConfig;
    PatchDepotConfigs m_depots;
    std::vector<std::string> m_hosts;

    int m_taskType = TaskNone;
    PatcherTask* m_task = nullptr;  // the window's child; released once its thread has finished
    uint32_t m_taskSerial = 0;
    int m_phase = 0;
    // The progress throttle's clocks (with m_lastProgressPercent), written on the runner's
    // thread while a run goes on; -1: never.
    qint64 m_lastProgressSignal = -1;
    qint64 m_lastProgressLog = -1;
    std::vector<VersionRow> m_incomingVersionRows;  // filled on the runner's thread
    std::vector<VersionRow> m_versionRows;
    VersionRow m_selectedVersion;
    int m_selectedVersionIndex = 0;
    bool m_updateNeeded = false;
    bool m_elevationNeeded = false;
    QProcess* m_deviceScout = nullptr;
    int m_passwordTipId = 0;  // the error balloons of the sign-in, 0 when none
    int m_codeTipId = 0;
    std::atomic<bool> m_cancelRequested{false};  // read by progress callbacks on the runner's thread
    bool m_closeWhenIdle = false;
    bool m_simpleMode = false;
    bool m_noUpdate = false;
    bool m_autoLaunch = false;
    int32_t m_realmId = 0;
    uint64_t m_characterId = 0;
    std::atomic<qint64> m_serverTimeOffset{0};  // read by lines logged on any thread
    int m_overrideRedirects = 0;
    int m_channelPid = 0;
    uintptr_t m_channelMapping = 0;
    bool m_dragging = false;
    QPoint m_dragOffset;

    // Game launch.
    os::OwnedHandle m_clientProcess;
    QTimer* m_clientWatchTimer = nullptr;
    os::OwnedHandle m_credentialBlock;
    os::OwnedHandle m_credentialEvent;
    PatchResultInfo m_lastResult;
    void InstallLog();
    void RemoveLog();
    void SetupReports();

    // The launcher log: one lock for the file, its rotation and the first error, since any
    // thread may log while the window's thread opens the next file.
    mutable std::mutex m_logLock;
    std::unique_ptr<QFile> m_logFile;
    QString m_firstError;
    ZEL::Logger* m_logger = nullptr;  // the adapter installed as the process logger (owned there)
    // What the reports carry of the run.
    zel::string m_targetVersion;
    zel::string m_localVersion;
    int m_lastProgressPercent = -1;  // hundredths of a percent; -1 before any result
    int m_pageBeforeSocial = 0;      // the page the social page returns to
    int m_socialTooltip = 0;         // the balloon held at the social button; 0 when none
};

}  // namespace ZEL
