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

#include "cinder/cinderui/accounts/GameAuthResult.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/types/PatchResultInfo.h"
#include "ErrorReport.h"
#include "PatchControl.h"
#include "ProgressNotification.h"

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QSslError;
class TiXmlDocument;
namespace Ui {
class veskpatchuiClass;
}

namespace ZEL {

class CredentialStore;
class Logger;
class PatchingDirector;
class TaskbarProgress;
class VeskSettings;
class WindowMessageReceiver;

// Registers the window's pictures and fonts under ":/veskpatchui/Resources/" (idempotent).
void InitWindowResources();

class VeskPatchUI : public QWidget, public PatchControl {
    Q_OBJECT

public:
    explicit VeskPatchUI(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeskPatchUI() override;

    // Sends an auto-launch request to a running game or launcher; true when one took it. Not
    // before the instance messages exist: always false.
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
    QString GetLanguage() const;
    // The progress page the window feeds now.
    ProgressNotification* ProgressPage() const { return m_progressPage; }

    // Asks the account server's "/time" for its clock (the offset is kept until a valid answer).
    void QueryServerTime();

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

signals:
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
    void on_closeButton_clicked();
    void on_minimizeButton_clicked();
    void on_backSettingsButton_clicked();
    void on_combo_patch_servers_currentIndexChanged(int);
    void on_combo_environments_currentIndexChanged(int);
    void on_combo_patches_currentIndexChanged(int);
    void on_EULACheckbox_stateChanged(int);
    void slot_timeRetrieved(QNetworkReply* reply);
    void slot_ignoreSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void slot_configOverrideRetrieved(QNetworkReply* reply);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool ApplyPatchConfig(const TiXmlDocument& document);
    int SelectInitialDepot(const QString& region);
    // Whether the depot's back end sends this player to the depot's delayed-auth depot.
    static bool UseAlternateDepot(const PatchDepotConfig& depot);
    bool IsClientRunning() const { return false; }
    // Tells a running patch run to cancel; true when one was told.
    bool CancelPatchRun() { return false; }
    void LogShadowedDepots() const;
    void ApplyConfigOverrideDepot(const class TiXmlElement* element);
    void RequestConfigOverride(const QString& url);
    void InstallRootCertificates();
    void RegisterFonts();
    void ApplyLanguageFont();
    void ApplyFontFamily(const QString& family);
    void SetPlaceholders();
    void ApplyPlayButtonText();
    int64_t OnWindowMessage(uint32_t message);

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
    QByteArray m_loginName;
    GameAuthResult::ResponseData m_signIn;
    QString m_webQuery;
    std::string m_requestedDepot;
    std::string m_defaultDepot;
    QMap<QString, std::string> m_regionDepots;
    PatchDepotConfig m_depotConfig;
    PatchDepotConfigs m_depots;
    std::vector<std::string> m_hosts;

    int m_taskType = 0;  // no background task yet
    bool m_cancelRequested = false;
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
};

}  // namespace ZEL
