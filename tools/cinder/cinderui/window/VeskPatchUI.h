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
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cinder/cinderui/accounts/GameAuthResult.h"
#include "cinder/cinderui/shell/SelfVersionChecker.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "PatchControl.h"
#include "ProgressNotification.h"
#include "WebRequestSource.h"

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
class QSslError;
class TiXmlDocument;
namespace Ui {
class veskpatchuiClass;
}

namespace ZEL {
namespace os {
struct WindowMessage;
}

class CredentialStore;
class PatchingDirector;
class TaskbarProgress;
class VeskSettings;
class WindowMessageReceiver;

// Registers the window's pictures and fonts under ":/veskpatchui/Resources/" (idempotent).
void InitWindowResources();

class VeskPatchUI : public QWidget, public PatchControl, public SelfVersionRecipient, public WebRequestSource {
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
    QString GetLanguage() const;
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
    // Whether writing `executable` (when it exists) or into `folder` is refused to this user.
    static bool NeedsElevation(const std::string& executable, const std::string& folder);
    // Loads the advertising view from the configured address, the language, region and sign-in
    // query (nothing without an address).
    void RefreshAdView();
    // The auto-launch request goes on: the game starts when the depot needs no sign-in or one is
    // done, else the play button offers it.
    void ContinueAutoLaunch();
    void PlayFromAutoLaunch();
    int32_t AutoLaunchRealm() const { return m_realmId; }
    uint64_t AutoLaunchCharacter() const { return m_characterId; }
    bool AutoLaunch() const { return m_autoLaunch; }
    // What the web views' requests carry.
    QString WebLanguage() const override { return GetLanguage(); }
    int WebPatchAuthentication() const override { return m_depotConfig.PatchAuthentication; }
    std::string WebPatchCookie() const override { return m_signIn.patchCookie; }
    std::string WebDepotUrl() const override { return m_depotConfig.RemoteUrl.c_str(); }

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
    void signal_selfVersion(QString version, int result);
    // The configuration override was applied (or refused) and the current depot copied again.
    void signal_configOverrideDone(bool applied);
    void signal_serverTimeDone(bool taken);

public slots:
    void SetupCurrentPatchUI();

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
    int64_t OnWindowMessage(const os::WindowMessage& message);
    void SetupWebViews();

    std::unique_ptr<Ui::veskpatchuiClass> m_ui;
    std::unique_ptr<VeskSettings> m_settings;
    std::unique_ptr<PatchingDirector> m_director;
    std::unique_ptr<CredentialStore> m_credentialStore;
    std::unique_ptr<WindowMessageReceiver> m_messages;
    std::unique_ptr<TaskbarProgress> m_taskbar;
    std::unique_ptr<SelfVersionChecker> m_selfVersionCheck;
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
    qint64 m_serverTimeOffset = 0;
    int m_overrideRedirects = 0;
    int m_channelPid = 0;
    uintptr_t m_channelMapping = 0;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

}  // namespace ZEL
