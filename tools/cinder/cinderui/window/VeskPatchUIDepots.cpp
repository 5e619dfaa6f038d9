// The window's depot choice: the configuration document, the three cascading combo boxes, the
// depot to start with, the depot's part of the window, the override fetched from the server,
// the login settings and the close guard.
#include <QCloseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QThread>
#include <QWebView>

#include <tinyxml.h>

#include <map>
#include <tuple>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/SignInQuery.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/CrashHandlerDebugSection.h"
#include "log/Logger.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

// The "Settings" element that says whether the advertising page's address carries the query
// items of the sign-in result ("1", the default) or not.
const char kAdQueryFlagElement[] = "AdUrlSignInQuery";
// An override request follows at most this many redirects, each to https.
constexpr int kMaxOverrideRedirects = 5;

// The length comes from size(), so the conversion does not stop at a first zero byte inside the
// text.
QString Text(const zel::string& text)
{
    return QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
}

// The text of a Settings child element, or the default when it is absent or empty.
std::string SettingText(const TiXmlElement* settings, const char* name, const char* fallback)
{
    const TiXmlElement* element = settings != nullptr ? settings->FirstChildElement(name) : nullptr;
    // GetText gives null for an element with no leading text, so such an element also yields the
    // fallback.
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : fallback;
}

// From the first child of that name on, the text of every following element.
void AppendUrls(const TiXmlElement* settings, const char* listName, const char* itemName,
                std::vector<std::string>& urls)
{
    const TiXmlElement* list = settings != nullptr ? settings->FirstChildElement(listName) : nullptr;
    if (list == nullptr)
        return;
    // The loop steps with an unnamed NextSiblingElement, so after the first matching item,
    // elements of any name are taken too.
    for (const TiXmlElement* item = list->FirstChildElement(itemName); item != nullptr;
         item = item->NextSiblingElement()) {
        const char* text = item->GetText();
        // An element without text adds an empty string, and nothing is cleared first: a second
        // call appends to whatever the vector already holds.
        urls.push_back(text != nullptr ? text : "");
    }
}

// An absent text gives -1, which clears the box's selection. Signals stay unblocked, so a changed
// index reaches the box's change handler, which refills the boxes below it.
int SelectText(QComboBox* box, const QString& text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(index);
    return index;
}

}  // namespace

// A document that does not parse is only logged: no depot or setting changes, and the call returns
// true.
bool VeskPatchUI::ParsePatchConfig(const char* text)
{
    TiXmlDocument document;
    document.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        GetLogger()->Log(LogLevelError, 0, 0, "The depot configuration does not parse: {0}", document.ErrorDesc());
        return true;
    }
    return ApplyPatchConfig(document);
}

bool VeskPatchUI::ApplyPatchConfig(const TiXmlDocument& document)
{
    const TiXmlElement* root = document.RootElement();
    // Any root other than "Config" counts as no document, so every setting below falls back to its
    // default.
    if (root == nullptr || root->ValueStr() != "Config")
        root = nullptr;
    const TiXmlElement* depots = root != nullptr ? root->FirstChildElement("Depots") : nullptr;
    bool result = true;
    if (depots != nullptr) {
        // Without a Depots element the depot list is left as it was and the result stays true.
        result = LoadPatchDepotConfigs(m_depots, depots);
        LogShadowedDepots();
    }

    const TiXmlElement* settings = root != nullptr ? root->FirstChildElement("Settings") : nullptr;
    // When unset, the default depot name is "0", which FindDepot finds only if some visible depot
    // is named or aliased "0".
    m_defaultDepot = SettingText(settings, "DefaultDepot", "0");
    // atoi reads a leading number: "2" turns the simple interface on, while "yes" or an empty
    // value read as 0 and turn it off.
    SetSimpleMode(std::atoi(SettingText(settings, "SimpleInterface", "0").c_str()) != 0);
    SetPatcherVersionUrl(SettingText(settings, "PatcherVersionURL", ""));
    SetSelfUpdateExe(SettingText(settings, "SelfUpdateExe", ""));
    SetAdUrl(SettingText(settings, "AdUrl", ""));
    // Only the exact text "1" turns the flag on: an absent element gives "1", but "true" or "yes"
    // turn it off.
    SetAdUrlCarriesSignInQuery(SettingText(settings, kAdQueryFlagElement, "1") == "1");
    AppendUrls(settings, "ReportingUrls", "ReportingUrl", m_reportUrls);
    AppendUrls(settings, "LogReportingUrls", "LogReportingUrl", m_logUploadUrls);
    // A Region needs both attributes non-empty. A later Region with the same name replaces the
    // earlier one's depot, and entries from earlier calls are kept.
    for (const TiXmlElement* region = settings != nullptr ? settings->FirstChildElement("Region") : nullptr;
         region != nullptr; region = region->NextSiblingElement("Region")) {
        const char* name = region->Attribute("Name");
        const char* depot = region->Attribute("Depot");
        if (name != nullptr && depot != nullptr && *name != '\0' && *depot != '\0')
            m_regionDepots[QString::fromUtf8(name)] = depot;
    }
    return result;
}

void VeskPatchUI::LogShadowedDepots() const
{
    // The boxes list the first depot of each server, environment and patch name; a later one
    // with the same three names can never be chosen there.
    std::map<std::tuple<std::string, std::string, std::string>, size_t> first;
    for (size_t i = 0; i < m_depots.size(); ++i) {
        const PatchDepotConfig& depot = m_depots[i];
        if (depot.Hidden)
            continue;
        const auto key =
            std::make_tuple(std::string(depot.PatchServerName.c_str()), std::string(depot.EnvironmentName.c_str()),
                            std::string(depot.PatchName.c_str()));
        // emplace keeps the first index for a key. For example, if visible depots 2 and 5 share
        // all three names, depot 5 is reported as shadowed by depot 2.
        const auto [it, added] = first.emplace(key, i);
        if (!added)
            GetLogger()->Log(LogLevelWarning, 0, 0,
                             "Depot {0} is shadowed by depot {1}: both are {2} / {3} / {4}; only the first is listed",
                             depot.Name.c_str(), m_depots[it->second].Name.c_str(), depot.PatchServerName.c_str(),
                             depot.EnvironmentName.c_str(), depot.PatchName.c_str());
    }
}

void VeskPatchUI::SetAdUrl(const std::string& url)
{
    if (url != m_adUrl)
        m_adUrl = url;
}

void VeskPatchUI::SetSimpleMode(bool simple)
{
    m_simpleMode = simple;
    // The versions box is hidden along with the three depot boxes.
    for (QComboBox* box :
         {m_ui->combo_patch_servers, m_ui->combo_environments, m_ui->combo_patches, m_ui->combo_versions}) {
        box->setEnabled(!simple);
        box->setVisible(!simple);
    }
    // The page offers one "patch and play" button in the simple interface, before any run too.
    if (m_progressPage != nullptr)
        m_progressPage->SetSimpleMode(simple);
}

void VeskPatchUI::FillPatchServers()
{
    QComboBox* box = m_ui->combo_patch_servers;
    // With signals blocked, clearing and adding items runs no handler per item; the handler runs
    // once below with the final index.
    box->blockSignals(true);
    box->clear();
    for (const PatchDepotConfig& depot : m_depots) {
        const QString server = Text(depot.PatchServerName);
        if (!depot.Hidden && box->findText(server, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box->addItem(server);
    }
    box->blockSignals(false);
    // Runs even when every depot is hidden and the box is empty. The empty text then leaves the
    // boxes below empty, and the patch handler finds no item data and returns.
    on_combo_patch_servers_currentIndexChanged(box->currentIndex());
}

void VeskPatchUI::on_combo_patch_servers_currentIndexChanged(int)
{
    const QString server = m_ui->combo_patch_servers->currentText();
    QComboBox* box = m_ui->combo_environments;
    box->blockSignals(true);
    box->clear();
    for (const PatchDepotConfig& depot : m_depots) {
        const QString environment = Text(depot.EnvironmentName);
        // Only environments of the chosen server are listed, each name once, in the order their
        // first depot appears.
        if (!depot.Hidden && Text(depot.PatchServerName) == server &&
            box->findText(environment, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box->addItem(environment);
    }
    box->blockSignals(false);
    on_combo_environments_currentIndexChanged(box->currentIndex());
}

void VeskPatchUI::on_combo_environments_currentIndexChanged(int)
{
    const QString server = m_ui->combo_patch_servers->currentText();
    const QString environment = m_ui->combo_environments->currentText();
    QComboBox* box = m_ui->combo_patches;
    box->blockSignals(true);
    box->clear();
    for (size_t i = 0; i < m_depots.size(); ++i) {
        const PatchDepotConfig& depot = m_depots[i];
        const QString patch = Text(depot.PatchName);
        if (!depot.Hidden && Text(depot.PatchServerName) == server && Text(depot.EnvironmentName) == environment &&
            box->findText(patch, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            box->addItem(patch, static_cast<int>(i));
    }
    box->blockSignals(false);
    on_combo_patches_currentIndexChanged(box->currentIndex());
}

void VeskPatchUI::on_combo_patches_currentIndexChanged(int)
{
    // While a task runs, a change in the box does not switch the depot or rebuild the window.
    if (IsTaskRunning() || m_depots.empty())
        return;
    bool ok = false;
    const int index = m_ui->combo_patches->currentData().toInt(&ok);
    if (!ok || index < 0 || static_cast<size_t>(index) >= m_depots.size())
        return;
    // m_depotConfig is a copy, so later edits to m_depots reach it only when it is copied again,
    // as the override reply does.
    m_depotConfig = m_depots[static_cast<size_t>(index)];
    SetupCurrentPatchUI();
}

int VeskPatchUI::FindDepot(const std::string& name) const
{
    // An empty name returns at once, so an empty Alias never matches an empty request.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < m_depots.size(); ++i) {
        const PatchDepotConfig& depot = m_depots[i];
        // Hidden depots are never found; the first visible depot whose Name or Alias matches wins.
        if (!depot.Hidden && (name == depot.Name.c_str() || name == depot.Alias.c_str()))
            return static_cast<int>(i);
    }
    return -1;
}

int VeskPatchUI::FindDepotForRegion(const QString& region) const
{
    // A region not in the map gives -1, so the caller moves on to its next fallback.
    if (region.isEmpty() || !m_regionDepots.contains(region))
        return -1;
    return FindDepot(m_regionDepots.value(region));
}

int VeskPatchUI::SelectInitialDepot()
{
    return SelectInitialDepot(m_settings->Region());
}

int VeskPatchUI::SelectInitialDepot(const QString& region)
{
    // The last depot is read from the INI file on every call. SaveLoginSettings writes it there as
    // the depot's Name.
    const QString lastDepot = QSettings(PatcherConfigPath(), QSettings::IniFormat)
                                  .value(QStringLiteral("Patcher/LastDepot"), QString())
                                  .toString();
    int result = -1;
    // The fallback order is: requested depot, else the region's depot, then the last depot, then
    // the default depot, then index 0. For example, with no request and the region's depot
    // missing, a saved last depot found at index 3 gives 3.
    if (!m_requestedDepot.empty()) {
        result = FindDepot(m_requestedDepot);
        if (result < 0)
            return -1;  // a depot asked for by name that does not exist is an error, not a fallback
    } else {
        result = FindDepotForRegion(region);
    }
    if (result < 0)
        result = FindDepot(lastDepot.toStdString());
    if (result < 0)
        result = FindDepot(m_defaultDepot);
    // Index 0 is taken whenever the list is not empty, even if the other lookups all failed.
    if (result < 0 && !m_depots.empty())
        result = 0;
    if (result >= 0) {
        const PatchDepotConfig& chosen = m_depots[static_cast<size_t>(result)];
        // When UseAlternateDepot agrees, the chosen depot's DelayedAuthDepot replaces it, but only
        // if FindDepot finds that depot; otherwise the first choice stands.
        if (!chosen.DelayedAuthDepot.empty() && UseAlternateDepot(chosen)) {
            const int alternate = FindDepot(chosen.DelayedAuthDepot.c_str());
            if (alternate >= 0)
                result = alternate;
        }
    }
    if (result < 0)
        return result;
    const PatchDepotConfig& depot = m_depots[static_cast<size_t>(result)];
    // The boxes are set from the top down, because each change refills the next box before that
    // box is searched.
    SelectText(m_ui->combo_patch_servers, Text(depot.PatchServerName));
    SelectText(m_ui->combo_environments, Text(depot.EnvironmentName));
    SelectText(m_ui->combo_patches, Text(depot.PatchName));
    return result;
}

int VeskPatchUI::GetCurrentAuthMode() const
{
    // The game mode is clamped at 0 first. With game -1 and patch 2 the mode is 2; with both -1 it
    // is 0.
    return std::max(std::max(m_depotConfig.GameAuthentication, 0), m_depotConfig.PatchAuthentication);
}

bool VeskPatchUI::IsCurrentAuthModeDelayed() const
{
    return !m_depotConfig.DelayedAuthUrl.empty();
}

void VeskPatchUI::SetupCurrentPatchUI()
{
    // The sign-in is reset on every depot change, including the change made by the initial
    // selection.
    m_signIn.Reset();  // a depot change forgets the sign-in
    const QString settingsDirectory = Text(m_depotConfig.SettingsDirectory);
    // The directory name is set before Load so that the settings are read from the new depot's
    // directory.
    SetSettingsDirectoryName(settingsDirectory);
    m_settings->Load();
    SetDebugSectionValue(u"SettingsPath", settingsDirectory.toStdU16String().c_str());
    // The channel values are zeroed, so the launch command line carries zeros until something sets
    // them again.
    m_channelPid = 0;
    m_channelMapping = 0;

    const int mode = GetCurrentAuthMode();
    const bool delayed = IsCurrentAuthModeDelayed();
    SetupAuthSection(mode, delayed);

    QString announcements = Text(m_depotConfig.AnnouncementUrl);
    // Every "_en" in the address is replaced. For example, "news_en.html" with language code "de"
    // becomes "news_de.html".
    announcements.replace(QStringLiteral("_en"), QLatin1Char('_') + m_settings->LanguageCode());
    m_ui->webViewAnnouncements->setUrl(QUrl(announcements));

    if (!delayed && mode != 0) {
        if (m_ui->username->text().isEmpty())
            m_ui->username->setFocus();
        else
            m_ui->password->setFocus();
    }
    // The stack leaves page 0 only in the simple interface for a depot with a DelayedAuthDepot:
    // page 1 when sign-in is delayed, page 2 otherwise.
    if (!m_simpleMode || m_depotConfig.DelayedAuthDepot.empty())
        m_ui->anonLoginStack->setCurrentIndex(0);
    else
        m_ui->anonLoginStack->setCurrentIndex(delayed ? 1 : 2);
    m_ui->anonLoginStack->repaint();
    m_ui->launchRATButton->setVisible(!m_depotConfig.RATExecutable.empty());

    ApplyPlayButtonText();
    if (!m_depotConfig.ConfigOverrideUrl.empty()) {
        // The redirect count restarts for each depot's override, so redirects of an earlier
        // request do not count against it.
        m_overrideRedirects = 0;
        RequestConfigOverride(Text(m_depotConfig.ConfigOverrideUrl));
    }
}

void VeskPatchUI::SetupAuthSection(int mode, bool delayed)
{
    // Modes 0 and 3, or any delayed mode, show the EULA page instead of the username and password
    // fields; only mode 2 adds the second-factor widgets.
    const bool fields = !delayed && mode != 0 && mode != 3;
    const bool secondFactor = !delayed && mode == 2;
    if (fields) {
        m_ui->noUsername->hide();
        m_ui->username->show();
        for (QWidget* widget :
             std::initializer_list<QWidget*>{m_ui->password, m_ui->passwordLabel, m_ui->forgotPasswordLink}) {
            widget->setEnabled(true);
            widget->show();
        }
        for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->secondFactor, m_ui->authorizationCodeLabel,
                                                               m_ui->authorizationCodeHelp})
            widget->setVisible(secondFactor);
        m_ui->authSectionStack->setCurrentIndex(0);
    } else {
        const bool clicked = QSettings(PatcherConfigPath(), QSettings::IniFormat)
                                 .value(QStringLiteral("Patcher/EULAClicked"), false)
                                 .toBool();
        // Signals are blocked so that restoring the stored state neither rewrites the INI file nor
        // runs the checkbox handler.
        m_ui->EULACheckbox->blockSignals(true);
        m_ui->EULACheckbox->setChecked(clicked);
        m_ui->EULACheckbox->blockSignals(false);
        m_ui->authSectionStack->setCurrentIndex(1);
    }
    m_ui->authSectionStack->repaint();
    // This is read after the page switch, so CanSignIn sees the page that is now current.
    m_ui->loginButton->setEnabled(CanSignIn());
}

bool VeskPatchUI::CanSignIn() const
{
    // Sign-in is refused only on the EULA page while its box is unchecked; the fields page always
    // allows it here.
    return !(m_ui->authSectionStack->currentIndex() == 1 && !m_ui->EULACheckbox->isChecked());
}

void VeskPatchUI::on_EULACheckbox_stateChanged(int)
{
    const bool checked = m_ui->EULACheckbox->isChecked();
    // Each toggle is written to the INI file at once, and SetupAuthSection reads it back on the
    // next depot change.
    QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue(QStringLiteral("Patcher/EULAClicked"), checked);
    if (m_ui->loginButton->isEnabled() != checked)
        m_ui->loginButton->setEnabled(checked);
}

void VeskPatchUI::RequestConfigOverride(const QString& address)
{
    // The override changes server addresses: it is taken only from a server whose certificate
    // checks out.
    const QUrl url(address);
    // Redirect targets come back through here as well, so an http redirect is refused in the same
    // way.
    if (url.scheme() != QLatin1String("https")) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "Configuration override {0} refused: not https", address.toStdString());
        emit signal_configOverrideDone(false);
        return;
    }
    m_configOverrideManager->get(QNetworkRequest(url));
}

void VeskPatchUI::slot_configOverrideRetrieved(QNetworkReply* reply)
{
    if (reply == nullptr)
        return;
    // The reply is released with deleteLater on every return path, so it is not deleted while Qt
    // still uses it during the reply's signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (reply->error() != QNetworkReply::NoError) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "Configuration override not read from {0}: {1}",
                         reply->url().toString().toStdString(), reply->errorString().toStdString());
        emit signal_configOverrideDone(false);
        return;
    }
    // A redirect answer is not read as a body. It is followed by a new request made in code.
    const QUrl redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!redirect.isEmpty() && redirect != reply->url()) {
        // The count rises before the check. Redirects 1 to 5 are followed and the sixth stops the
        // request.
        if (++m_overrideRedirects > kMaxOverrideRedirects) {
            GetLogger()->Log(LogLevelWarning, 0, 0, "Configuration override: more than {0} redirects, stopped",
                             kMaxOverrideRedirects);
            emit signal_configOverrideDone(false);
            return;
        }
        // resolved() turns a relative redirect target into a full address, based on the reply's
        // own address.
        RequestConfigOverride(reply->url().resolved(redirect).toString());
        return;
    }
    const QByteArray body = reply->readAll();
    TiXmlDocument document;
    document.Parse(body.constData(), nullptr, TIXML_ENCODING_UTF8);
    // The body must have the same Config/Depots shape as the main configuration; anything else
    // reports failure and changes nothing.
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    const TiXmlElement* depots =
        root != nullptr && root->ValueStr() == "Config" ? root->FirstChildElement("Depots") : nullptr;
    if (depots == nullptr) {
        emit signal_configOverrideDone(false);
        return;
    }
    // Every child element of Depots is applied, whatever its tag; an element that names no known
    // depot changes nothing.
    for (const TiXmlElement* element = depots->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
        ApplyConfigOverrideDepot(element);
    // The current depot is copied again so that it picks up the override. The window is not
    // rebuilt for it.
    bool ok = false;
    const int index = m_ui->combo_patches->currentData().toInt(&ok);
    if (ok && index >= 0 && static_cast<size_t>(index) < m_depots.size())
        m_depotConfig = m_depots[static_cast<size_t>(index)];
    emit signal_configOverrideDone(true);
}

void VeskPatchUI::ApplyConfigOverrideDepot(const TiXmlElement* element)
{
    const char* name = element->Attribute("Name");
    // An element without a Name attribute is skipped.
    if (name == nullptr)
        return;
    const int index = FindPatchDepot(m_depots, name);
    if (index >= 0)
        ApplyPatchDepotOverride(m_depots[static_cast<size_t>(index)], element);
}

void VeskPatchUI::SaveLoginSettings()
{
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Patcher/Login"), m_ui->username->text());
    settings.setValue(QStringLiteral("Patcher/LastDepot"), Text(m_depotConfig.Name));
    // The group is removed before it is rewritten, so keys absent from the new query do not
    // survive from an earlier sign-in.
    settings.remove(QLatin1String(kSignInQueryGroup));
    settings.beginGroup(QLatin1String(kSignInQueryGroup));
    // m_webQuery is split as "a=1&b=2". Values are stored as they are, with no percent-decoding.
    for (const QString& part : m_webQuery.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        // Parts without exactly one '=' are dropped, such as "flag" or "k=v=w".
        if (pieces.size() == 2)
            settings.setValue(pieces[0], pieces[1]);
    }
}

void VeskPatchUI::ConfigureDirector(PatchingDirector& director, bool withSignIn)
{
    // The login is kept in a local string so the pointer passed to SetAuthStrings stays valid for
    // the whole call.
    const std::string login = withSignIn ? m_loginName.toStdString() : std::string();
    director.SetAuthStrings(login.c_str(), withSignIn ? m_signIn.authToken.c_str() : "");
    director.SetCookie(withSignIn ? m_signIn.patchCookie.c_str() : "");
    // The director's two further strings stay empty: nothing sets them.
    director.SetMaxDownloadSpeed(m_settings->MaxDownloadSpeed());
    // The window's own hosts come first, then the depot's; duplicates are kept.
    zel::vector<zel::string> hosts;
    for (const std::string& host : m_hosts)
        hosts.push_back(zel::string(host.c_str()));
    for (const zel::string& host : m_depotConfig.Hosts)
        hosts.push_back(host);
    director.SetHostList(hosts);
}

void VeskPatchUI::closeEvent(QCloseEvent* event)
{
    if (!IsTaskRunning()) {
        event->accept();
        return;
    }
    // While a task runs, the close is always refused here; the window can only close later, once
    // the task has ended.
    event->ignore();
    // A sign-in or the self-version check is no patch: there is nothing to ask about, and the
    // window goes once that task has ended (a refused sign-in from outside closes this way).
    const bool runsVersionsOrPatch = m_taskType != TaskSignIn && m_taskType != TaskSelfVersion;
    // Declining the confirmation leaves the task running and the window open.
    if (runsVersionsOrPatch && !ConfirmCancel())
        return;
    // Both flags are set before the cancel is sent, so the end of the task finds the pending close
    // already in place.
    m_closeWhenIdle = true;
    m_cancelRequested = true;
    // The sleep below blocks the GUI thread for its whole length.
    if (CancelPatchRun()) {
        // Gives the cancel command time to reach the worker before the window goes on.
        QThread::msleep(250);
    }
}

}  // namespace ZEL
