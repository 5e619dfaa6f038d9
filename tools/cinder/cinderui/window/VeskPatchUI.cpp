#include "cinder/cinderui/window/VeskPatchUI.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWebFrame>
#include <QWebPage>

#include <tinyxml.h>

#include <iterator>

#include "cinder/cinderui/accounts/CredentialStore.h"
#include "cinder/cinderui/accounts/GameAuth.h"
#include "cinder/cinderui/accounts/GameAuthVantel.h"
#include "cinder/cinderui/accounts/VantelLauncher.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/SingleInstanceGuard.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/shell/WindowMessageReceiver.h"
#include "cinder/cinderui/window/ConfiguredSigningConstants.h"
#include "cinder/cinderui/window/LauncherEntryTaskbar.h"
#include "cinder/cinderui/window/ProgressTexts.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "cinder/cinderui/window/SettingsUI.h"
#include "cinder/cinderui/window/SignInQuery.h"
#include "cinder/cinderui/window/VeskTooltip.h"
#include "cinder/cinderui/worker/PatchResultMetaType.h"
#include "cinder/cinderui/worker/PatchRunnerInterface.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/net/TrustAnchors.h"
#include "ipc/CrashHandlerDebugSection.h"
#include "ipc/InstanceRegistry.h"
#include "log/Logger.h"
#include "os/DebugOutput.h"
#include "ui_veskpatchui.h"

// Resources of a static library are registered by name (Q_INIT_RESOURCE works only outside a
// namespace).
static void InitVeskPatchUiResource()
{
    Q_INIT_RESOURCE(veskpatchui);
}

namespace ZEL {
namespace {

// veskpatch.cfg key of an extra PEM file of trusted certificate authorities.
const char kTrustedCaFileKey[] = "Patcher/TrustedCaFile";
const char kExampleLogin[] = QT_TRANSLATE_NOOP("ZEL::VeskPatchUI", "name@example.com");

const char* const kFontFiles[] = {
    ":/veskpatchui/Resources/FlareSerif.TTF",
    ":/veskpatchui/Resources/FlareserifBoldBT.ttf",
    ":/veskpatchui/Resources/Flareserif 821 Roman.ttf",
    ":/veskpatchui/Resources/GasiIIM.ttf",
    ":/veskpatchui/Resources/CHU_2002.ttf",
    ":/veskpatchui/Resources/DFHeiStd-W9.otf",
};
// The families the forms name, each provided by one of the first two files.
const char* const kFormFamilies[] = {"Flareserif821 BT", "Flareserif821Bold BT"};

VeskPatchUI::TaskbarFactory& TaskbarFactoryInstance()
{
    static VeskPatchUI::TaskbarFactory factory = [] { return LauncherEntryTaskbar::Create(); };
    return factory;
}

}  // namespace

void InitWindowResources()
{
    static const bool done = (InitVeskPatchUiResource(), true);
    (void)done;
}

void VeskPatchUI::SetTaskbarFactory(TaskbarFactory factory)
{
    TaskbarFactoryInstance() = factory ? std::move(factory) : [] { return LauncherEntryTaskbar::Create(); };
}

VeskPatchUI::VeskPatchUI(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      m_ui(std::make_unique<Ui::veskpatchuiClass>()),
      m_director(std::make_unique<PatchingDirector>(this))
{
    // Boxes shown without a parent (the start's own, a back end's) appear over this window.
    SetMessageBoxParent(this);
    m_reportManager = new QNetworkAccessManager(this);
    InstallLog();
    SetupReports();
    m_timeManager = new QNetworkAccessManager(this);
    m_configOverrideManager = new QNetworkAccessManager(this);

    InitWindowResources();
    InstallRootCertificates();
    m_credentialStore = std::make_unique<CredentialStore>();
    RegisterFonts();
    GameAuthResult::RegisterResponseDataMetaType();
    ConnectRunnerSignals();
    // A run's result, queued from the runner's thread.
    RegisterPatchResultMetaType();
    connect(this, &VeskPatchUI::signal_patchFinished, this, &VeskPatchUI::slot_patchFinished, Qt::QueuedConnection);

    m_ui->setupUi(this);
    m_ui->versionLabel->setText(GetBuildVersionString());
    m_ui->downloadProgress->SetPatchControl(this);
    m_ui->streamingProgress->SetPatchControl(this);
    m_progressPage = m_ui->downloadProgress;  // until the first version-list run chooses
    m_ui->downloadProgress->hide();
    m_ui->streamingProgress->hide();

    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_ui->adsOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ui->checkBoxEnableP2P->hide();
    m_ui->labelP2PInfo->hide();
    m_ui->koreanWebView->hide();

    {
        QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
        SetPlaceholders();
        settings.beginGroup(QStringLiteral("Hosts"));
        for (const QString& key : settings.childKeys())
            m_hosts.push_back(settings.value(key).toString().toLatin1().toStdString());
        settings.endGroup();
        settings.beginGroup(QLatin1String(kSignInQueryGroup));
        QStringList items;
        for (const QString& key : settings.childKeys())
            items.append(QStringLiteral("%1=%2").arg(key, settings.value(key).toString()));
        m_webQuery = items.join(QLatin1Char('&'));
    }

    AddPulsingGlow(m_ui->loginButton, QPixmap(QStringLiteral(":/veskpatchui/Resources/Button_Big_(glow).png")));
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_ui->accountNameLabel, m_ui->passwordLabel, m_ui->webView, m_ui->webViewAnnouncements, m_ui->versionLabel,
             m_ui->forgotPasswordLink, m_ui->authorizationCodeLabel, m_ui->authorizationCodeHelp, m_ui->EULAText,
             m_ui->wallOfText})
        AddDropShadow(widget);

    connect(m_reportManager, &QNetworkAccessManager::sslErrors, this, &VeskPatchUI::slot_ignoreSslErrors);
    connect(m_timeManager, &QNetworkAccessManager::finished, this, &VeskPatchUI::slot_timeRetrieved);
    connect(m_timeManager, &QNetworkAccessManager::sslErrors, this, &VeskPatchUI::slot_ignoreSslErrors);
    connect(m_configOverrideManager, &QNetworkAccessManager::finished, this, &VeskPatchUI::slot_configOverrideRetrieved,
            Qt::QueuedConnection);

    // Links open outside the launcher's views; the views' requests carry language and cookie.
    SetupWebViews();
    connect(this, &VeskPatchUI::signal_selfVersion, this, &VeskPatchUI::slot_selfVersion, Qt::QueuedConnection);

    m_settings = std::make_unique<VeskSettings>();
    m_ui->settingsWidget->SetSettings(m_settings.get());
    m_ui->socialMediaWidget->SetSocialControl(this);
    m_ui->socialMediaWidget->SetCredentialStore(m_credentialStore.get());

    VeskTooltip::Instance()->Load(this);
}

VeskPatchUI::~VeskPatchUI()
{
    if (MessageBoxParent() == this)
        SetMessageBoxParent(nullptr);
    // The news view's replies end as its page goes, after this body: the watchers of the news
    // view read the form, which is gone by then.
    m_ui->webView->page()->networkAccessManager()->disconnect(this);
    m_ui->webView->disconnect(this);
    RemoveLog();
    SaveLoginSettings();
    VeskTooltip::Instance()->SaveIfLoaded();
    // A client still running keeps its own copies of the block and the event.
    m_clientProcess.reset();
    CloseCredentialHandles();
    // Tasks still running are told to stop and waited for before the director they use goes.
    for (PatcherTask* task : findChildren<PatcherTask*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (PatchRunnerInterface* runner = AsPatchRunner(task))
            runner->Cancel(true);
        task->wait();
        delete task;
    }
}

void VeskPatchUI::InstallRootCertificates()
{
    // The system's authorities, and those of the file the settings name (a private deployment's
    // own authority), for Qt's requests and for the patch engine's downloads alike.
    const QString extra =
        QSettings(PatcherConfigPath(), QSettings::IniFormat).value(QLatin1String(kTrustedCaFileKey)).toString();
    SetTrustAnchorFile(extra.toLocal8Bit().constData());
    // Without a file of its own Qt's default already trusts the system's authorities, read when a
    // connection first needs them; parsing every one of them up front costs the window's start
    // seconds.
    if (extra.isEmpty())
        return;
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    const QList<QSslCertificate> added = QSslCertificate::fromPath(extra, QSsl::Pem);
    if (added.isEmpty())
        GetLogger()->Log(LogLevelWarning, 0, 0, "No certificate authority read from {0}", extra.toStdString());
    authorities += added;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void VeskPatchUI::RegisterFonts()
{
    for (size_t index = 0; index < std::size(kFontFiles); ++index) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kFontFiles[index]));
        if (id < 0)
            continue;  // only the first two ship; the others are the system's or nothing
        // A file that stands in for the product's font carries a family of its own: the forms'
        // family names are made to reach it.
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (index < std::size(kFormFamilies) && !families.isEmpty()) {
            const QString family = QString::fromLatin1(kFormFamilies[index]);
            if (!families.contains(family) && QFont::substitutes(family).isEmpty())
                QFont::insertSubstitution(family, families.first());
        }
    }
}

void VeskPatchUI::SetPlaceholders()
{
    m_ui->secondFactor->SetPlaceholderText(tr("(optional)", "Second Factor Placeholder Text"));
    m_ui->username->SetPlaceholderText(tr(kExampleLogin, "placeholder email"));
    const QString login =
        QSettings(PatcherConfigPath(), QSettings::IniFormat).value(QStringLiteral("Patcher/Login")).toString();
    if (!login.isEmpty())
        m_ui->username->setText(login);
}

bool VeskPatchUI::LoadPatchConfig()
{
    const std::string text = LoadEmbeddedConfig();
    LauncherServices services;
    if (!text.empty() && services.LoadFromText(text))
        LauncherServices::SetCurrent(services);
    const bool result = ParsePatchConfig(text.c_str());
    // The account server's address comes with the configuration.
    QueryServerTime();
    return result;
}

void VeskPatchUI::ApplySettings()
{
    if (!m_settings)
        return;
    m_settings->Load();
    ApplyLanguageFont();
    RefreshAdView();
}

void VeskPatchUI::ApplyLanguageFont()
{
    const QLocale::Language language = m_settings->LanguageLocale().language();
    QString family = QStringLiteral("Flareserif821 BT");
    if (language == QLocale::Chinese)
        family = QStringLiteral("ZhunYuan");
    else if (language == QLocale::Korean)
        family = QStringLiteral("GasiIIM");
    else if (language == QLocale::Russian)
        family = QStringLiteral("Flareserif 821");
    ApplyFontFamily(family);
}

void VeskPatchUI::ApplyFontFamily(const QString& family)
{
    const QString rule =
        QStringLiteral("QPushButton, QLabel, QComboBox, QWidget, * { font-family: \"%1\"; }").arg(family);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{this, m_ui->screens, m_ui->settingsWidget, m_ui->staticBottomButtons})
        widget->setStyleSheet(widget->styleSheet() + rule);
    m_ui->settingsWidget->UpdateFonts(rule);
    VeskTooltip::Instance()->SetFont(family);
}

void VeskPatchUI::LogMissingDepot()
{
    // Written at once: the start ends before a queued log line would reach the file.
    if (m_depots.empty()) {
        slot_addLog(LogLevelError,
                    QStringLiteral("The configuration names no depot: none is built into the program and veskpatch.xml "
                                   "in %1 is missing, does not parse or has no \"Depots\" with a named depot")
                        .arg(QDir::currentPath()));
        return;
    }
    QStringList names;
    for (const PatchDepotConfig& depot : m_depots)
        names << QString::fromUtf8(depot.Name.c_str());
    slot_addLog(LogLevelError,
                QStringLiteral("The depot \"%1\" asked for with -depot is not in the configuration; its depots: %2")
                    .arg(QString::fromStdString(m_requestedDepot), names.join(QStringLiteral(", "))));
}

bool VeskPatchUI::Start()
{
    OpenLogFile();
    m_taskbar = TaskbarFactoryInstance()();
    QGuiApplication::setDesktopFileName(QStringLiteral("morva-vesk"));

    ShowRegionSelection();
    // Filling the boxes already sets up their first depot, settings folder included. The region
    // chosen before (at the first start, in the folder the launcher starts with) still counts.
    QString region = m_settings->Region();
    FillPatchServers();
    if (region.isEmpty())
        region = m_settings->Region();
    const int depot = SelectInitialDepot(region);
    if (depot < 0) {
        LogMissingDepot();
        m_errorText = tr("Failed to find area");
        return false;
    }
    const QString settingsDirectory = QString::fromUtf8(m_depotConfig.SettingsDirectory.c_str());
    SetSettingsDirectoryName(settingsDirectory);
    m_settings->Load();
    SetDebugSectionValue(u"SettingsPath", settingsDirectory.toStdU16String().c_str());

    // A depot of the publisher's launcher runs only when that launcher started us with the area.
    if (m_simpleMode && StringEquals(m_depotConfig.AuthAPI, "vantel")) {
        const QString commandLine = m_settings->UsesCachedCommandLine() ? QString() : m_settings->CommandLine();
        const int result = GameAuthVantel::ParseAreaArguments(commandLine.toStdU16String());
        if (result == VantelLauncher::kLauncherStarted) {
            m_errorText.clear();  // the publisher's launcher took over: end silently
            return false;
        }
        if (result != VantelLauncher::kGoOn) {
            m_errorText = tr("Failed to start Vantel launcher");
            return false;
        }
    }
    ShowHomeScreen();
    // The advertising view shows from the start, not only after a language change or sign-in.
    RefreshAdView();
    if (!StartSelfVersionCheck() && IsDirectSignIn())
        StartAuthentication(TaskSignIn);
    return true;
}

bool VeskPatchUI::IsDirectSignIn() const
{
    return m_simpleMode && (m_depotConfig.PatchAuthentication == 3 || m_depotConfig.GameAuthentication == 3);
}

void VeskPatchUI::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::LanguageChange) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox* const boxes[] = {m_ui->combo_patch_servers, m_ui->combo_environments, m_ui->combo_patches,
                                m_ui->combo_versions};
    for (QComboBox* box : boxes)
        box->blockSignals(true);
    ApplyLanguageFont();
    const int versionIndex = m_ui->combo_versions->currentIndex();
    // Retranslation gives the sign-in fields the form's empty texts: what the player typed stays.
    QLineEdit* const fields[] = {m_ui->username, m_ui->password, m_ui->secondFactor};
    QString typed[std::size(fields)];
    for (size_t i = 0; i < std::size(fields); ++i)
        typed[i] = fields[i]->text();
    m_ui->retranslateUi(this);
    // The form's text of the version label is a placeholder: the program's version stays.
    m_ui->versionLabel->setText(GetBuildVersionString());
    // Retranslation renames the version box's first entry after the form's placeholder.
    if (!m_versionRows.empty()) {
        FillVersionBox();
        m_ui->combo_versions->setCurrentIndex(versionIndex);
    }
    for (QComboBox* box : boxes)
        box->blockSignals(false);
    ApplyPlayButtonText();
    SetPlaceholders();
    for (size_t i = 0; i < std::size(fields); ++i)
        if (!typed[i].isEmpty())
            fields[i]->setText(typed[i]);
    RefreshAdView();
}

void VeskPatchUI::ApplyPlayButtonText()
{
    if (IsCurrentAuthModeDelayed())
        m_ui->loginButton->setText(tr("PLAY AS GUEST", "Play Button"));
    else if (m_autoLaunch || GetCurrentAuthMode() == 0)
        m_ui->loginButton->setText(tr("PLAY", "Play Button"));
}

void VeskPatchUI::keyPressEvent(QKeyEvent*)
{
}

void VeskPatchUI::keyReleaseEvent(QKeyEvent*)
{
}

void VeskPatchUI::showEvent(QShowEvent* event)
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    QWidget::showEvent(event);
    VeskTooltip::Instance()->ShowNextIfLoaded();
    if (!m_messages) {
        m_messages = std::make_unique<WindowMessageReceiver>(
            [this](const os::WindowMessage& message) { return OnWindowMessage(message); });
        if (m_messages->Open() != 0) {
            m_messages.reset();
            os::WriteDebugOutput("veskpatch: the window takes no messages from other programs");
        }
    }
    if (m_messages)
        InstanceRegistry::Instance().SetMainWindow(static_cast<int64_t>(m_messages->Window()));
}

void VeskPatchUI::QueryServerTime()
{
    const QString base = QString::fromStdString(LauncherServices::Current().Value(LauncherServices::kAuthServerUrl));
    const QUrl url(base + QStringLiteral("/time"));
    if (url.scheme() != QLatin1String("https")) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "The account server {0} is not asked for its clock: not https",
                         base.toStdString());
        return;
    }
    m_timeManager->get(QNetworkRequest(url));
}

void VeskPatchUI::slot_timeRetrieved(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "Server time not read: {0}", reply->errorString().toStdString());
        emit signal_serverTimeDone(false);
        return;
    }
    // Milliseconds since 1970 as a positive decimal number; anything else keeps the offset (a
    // clock of 1970 would make every sign-in look expired or never expire).
    const QByteArray body = reply->readAll().trimmed();
    bool ok = !body.isEmpty();
    for (char c : body)
        ok = ok && c >= '0' && c <= '9';
    const qint64 milliseconds = ok ? body.toLongLong(&ok) : 0;
    if (!ok || milliseconds <= 0) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "Server time not understood: \"{0}\"", body.left(64).toStdString());
        emit signal_serverTimeDone(false);
        return;
    }
    const QDateTime server = QDateTime::fromSecsSinceEpoch(milliseconds / 1000, Qt::UTC);
    m_serverTimeOffset = QDateTime::currentDateTimeUtc().secsTo(server);
    emit signal_serverTimeDone(true);
}

void VeskPatchUI::slot_ignoreSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // Certificates are verified: a failed check fails the request.
    for (const QSslError& error : errors)
        GetLogger()->Log(LogLevelWarning, 0, 0, "Certificate refused for {0}: {1}", reply->url().host().toStdString(),
                         error.errorString().toStdString());
}

QDateTime VeskPatchUI::ServerNow() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_serverTimeOffset);
}

void VeskPatchUI::ShowError(const QString& title, const QString& text)
{
    ShowMessageBox(this, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

void VeskPatchUI::ShowHomeScreen()
{
    m_ui->socialButton->setEnabled(false);
    if (!IsDirectSignIn()) {
        SetScreen(0);
        return;
    }
    SetScreen(1);
    // Credentials from outside that were refused: patching stays off.
    if (m_signIn.result != GameAuthResult::None && m_signIn.result != GameAuthResult::Success)
        m_progressPage->ShowUpdateDisabled();
}

void VeskPatchUI::on_backSettingsButton_clicked()
{
    // The region may have changed on the settings screen; without a depot the boxes stay.
    (void)SelectInitialDepot();
    ShowHomeScreen();
}

void VeskPatchUI::SetScreen(int index)
{
    m_ui->screens->setCurrentIndex(index);
}

bool VeskPatchUI::IsClassicDepot() const
{
    return m_depotConfig.PatchType == kPatchTypeClassic;
}

bool VeskPatchUI::UseAlternateDepot(const PatchDepotConfig& depot)
{
    AuthSchemeFromName(depot.AuthAPI.c_str());
    const std::unique_ptr<GameAuth> auth(GameAuth::Create(ConfiguredSigningConstants()));
    return auth && auth->UseAlternateDepot(depot);
}

void VeskPatchUI::on_closeButton_clicked()
{
    close();
}

void VeskPatchUI::on_minimizeButton_clicked()
{
    showMinimized();
}

}  // namespace ZEL
