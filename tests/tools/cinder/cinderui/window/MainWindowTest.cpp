// The main window in this process: its form, the depot cascade and the depot to start with,
// the login section of each sign-in mode, a language change, the login settings, the close
// guard, and a screenshot of every page.
#include "cinder/cinderui/window/VeskPatchUI.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSettings>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include "WindowTestSupport.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/cinderui/window/PulsingLabel.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/InstanceRegistry.h"
#include "support/RecordingLogger.h"
#include "ui_veskpatchui.h"

namespace ZEL {
namespace {

using test::kDepotsDocument;

class MainWindowTest : public testing::Test {
protected:
    // A window with the test document loaded, as the launcher builds it before Start.
    std::unique_ptr<VeskPatchUI> MakeWindow(const char* document = kDepotsDocument)
    {
        auto window = std::make_unique<VeskPatchUI>();
        window->ApplySettings();
        window->ParsePatchConfig(document);
        return window;
    }
    void WriteSetting(const QString& key, const QVariant& value)
    {
        QSettings(PatcherConfigPath(), QSettings::IniFormat).setValue(key, value);
    }
    static QStringList Items(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        return items;
    }

    test::WindowEnvironment m_environment;
};

TEST_F(MainWindowTest, TheFormIsBuiltWithItsNamesTextsAndPictures)
{
    auto window = MakeWindow();
    Ui::veskpatchuiClass* ui = window->Form();
    EXPECT_EQ("veskpatchuiClass", window->objectName());
    EXPECT_EQ(QSize(810, 620), window->size());
    EXPECT_EQ("VESK - Patcher", window->windowTitle());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(GetBuildVersionString(), ui->versionLabel->text());
    EXPECT_FALSE(ui->mainBackground->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(QSize(810, 620), ui->mainBackground->pixmap(Qt::ReturnByValue).size());
    EXPECT_EQ(QSize(229, 404), ui->adsOverlay->pixmap(Qt::ReturnByValue).size());
    EXPECT_TRUE(ui->adsOverlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(5, ui->screens->count());
    EXPECT_EQ("LOGIN", ui->loginButton->text());
    EXPECT_EQ("This is some long text", ui->combo_versions->itemText(0));
    EXPECT_EQ("bigButtonBackground", ui->loginButtonBackground->property("veskType").toString());
    EXPECT_EQ("(optional)", ui->secondFactor->PlaceholderText());
    EXPECT_FALSE(ui->username->PlaceholderText().isEmpty());
    EXPECT_TRUE(ui->checkBoxEnableP2P->isHidden());
    EXPECT_TRUE(ui->koreanWebView->isHidden());
    EXPECT_TRUE(ui->downloadProgress->isHidden());
    // The glow lies centred on the login button; the button lies over its background picture.
    auto* glow = ui->loginButton->findChild<PulsingLabel*>();
    ASSERT_NE(nullptr, glow);
    EXPECT_EQ(QRect(0, 0, 245, 57), glow->geometry());
    QWidgetList order;
    for (QObject* child : ui->loginPage->children())
        if (child->isWidgetType())
            order.append(static_cast<QWidget*>(child));
    EXPECT_LT(order.indexOf(ui->loginButtonBackground), order.indexOf(ui->loginButton));
    // The fonts the form names reach the shipped font files.
    EXPECT_EQ("DejaVu Serif", QFontInfo(ui->accountNameLabel->font()).family());
    // Tab order of the credential fields.
    EXPECT_EQ(ui->password, ui->username->nextInFocusChain());
    // The depot boxes lie beside the login button and its background, not over them, and stay
    // within the pages (as wide as the stack that holds them; a page not shown is not laid out).
    for (QComboBox* box : {ui->combo_patch_servers, ui->combo_environments, ui->combo_patches}) {
        EXPECT_FALSE(box->geometry().intersects(ui->loginButton->geometry())) << box->objectName().toStdString();
        EXPECT_FALSE(box->geometry().intersects(ui->loginButtonBackground->geometry()))
            << box->objectName().toStdString();
        EXPECT_LE(box->geometry().right(), ui->screens->width() - 1) << box->objectName().toStdString();
    }
    EXPECT_EQ(ui->loginButton->geometry(), ui->loginButtonBackground->geometry());
    EXPECT_EQ(ui->loginButton->geometry().center().x(), ui->anonLoginStack->geometry().center().x());
}

TEST_F(MainWindowTest, TheCascadeListsVisibleDepotsFirstOneWinning)
{
    // The window installs its own process logger: the recording one comes after it.
    auto window = std::make_unique<VeskPatchUI>();
    bool shadowed = false;
    {
        test::ScopedRecordingLogger log;
        window->ApplySettings();
        window->ParsePatchConfig(kDepotsDocument);
        for (const auto& line : log->lines)
            shadowed = shadowed || (line.text.find("Twin is shadowed by depot LiveEU") != std::string::npos);
    }
    window->FillPatchServers();
    Ui::veskpatchuiClass* ui = window->Form();
    EXPECT_EQ(QStringList({"External", "Internal"}), Items(ui->combo_patch_servers));
    EXPECT_EQ(QStringList({"Europe", "North America"}), Items(ui->combo_environments));
    EXPECT_EQ(QStringList({"Release", "Beta", "Guest"}), Items(ui->combo_patches));
    EXPECT_EQ("LiveEU", std::string(window->CurrentDepot().Name.c_str()));

    ui->combo_patch_servers->setCurrentIndex(1);  // Internal: Secret is hidden
    EXPECT_EQ(QStringList({"QA"}), Items(ui->combo_environments));
    EXPECT_EQ(QStringList({"Outside"}), Items(ui->combo_patches));
    EXPECT_EQ("Outside", std::string(window->CurrentDepot().Name.c_str()));

    // Twin repeats LiveEU's names: it is never listed, and the load said so.
    EXPECT_TRUE(shadowed);
}

TEST_F(MainWindowTest, TheFirstDepotComesFromOptionRegionLastDepotDefaultOrFirst)
{
    const struct {
        const char* requested;
        const char* region;
        const char* lastDepot;
        const char* defaultDepot;
        const char* expected;  // null: none, "Failed to find area"
    } rows[] = {
        {"LiveNA", "europe", "Beta", "Beta", "LiveNA"},
        {"B", "", "", "", "Beta"},               // by alias
        {"Nowhere", "europe", "", "", nullptr},  // no fallback for a requested depot
        {"Secret", "", "", "", nullptr},         // hidden even by name
        {"", "europe", "LiveNA", "Beta", "LiveEU"},
        {"", "ru", "LiveNA", "Beta", "LiveNA"},  // region's depot missing: last depot
        {"", "ru", "Secret", "Beta", "Beta"},    // last depot hidden: default
        {"", "ru", "", "Nowhere", "LiveEU"},     // nothing: the first depot
        {"", "ru", "", "0", "LiveEU"},
        {"Twin", "", "", "", "LiveEU"},  // found, but the boxes can only show the first
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.requested) + "|" + row.region + "|" + row.lastDepot + "|" + row.defaultDepot);
        // The region is the start folder's; the last depot was saved in the folder of the depot
        // the boxes list first (LiveEU's, the application-data folder itself).
        WriteSetting(QStringLiteral("Patcher/Region"), QString::fromLatin1(row.region));
        SetSettingsDirectoryName(QString());
        WriteSetting(QStringLiteral("Patcher/LastDepot"), QString::fromLatin1(row.lastDepot));
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        std::string document = kDepotsDocument;
        document.replace(document.find("<DefaultDepot>Beta"), 18, std::string("<DefaultDepot>") + row.defaultDepot);
        auto window = MakeWindow(document.c_str());
        window->SetRequestedDepot(row.requested);
        const bool started = window->Start();
        EXPECT_EQ(row.expected != nullptr, started);
        if (row.expected != nullptr)
            EXPECT_EQ(row.expected, std::string(window->CurrentDepot().Name.c_str()));
        else
            EXPECT_EQ("Failed to find area", window->GetErrorText().toStdString());
        SetSettingsDirectoryName(QStringLiteral("VESK"));
    }
    auto empty = MakeWindow("<Config><Depots/></Config>");
    EXPECT_FALSE(empty->Start());
    EXPECT_EQ("Failed to find area", empty->GetErrorText().toStdString());
    auto broken = MakeWindow("<Config><Depots>");
    EXPECT_FALSE(broken->Start());
}

// The shipped configuration: the player's region picks the depot, and the maker's back end sends
// a player without a stored login to the region's guest depot, and one with a login back.
TEST_F(MainWindowTest, TheDelayedAuthSwitchOfTheShippedConfiguration)
{
    const std::string shipped = test::TempFolder::Read(ZEL_SHIPPED_CONFIG);
    const struct {
        const char* requested;
        const char* region;
        const char* login;
        const char* expected;
    } rows[] = {
        {"", "europe", "", "LiveEUAnonymous"},
        {"", "europe", "ada@example.com", "LiveEU"},
        {"", "us", "", "LiveNAAnonymous"},
        {"LiveNAAnonymous", "", "ada@example.com", "LiveNA"},
        {"LiveNAAnonymous", "", "", "LiveNAAnonymous"},
        {"", "ru", "", "LiveEUAnonymous"},  // its default names no depot: the first one, then the switch
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.requested) + "|" + row.region + "|" + row.login);
        WriteSetting(QStringLiteral("Patcher/Region"), QString::fromLatin1(row.region));
        SetSettingsDirectoryName(QString());  // no shipped depot names a settings folder
        WriteSetting(QStringLiteral("Patcher/Login"), QString::fromLatin1(row.login));
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        auto window = MakeWindow(shipped.c_str());
        window->SetRequestedDepot(row.requested);
        // The shipped version and advertising servers are not asked under test.
        window->SetNoUpdate(true);
        window->SetAdUrl("");
        ASSERT_TRUE(window->Start());
        EXPECT_EQ(row.expected, std::string(window->CurrentDepot().Name.c_str()));
        EXPECT_TRUE(window->SimpleMode());
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        window.reset();
        SetSettingsDirectoryName(QStringLiteral("VESK"));
    }
}

// A depot of the publisher's launcher in the simple interface runs only with the area arguments;
// otherwise the publisher's launcher is (re)started in its place.
TEST_F(MainWindowTest, ThePublisherLauncherHandOff)
{
    const std::string document =
        "<Config><Depots><Pub Name=\"Pub\"><AuthAPI>vantel</AuthAPI>"
        "<PatchAuthentication>3</PatchAuthentication></Pub></Depots></Config>";
    const struct {
        bool simple;
        std::vector<std::string> arguments;
        bool started;
        const char* error;
    } rows[] = {
        {true, {"veskpatch", "-AreaID", "5", "-AreaIP", "10.1.2.3"}, true, ""},
        {false, {"veskpatch"}, true, ""},                                 // never without the simple interface
        {true, {"veskpatch"}, false, "Failed to start Vantel launcher"},  // its stop tool is not installed here
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.size());
        auto window = MakeWindow(document.c_str());
        window->Settings()->SetProcessArguments(row.arguments);
        window->SetSimpleMode(row.simple);
        EXPECT_EQ(row.started, window->Start());
        EXPECT_EQ(row.error, window->GetErrorText().toStdString());
        window.reset();
        SetSettingsDirectoryName(QStringLiteral("VESK"));
    }
}

TEST_F(MainWindowTest, TheLoginSectionFollowsTheSignInMode)
{
    auto window = MakeWindow();
    window->show();
    Ui::veskpatchuiClass* ui = window->Form();
    const struct {
        int mode;
        bool delayed;
        int page;
        bool password;
        bool secondFactor;
    } rows[] = {
        {1, false, 0, true, false},  {2, false, 0, true, true},  {0, false, 1, false, false},
        {3, false, 1, false, false}, {2, true, 1, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + (row.delayed ? " delayed" : ""));
        window->SetupAuthSection(row.mode, row.delayed);
        EXPECT_EQ(row.page, ui->authSectionStack->currentIndex());
        if (row.page == 0) {
            EXPECT_EQ(row.password, ui->password->isVisible());
            EXPECT_EQ(row.secondFactor, ui->secondFactor->isVisible());
            EXPECT_EQ(row.secondFactor, ui->authorizationCodeLabel->isVisible());
            EXPECT_FALSE(ui->noUsername->isVisible());
            EXPECT_TRUE(ui->loginButton->isEnabled());
        } else {
            // Terms not accepted yet: no sign-in.
            EXPECT_FALSE(window->CanSignIn());
            EXPECT_FALSE(ui->loginButton->isEnabled());
        }
    }
    ui->EULACheckbox->setChecked(true);
    EXPECT_TRUE(ui->loginButton->isEnabled());
    EXPECT_TRUE(QSettings(PatcherConfigPath(), QSettings::IniFormat).value("Patcher/EULAClicked").toBool());
    window->SetupAuthSection(3, false);
    EXPECT_TRUE(ui->EULACheckbox->isChecked());  // remembered
    EXPECT_TRUE(window->CanSignIn());
}

TEST_F(MainWindowTest, ADepotChangeRebuildsTheDepotsPartOfTheWindow)
{
    // LiveEU keeps its settings straight in the application-data folder.
    SetSettingsDirectoryName(QString());
    WriteSetting(QStringLiteral("Patcher/Language"), QStringLiteral("German"));
    SetSettingsDirectoryName(QStringLiteral("VESK"));
    auto window = MakeWindow();
    window->SetRequestedDepot("LiveEU");
    ASSERT_TRUE(window->Start());
    Ui::veskpatchuiClass* ui = window->Form();
    // Announcements in the player's language.
    EXPECT_EQ("https://news.vesk.example/eu/news_de.html?lang_de",
              ui->webViewAnnouncements->page()->mainFrame()->requestedUrl().toString());
    EXPECT_EQ("LOGIN", ui->loginButton->text());
    EXPECT_TRUE(ui->launchRATButton->isHidden());
    EXPECT_EQ(0, ui->anonLoginStack->currentIndex());

    ui->combo_environments->setCurrentText("North America");
    EXPECT_EQ("LiveNA", std::string(window->CurrentDepot().Name.c_str()));
    EXPECT_FALSE(ui->launchRATButton->isHidden());

    ui->combo_environments->setCurrentText("Europe");
    ui->combo_patches->setCurrentText("Guest");
    EXPECT_EQ("ALS GAST SPIELEN", ui->loginButton->text());  // in the stored language
    EXPECT_EQ(1, ui->authSectionStack->currentIndex());      // the guest introduction

    ui->combo_patches->setCurrentText("Beta");  // no sign-in
    EXPECT_EQ("PLAY", ui->loginButton->text());
    EXPECT_EQ(QStringLiteral("VESK Beta"), SettingsDirectory().section('/', -1));
}

TEST_F(MainWindowTest, TheGuestSwitchInTheSimpleInterface)
{
    std::string document = kDepotsDocument;
    document.replace(document.find("<DefaultDepot>"), 0, "<SimpleInterface>1</SimpleInterface>");
    auto window = MakeWindow(document.c_str());
    window->SetRequestedDepot("Guest");
    ASSERT_TRUE(window->Start());
    Ui::veskpatchuiClass* ui = window->Form();
    EXPECT_TRUE(window->SimpleMode());
    EXPECT_TRUE(ui->combo_patches->isHidden());
    EXPECT_EQ(1, ui->anonLoginStack->currentIndex());  // "Have an account?"
    EXPECT_EQ(1, ui->authSectionStack->currentIndex());
    EXPECT_EQ(0, ui->screens->currentIndex());
    window->show();
    EXPECT_TRUE(test::SaveScreenshot(*window, "guest_page"));
}

TEST_F(MainWindowTest, ALanguageChangeKeepsTheDepotAndThePlayText)
{
    auto window = MakeWindow();
    window->SetRequestedDepot("Guest");
    ASSERT_TRUE(window->Start());
    Ui::veskpatchuiClass* ui = window->Form();
    ASSERT_EQ("PLAY AS GUEST", ui->loginButton->text());
    const int patches = ui->combo_patches->currentIndex();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ("PLAY AS GUEST", ui->loginButton->text());
    EXPECT_EQ(patches, ui->combo_patches->currentIndex());
    EXPECT_EQ("Guest", std::string(window->CurrentDepot().Name.c_str()));
    EXPECT_EQ("This is some long text", ui->combo_versions->itemText(0));
    EXPECT_EQ(GetBuildVersionString(), ui->versionLabel->text());

    auto beta = MakeWindow();
    beta->SetRequestedDepot("Beta");
    ASSERT_TRUE(beta->Start());
    QCoreApplication::sendEvent(beta.get(), &change);
    EXPECT_EQ("PLAY", beta->Form()->loginButton->text());
    EXPECT_EQ("(optional)", beta->Form()->secondFactor->PlaceholderText());
}

TEST_F(MainWindowTest, LoginSettingsAndHostsLiveInTheSettingsFile)
{
    WriteSetting(QStringLiteral("Patcher/Login"), QStringLiteral("ada@example.com"));
    WriteSetting(QStringLiteral("Hosts/one"), QStringLiteral("a.test:443:127.0.0.1"));
    WriteSetting(QStringLiteral("SignInQuery/uid"), QStringLiteral("42"));
    {
        auto window = MakeWindow();
        EXPECT_EQ("ada@example.com", window->Form()->username->text());
        EXPECT_EQ(std::vector<std::string>{"a.test:443:127.0.0.1"}, window->Hosts());
        EXPECT_EQ("uid=42", window->WebQuery());
        window->SetRequestedDepot("LiveEU");
        ASSERT_TRUE(window->Start());

        PatchingDirector director(nullptr);
        window->ConfigureDirector(director, false);
        const zel::vector<zel::string>& hosts = director.GetStringList();
        ASSERT_EQ(2u, hosts.size());
        EXPECT_STREQ("a.test:443:127.0.0.1", hosts[0].c_str());
        EXPECT_STREQ("patch.vesk.example:443:127.0.0.1", hosts[1].c_str());
        window->Form()->username->setText("grace@example.com");
    }
    // LiveEU names no settings folder: its files lie straight in the application-data folder.
    QSettings settings(PatcherConfigPath(), QSettings::IniFormat);
    EXPECT_EQ(m_environment.Folder().Path() / "config/veskpatch.cfg", PatcherConfigPath().toStdString());
    EXPECT_EQ("grace@example.com", settings.value("Patcher/Login").toString());
    EXPECT_EQ("LiveEU", settings.value("Patcher/LastDepot").toString());
    EXPECT_EQ("42", settings.value("SignInQuery/uid").toString());
}

TEST_F(MainWindowTest, StartPicksTheTaskbarAndTheHomeScreen)
{
    auto* recorded = new test::RecordingTaskbar;
    VeskPatchUI::SetTaskbarFactory([recorded] { return std::unique_ptr<TaskbarProgress>(recorded); });
    auto window = MakeWindow();
    window->SetSimpleMode(true);
    window->SetRequestedDepot("Outside");
    ASSERT_TRUE(window->Start());
    VeskPatchUI::SetTaskbarFactory(nullptr);
    EXPECT_EQ(recorded, window->Taskbar());
    EXPECT_TRUE(window->IsDirectSignIn());
    EXPECT_EQ(1, window->Form()->screens->currentIndex());  // credentials from outside: the patch page
    // Without a self-version check the sign-in starts at once, without the login page.
    EXPECT_EQ(VeskPatchUI::TaskSignIn, window->TaskTypeRunning());
    EXPECT_FALSE(window->Form()->socialButton->isEnabled());
    EXPECT_EQ("morva-vesk", QGuiApplication::desktopFileName());

    // A depot whose player signs in on the login page starts nothing.
    auto login = MakeWindow();
    login->SetSimpleMode(true);
    login->SetRequestedDepot("LiveNA");
    ASSERT_TRUE(login->Start());
    EXPECT_FALSE(login->IsDirectSignIn());
    EXPECT_EQ(VeskPatchUI::TaskNone, login->TaskTypeRunning());
    EXPECT_EQ(0, login->Form()->screens->currentIndex());
}

// The small operations many flows use: the depot's kind, the error box, the page shown, and
// the home screen of each depot (a refused sign-in from outside leaves patching off).
TEST_F(MainWindowTest, TheSmallWindowOperations)
{
    const std::string document =
        "<Config><Depots>"
        "<D0 Name=\"D0\"><PatchName>Classic</PatchName><PatchType>classic</PatchType></D0>"
        "<D1 Name=\"D1\"><PatchName>Http</PatchName><PatchType>httpstreaming</PatchType></D1>"
        "<D2 Name=\"D2\"><PatchName>NetSession</PatchName><PatchType>akamaistreaming</PatchType></D2>"
        "<D3 Name=\"D3\"><PatchName>Grid</PatchName><PatchType>gridloadstreaming</PatchType></D3>"
        "</Depots></Config>";
    {
        auto kinds = MakeWindow(document.c_str());
        kinds->FillPatchServers();
        const struct {
            const char* patch;
            bool classic;
        } rows[] = {{"Classic", true}, {"Http", false}, {"NetSession", false}, {"Grid", false}, {"Classic", true}};
        for (const auto& row : rows) {
            SCOPED_TRACE(row.patch);
            kinds->Form()->combo_patches->setCurrentText(QString::fromLatin1(row.patch));
            ASSERT_EQ(row.patch, std::string(kinds->CurrentDepot().PatchName.c_str()));
            EXPECT_EQ(row.classic, kinds->IsClassicDepot());
            EXPECT_EQ(!row.classic, kinds->IsStreamingDepot());
        }
    }

    auto window = MakeWindow();
    Ui::veskpatchuiClass* ui = window->Form();
    std::vector<MessageBoxRecord> boxes;
    SetMessageBoxScript([&boxes](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return QMessageBox::Ok;
    });
    window->ShowError(QStringLiteral("Launch Failed"), QStringLiteral("VESK has failed to launch. (Error #1019)"));
    SetMessageBoxScript(nullptr);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(QMessageBox::Critical, boxes[0].icon);
    EXPECT_EQ("Launch Failed", boxes[0].title);
    EXPECT_EQ("VESK has failed to launch. (Error #1019)", boxes[0].text);
    EXPECT_EQ(QMessageBox::StandardButtons(QMessageBox::Ok), boxes[0].buttons);

    for (int page = 4; page >= 0; --page) {
        window->SetScreen(page);
        EXPECT_EQ(page, ui->screens->currentIndex());
    }

    // The simple interface's page offers "patch and play" before any run.
    auto* patchAndPlay = ui->downloadProgress->findChild<QPushButton*>(QStringLiteral("patchAndPlayButton"));
    auto* update = ui->downloadProgress->findChild<QPushButton*>(QStringLiteral("updateButton"));
    ASSERT_NE(nullptr, patchAndPlay);
    ASSERT_NE(nullptr, update);
    window->SetSimpleMode(true);
    EXPECT_FALSE(patchAndPlay->isHidden());
    window->SetSimpleMode(false);
    EXPECT_TRUE(patchAndPlay->isHidden());

    window->FillPatchServers();
    const struct {
        const char* server;  // External: LiveEU first; Internal: Outside
        bool simple;
        int signInResult;
        int page;
        bool updateDisabled;
    } homes[] = {
        {"External", true, GameAuthResult::None, 0, false},
        {"Internal", false, GameAuthResult::None, 0, false},  // only the simple interface skips the login page
        {"Internal", true, GameAuthResult::None, 1, false},
        {"Internal", true, GameAuthResult::Success, 1, false},
        {"Internal", true, GameAuthResult::LoginFailed, 1, true},
    };
    for (const auto& row : homes) {
        SCOPED_TRACE(std::string(row.server) + (row.simple ? " simple " : " ") + std::to_string(row.signInResult));
        window->SetSimpleMode(row.simple);
        ui->combo_patch_servers->setCurrentText(QString::fromLatin1(row.server));
        update->setEnabled(true);
        ui->socialButton->setEnabled(true);
        GameAuthResult::ResponseData signIn;
        signIn.result = row.signInResult;
        window->SetSignIn(signIn);
        window->SetScreen(3);
        window->ShowHomeScreen();
        EXPECT_EQ(row.page, ui->screens->currentIndex());
        EXPECT_FALSE(ui->socialButton->isEnabled());
        // The simple interface hides the update button unless patching is shown as off.
        if (row.simple) {
            EXPECT_EQ(row.updateDisabled, !update->isHidden() && !update->isEnabled());
        }
    }
}

// Other programs find the launcher's window through its instance record: every show writes it
// again, also after something else overwrote it.
TEST_F(MainWindowTest, EveryShowStoresTheWindowInTheInstanceRecord)
{
    ASSERT_TRUE(InstanceRegistry::Instance().Register(u"veskpatch"));
    auto window = MakeWindow();
    window->show();
    InstanceInfo info;
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"veskpatch", info));
    const uint64_t stored = info.mainWindow;
    EXPECT_NE(0u, stored);
    ASSERT_TRUE(InstanceRegistry::Instance().SetMainWindow(0));
    window->hide();
    window->show();
    ASSERT_TRUE(InstanceRegistry::Instance().FindRunning(u"veskpatch", info));
    EXPECT_EQ(stored, info.mainWindow);
    window.reset();
    InstanceRegistry::Instance().Unregister();
}

TEST_F(MainWindowTest, ClosingAsksOnlyWhileATaskRuns)
{
    auto window = MakeWindow();
    ASSERT_TRUE(window->Start());
    std::vector<MessageBoxRecord> boxes;
    SetMessageBoxScript([&boxes](const MessageBoxRecord& box) {
        boxes.push_back(box);
        return QMessageBox::No;
    });
    QCloseEvent event;
    QCoreApplication::sendEvent(window.get(), &event);
    SetMessageBoxScript(nullptr);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, ScreenshotsOfEveryPage)
{
    auto window = MakeWindow();
    window->SetRequestedDepot("LiveEU");
    ASSERT_TRUE(window->Start());
    window->show();
    const char* const names[] = {"login_page", "patch_page", "settings_page", "social_page", "oauth_page"};
    for (int page = 0; page < 5; ++page) {
        window->SetScreen(page);
        EXPECT_TRUE(test::SaveScreenshot(*window, names[page])) << names[page];
    }
    window->SetScreen(0);
    window->Form()->combo_patches->setCurrentText("Beta");
    EXPECT_TRUE(test::SaveScreenshot(*window, "login_page_no_sign_in"));
}

}  // namespace
}  // namespace ZEL
