// The licence page in the window: what it finds of an existing installation and offers, the
// actions of the prompts' buttons (upgrade, repair, uninstalling a current installation through
// a stand-in uninstaller that sets the named event, an old one through the elevation program),
// ACCEPT and DECLINE, the folder field and chooser, and an upgrade-only installer that finds
// nothing. Screenshots of the page and of every prompt.
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "os/FileLock.h"
#include "os/NamedEvent.h"
#include "support/HoldingProcess.h"
#include "tools/VeskInstaller/InstallerWindowFixture.h"

namespace ZEL::test {
namespace {

const QString kUpgradeText =
    QStringLiteral("The installer will upgrade the copy of VESK installed in the following location:\n\n%1");
const QString kRepairText = QStringLiteral(
    "The installer has detected that VESK is already installed in the following location:\n\n%1\n\nIf you choose "
    "Repair the installer will extract files to the existing location maintaining your downloaded data. If you "
    "choose Uninstall the existing copy will be removed and a new one will be installed from scratch.");

class LicensePage : public InstallerWindowFixture {
protected:
    LicensePage() = default;
    explicit LicensePage(const char* locale) : InstallerWindowFixture(locale) {}

    void SetUp() override
    {
        SetConfig(u"Installer", u"GameExecutable", "vesk");
        SetConfig(u"Installer", u"UninstallKey", "VESK");
        SetConfig(u"Installer", u"OldUninstallKey", "VESK Old");
    }

    ~LicensePage() override
    {
        // The window goes while the lock is still held: closing it removes the event's name.
        if (m_eventLock.IsLocked()) {
            m_application.reset();
        }
    }

    // The uninstaller's event has one name for the whole machine; a test that makes it waits
    // for any other test process doing the same (this suite also runs on a virtual X server at
    // the same time), or the two would replace each other's event.
    void HoldUninstalledEventName()
    {
        const auto path = std::filesystem::temp_directory_path() / "vesk-install-tests-uninstalled-event.lock";
        ASSERT_EQ(0, m_eventLock.Lock(path.string()));
    }

    QString Path(const std::string& relative) { return QString::fromStdString(m_folder / relative); }
    QString Location() const { return m_ui->locationLineEdit->text(); }
    // Presses a button of the message box by its label.
    void Press(const QString& label)
    {
        for (QPushButton* button : {m_ui->messageBoxButton1, m_ui->messageBoxButton2, m_ui->messageBoxButton3}) {
            if (button->isVisible() && button->text() == label) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    os::FileLock m_eventLock;
};

struct DetectionRow {
    const char* name;
    bool inPlace;           // the bootstrapper's folder holds the game
    const char* current;    // InstallLocation of the current record ("" none)
    const char* installed;  // its GameVersion (nullptr: no such value)
    const char* old;        // InstallLocation of the old record
    const char* offered;    // Version.GameVersion
    const char* proposed;   // the folder proposed, below the test folder
    const char* prompt;     // "upgrade", "repair" or "" (none)
    const char* existing;   // report field existinginstall
};

std::ostream& operator<<(std::ostream& out, const DetectionRow& row)
{
    return out << row.name;
}

class LicenseDetection : public LicensePage, public testing::WithParamInterface<DetectionRow> {};

TEST_P(LicenseDetection, ProposesTheFolderAndOffersThePrompt)
{
    const DetectionRow& row = GetParam();
    if (row.inPlace) {
        m_folder.Write("bootstrap/vesk", "game");
        SetConfig(u"CommandLine", u"BootstrapperFile", m_folder / "bootstrap/setup.exe");
    }
    if (*row.current != '\0') {
        std::vector<std::pair<std::string, std::string>> values = {{"InstallLocation", m_folder / row.current}};
        if (row.installed != nullptr) {
            values.emplace_back("GameVersion", row.installed);
        }
        WriteUninstallRecord(RegistryRoot::kCurrentUser, "VESK", values);
    }
    if (*row.old != '\0') {
        WriteUninstallRecord(RegistryRoot::kLocalMachine, "VESK Old", {{"InstallLocation", m_folder / row.old}});
    }
    SetConfig(u"Version", u"GameVersion", row.offered);
    EXPECT_TRUE(m_ui->licenseScreen->Activate());
    EXPECT_EQ(Path(row.proposed), Location());
    const QString folder = Path(row.proposed);
    if (std::string(row.prompt) == "upgrade") {
        ASSERT_TRUE(BoxShown());
        EXPECT_EQ(kUpgradeText.arg(folder), BoxText());
        EXPECT_EQ(std::vector<QString>({"UPGRADE", "EXIT"}), VisibleButtons());
    } else if (std::string(row.prompt) == "repair") {
        ASSERT_TRUE(BoxShown());
        EXPECT_EQ(kRepairText.arg(folder), BoxText());
        EXPECT_EQ(std::vector<QString>({"REPAIR", "UNINSTALL", "EXIT"}), VisibleButtons());
    } else {
        EXPECT_FALSE(BoxShown());
        EXPECT_TRUE(m_ui->acceptButton->isEnabled());
    }
    EXPECT_EQ(row.existing, ReportValue("existinginstall"));
}

const DetectionRow kDetectionRows[] = {
    // The bootstrapper's folder comes before the current record.
    {"InPlaceBeforeCurrent", true, "games/current/", "STABLE-203-3C-821189", "", "", "bootstrap", "upgrade", "inplace"},
    // One trailing "/" of the record's folder is dropped.
    {"CurrentWithoutOfferedVersionIsRepaired", false, "games/current/", "STABLE-203-3C-821189", "", "", "games/current",
     "repair", "new"},
    {"OlderBuildIsUpgraded", false, "games/current", "STABLE-203-3C-821189", "", "STABLE-203-3C-821190",
     "games/current", "upgrade", "new"},
    {"SameBuildIsRepaired", false, "games/current", "STABLE-203-3C-821189", "", "STABLE-203-3C-821189", "games/current",
     "repair", "new"},
    {"NoInstalledVersionIsUpgraded", false, "games/current", nullptr, "", "STABLE-203-3C-821189", "games/current",
     "upgrade", "new"},
    {"CurrentBeforeOld", false, "games/current", nullptr, "games/old", "", "games/current", "repair", "new"},
    {"OldOnlyIsUpgraded", false, "", nullptr, "games/old/", "STABLE-203-3C-821190", "games/old", "upgrade", "old"},
    {"OldOnlyWithoutOfferedVersionIsRepaired", false, "", nullptr, "games/old", "", "games/old", "repair", "old"},
    // Nothing installed: the default folder below the data folder, no prompt.
    {"NothingInstalled", false, "", nullptr, "", "STABLE-203-3C-821190", "data/VESK", "", "<none>"},
};

INSTANTIATE_TEST_SUITE_P(Rows, LicenseDetection, testing::ValuesIn(kDetectionRows),
                         [](const testing::TestParamInfo<DetectionRow>& info) { return std::string(info.param.name); });

TEST_F(LicensePage, ShowsTheLicenceAndTheProposedFolder)
{
    EXPECT_EQ(0, m_ui->screensStackedWidget->currentIndex());
    EXPECT_EQ(Path("data/VESK"), Location());
    EXPECT_TRUE(m_ui->acceptButton->isEnabled());
    EXPECT_TRUE(m_ui->licenseTextBrowser->toPlainText().startsWith(QStringLiteral("VESK END-USER LICENCE AGREEMENT")));
    EXPECT_EQ(m_ui->licenseBrowserScrollBar, m_ui->licenseTextBrowser->verticalScrollBar());
    EXPECT_NE(std::string::npos, WindowLog().find("Showing license screen."));
    Screenshot("licence-page-en");
}

TEST_F(LicensePage, AbsoluteDefaultFolderIsProposedAsItIs)
{
    SetConfig(u"Installer", u"DefaultInstallDirectory", m_folder / "games/Vesk Online");
    m_ui->licenseScreen->Activate();
    EXPECT_EQ(Path("games/Vesk Online"), Location());
}

TEST_F(LicensePage, FolderFieldEnablesAcceptOnlyForAUsableFolder)
{
    struct Row {
        QString text;
        bool enabled;
    };
    const Row rows[] = {{QStringLiteral("/"), false},
                        {QStringLiteral("Games/VESK"), false},
                        {QStringLiteral("/opt/VESK?"), false},
                        {QStringLiteral("  ") + Path("x") + QStringLiteral("  "), true},
                        {Path("a|b"), false}};
    for (const Row& row : rows) {
        m_ui->locationLineEdit->setText(row.text);
        EXPECT_EQ(row.enabled, m_ui->acceptButton->isEnabled()) << row.text.toStdString();
    }
    // A folder this user may write into carries no shield.
    m_ui->locationLineEdit->setText(Path("games/VESK"));
    EXPECT_TRUE(m_ui->acceptButton->icon().isNull());
}

// Only a user without special rights can meet a folder closed to it: run by root, the test has
// nothing to show here (the probe's own test runs it as another user).
TEST_F(LicensePage, ShieldMarksAcceptWhenTheFolderNeedsAdministratorRights)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into every folder";
    }
    std::filesystem::create_directories(m_folder / "closed");
    std::filesystem::permissions(m_folder / "closed", std::filesystem::perms(0555));
    m_ui->locationLineEdit->setText(Path("closed/VESK"));
    EXPECT_TRUE(m_ui->acceptButton->isEnabled());
    EXPECT_FALSE(m_ui->acceptButton->icon().isNull());
    Screenshot("licence-page-shield");
    std::filesystem::permissions(m_folder / "closed", std::filesystem::perms(0755));
}

TEST_F(LicensePage, ChooserAppendsTheDefaultFolderName)
{
    std::filesystem::create_directories(m_folder / "Games/vesk");
    struct Row {
        QString picked;
        QString expected;
    };
    const Row rows[] = {{Path("Games"), Path("Games/VESK")}, {Path("Games/vesk"), Path("Games/vesk")}};
    for (const Row& row : rows) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            EXPECT_EQ(QStringLiteral("Select installation directory..."), dialog->windowTitle());
            EXPECT_EQ(QFileDialog::Directory, dialog->fileMode());
            dialog->selectFile(row.picked);
            static_cast<QDialog*>(dialog)->accept();
        });
        m_ui->changeLocationButton->click();
        EXPECT_EQ(row.expected, Location());
        EXPECT_NE(std::string::npos, WindowLog().find("Changed install location to: " + row.expected.toStdString()));
    }
    // Cancelled: nothing changes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    m_ui->changeLocationButton->click();
    EXPECT_EQ(Path("Games/vesk"), Location());
}

TEST_F(LicensePage, DeclineClosesTheInstaller)
{
    m_ui->declineButton->click();
    EXPECT_FALSE(m_widget->isVisible());
    EXPECT_EQ("0", ReportValue("eulaaccepted"));
    EXPECT_EQ("cancelled", ReportValue("result"));
    EXPECT_NE(std::string::npos, WindowLog().find("EULA has been declined."));
    // Nothing was started, so nothing is cancelled when the installer ends.
    m_application.reset();
    EXPECT_EQ(std::string::npos, WindowLog().find("Cancelling installation."));
}

TEST_F(LicensePage, AcceptStartsANewInstallationInTheFolder)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    m_ui->locationLineEdit->setText(Path("games/VESK/./"));
    m_ui->acceptButton->click();
    EXPECT_EQ(1, m_ui->screensStackedWidget->currentIndex());
    ASSERT_TRUE(WaitForState(1));
    EXPECT_EQ("content of data/level.pak", TempFolder::Read(m_folder / "games/VESK/data/level.pak"));
    EXPECT_EQ("1", ReportValue("eulaaccepted"));
    EXPECT_EQ("0", ReportValue("defaultpath"));
    EXPECT_EQ("1", ReportValue("defaultdrive"));
    EXPECT_EQ("0", ReportValue("elevated"));
    EXPECT_NE(std::string::npos, WindowLog().find("EULA has been accepted."));
    EXPECT_NE(std::string::npos, WindowLog().find("Starting installation to: " + (m_folder / "games/VESK") + "\r\n"));
}

TEST_F(LicensePage, ReturnInTheFolderFieldAcceptsOnlyAUsableFolder)
{
    m_ui->locationLineEdit->setText(QStringLiteral("relative/VESK"));
    QTest::keyClick(m_ui->locationLineEdit, Qt::Key_Return);
    EXPECT_EQ(0, m_ui->screensStackedWidget->currentIndex());

    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    m_ui->locationLineEdit->setText(Path("data/VESK"));
    QTest::keyClick(m_ui->locationLineEdit, Qt::Key_Return);
    EXPECT_EQ(1, m_ui->screensStackedWidget->currentIndex());
    ASSERT_TRUE(WaitForState(1));
    EXPECT_EQ("1", ReportValue("defaultpath"));
}

TEST_F(LicensePage, RepairStartsTheCopyInTheInstalledFolder)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    WriteUninstallRecord(RegistryRoot::kCurrentUser, "VESK", {{"InstallLocation", m_folder / "games/current/"}});
    m_ui->licenseScreen->Activate();
    Screenshot("licence-repair-prompt");
    Press(QStringLiteral("REPAIR"));
    EXPECT_EQ(1, m_ui->screensStackedWidget->currentIndex());
    ASSERT_TRUE(WaitForState(1));
    EXPECT_EQ("content of data/level.pak", TempFolder::Read(m_folder / "games/current/data/level.pak"));
    EXPECT_EQ("repair", ReportValue("action"));
    EXPECT_EQ("<none>", ReportValue("eulaaccepted"));
    EXPECT_NE(std::string::npos, WindowLog().find("Repairing existing installation."));
}

TEST_F(LicensePage, UpgradeRecordsTheInstalledVersion)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n[Version]\r\nGameVersion = STABLE-203-3C-821190\r\n");
    WriteUninstallRecord(RegistryRoot::kCurrentUser, "VESK",
                         {{"InstallLocation", m_folder / "games/current"}, {"GameVersion", "STABLE-203-3C-821189"}});
    SetConfig(u"Version", u"GameVersion", "STABLE-203-3C-821190");
    m_ui->licenseScreen->Activate();
    Screenshot("licence-upgrade-prompt");
    Press(QStringLiteral("UPGRADE"));
    ASSERT_TRUE(WaitForState(1));
    EXPECT_EQ("upgrade", ReportValue("action"));
    EXPECT_EQ("STABLE-203-3C-821189", ReportValue("upgradefrom"));
    EXPECT_EQ("STABLE-203-3C-821190", ReadUninstallRecord(RegistryRoot::kCurrentUser, "VESK", "GameVersion"));
    EXPECT_NE(std::string::npos,
              WindowLog().find("Upgrading existing installation from STABLE-203-3C-821189 to STABLE-203-3C-821190."));
}

// An old installation is upgraded in mode 5: the copy records only the version in the current
// record (no folder, no desktop entry of its own).
TEST_F(LicensePage, UpgradeOfAnOldInstallationRunsInItsOwnMode)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n[Version]\r\nGameVersion = STABLE-203-3C-821190\r\n");
    WriteUninstallRecord(RegistryRoot::kLocalMachine, "VESK Old", {{"InstallLocation", m_folder / "games/old"}});
    SetConfig(u"Version", u"GameVersion", "STABLE-203-3C-821190");
    m_ui->licenseScreen->Activate();
    Press(QStringLiteral("UPGRADE"));
    ASSERT_TRUE(WaitForState(1));
    EXPECT_EQ("content of data/level.pak", TempFolder::Read(m_folder / "games/old/data/level.pak"));
    EXPECT_EQ("STABLE-203-3C-821190", ReadUninstallRecord(RegistryRoot::kCurrentUser, "VESK", "GameVersion"));
    EXPECT_EQ("", ReadUninstallRecord(RegistryRoot::kCurrentUser, "VESK", "InstallLocation"));
    EXPECT_EQ("upgrade", ReportValue("action"));
    EXPECT_EQ("", ReportValue("upgradefrom"));
    EXPECT_EQ("old", ReportValue("existinginstall"));
    EXPECT_NE(std::string::npos, WindowLog().find("Upgrading existing old installation to STABLE-203-3C-821190."));
}

TEST_F(LicensePage, UninstallOfTheCurrentInstallationWaitsForTheUninstallersEvent)
{
    HoldUninstalledEventName();
    const std::string uninstaller = PlaceStandIn("games/current/veskuninstall");
    m_folder.Write("games/current/veskuninstall.wait", "");
    WriteUninstallRecord(RegistryRoot::kCurrentUser, "VESK",
                         {{"InstallLocation", m_folder / "games/current/"}, {"UninstallString", uninstaller}});
    m_ui->licenseScreen->Activate();
    Press(QStringLiteral("UNINSTALL"));
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(QStringLiteral("Uninstalling VESK..."), BoxText());
    EXPECT_TRUE(VisibleButtons().empty());
    Screenshot("licence-uninstalling");
    // The box stays until the uninstaller has finished: the page has looked at the uninstaller's
    // event twice since the uninstaller started, and the box still shows.
    QTimer* checks = nullptr;
    for (QTimer* timer : m_ui->licenseScreen->findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == VeskInstallLicenseScreen::kUninstallCheckMilliseconds)
            checks = timer;
    ASSERT_NE(nullptr, checks);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(uninstaller + ".argv"); }));
    const QSignalSpy looked(checks, &QTimer::timeout);
    ASSERT_TRUE(WaitFor([&] { return looked.count() >= 2 || !BoxShown(); }));
    EXPECT_TRUE(BoxShown());
    m_folder.Write("games/current/veskuninstall.go", "");
    ASSERT_TRUE(WaitFor([this] { return !BoxShown(); }));
    EXPECT_EQ(std::vector<std::string>({uninstaller, "-event", "Morva.Vesk.UninstalledEvent"}),
              FileLines(uninstaller + ".argv"));
    EXPECT_EQ("uninstall", ReportValue("action"));
    EXPECT_EQ(0, m_ui->screensStackedWidget->currentIndex());
    EXPECT_EQ(Path("games/current"), Location());
    const std::string log = WindowLog();
    EXPECT_NE(std::string::npos, log.find("Launching uninstaller: " + uninstaller));
    EXPECT_NE(std::string::npos, log.find("Uninstallation has finished."));
}

// An installer killed while it waited for the uninstaller leaves the event's name; the next
// installer's licence page removes it.
TEST_F(LicensePage, TheUninstallersEventOfAKilledInstallerGoesWhenThePageShows)
{
    HoldUninstalledEventName();
    const std::string name = "Morva.Vesk.UninstalledEvent";
    const std::string object = "/dev/shm/" + name;
    // Every installer's page sweeps the name when it shows, those of the windows that other test
    // processes open beside this one too: one of them may take the name away before this page
    // shows, and then another killed installer leaves it again.
    int killedInstallers = 0;
    do {
        ASSERT_LT(killedInstallers++, 100) << "the name never stayed until the page showed";
        test::HoldingProcess killed([&name] { return (new os::NamedEvent())->Create(name, false, false); });
        ASSERT_TRUE(killed.Holds());
        killed.Kill();
    } while (!std::filesystem::exists(object));
    m_ui->licenseScreen->Activate();
    EXPECT_FALSE(std::filesystem::exists(object));
}

TEST_F(LicensePage, UninstallerThatCannotStartLeavesThePageUsable)
{
    HoldUninstalledEventName();
    WriteUninstallRecord(
        RegistryRoot::kCurrentUser, "VESK",
        {{"InstallLocation", m_folder / "games/current"}, {"UninstallString", m_folder / "games/current/missing"}});
    m_ui->licenseScreen->Activate();
    Press(QStringLiteral("UNINSTALL"));
    EXPECT_FALSE(BoxShown());
    EXPECT_NE(std::string::npos,
              WindowLog().find("WRN: Couldn't launch uninstaller " + (m_folder / "games/current/missing") +
                               ". CreateProcess returned 2."));
}

// The old uninstaller's command is split into program and parameters, which reach it as
// arguments through the elevation program; the installer does not wait for it.
TEST_F(LicensePage, UninstallOfAnOldInstallationRunsItsCommandElevated)
{
    const std::string program = PlaceStandIn("games/old/uninstall");
    UseElevationProgram("printf '%s\\n' \"$@\" > '" + (m_folder / "helper-argv.txt") + "'\nexec \"$@\"\n");
    WriteUninstallRecord(
        RegistryRoot::kLocalMachine, "VESK Old",
        {{"InstallLocation", m_folder / "games/old"}, {"UninstallString", program + " /quiet --exit 0 \"two words\""}});
    m_ui->licenseScreen->Activate();
    Press(QStringLiteral("UNINSTALL"));
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(QStringLiteral("VESK is being uninstalled.\nPlease press OK when the uninstallation is complete."),
              BoxText());
    EXPECT_EQ(std::vector<QString>({"OK"}), VisibleButtons());
    Screenshot("licence-old-uninstall");
    ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(m_folder / "helper-argv.txt"); }));
    EXPECT_TRUE(WaitFor([&] { return FileLines(m_folder / "helper-argv.txt").size() == 5; }));
    EXPECT_EQ(std::vector<std::string>({program, "/quiet", "--exit", "0", "two words"}),
              FileLines(m_folder / "helper-argv.txt"));
    Press(QStringLiteral("OK"));
    EXPECT_FALSE(BoxShown());
    EXPECT_EQ("new", ReportValue("existinginstall"));
    EXPECT_TRUE(m_widget->isVisible());
}

TEST_F(LicensePage, UpgradeOnlyInstallerStopsWhenNothingIsInstalled)
{
    SetConfig(u"Installer", u"UpgradeOnly", "1");
    EXPECT_FALSE(m_ui->licenseScreen->Activate());
    ASSERT_TRUE(BoxShown());
    EXPECT_EQ(QStringLiteral("The installer couldn't find an existing copy of VESK to upgrade. Please install the "
                             "game first and then run this upgrade."),
              BoxText());
    EXPECT_EQ(VeskInstallLicenseScreen::kNothingToUpgrade, VeskInstallErrorLogger::Instance()->GetErrorLocation());
    EXPECT_NE(std::string::npos, WindowLog().find("Aborting upgrade because no existing installation was found."));
    Screenshot("licence-upgrade-only");
    Press(QStringLiteral("OK"));
    EXPECT_FALSE(m_widget->isVisible());
}

// The licence and the repair prompt in German and French, each in the one register its other texts
// use ("Sie", "vous"): no word of the familiar one.
struct LicenceLanguage {
    const char* locale;
    const char* code;
    const char* title;
    std::vector<QString> buttons;
    const char* prompt;
    const char* familiar;  // the familiar register's words, as a pattern
};

class LicensePageLanguage : public LicensePage, public testing::WithParamInterface<LicenceLanguage> {
protected:
    LicensePageLanguage() : LicensePage(GetParam().locale) {}
};

TEST_P(LicensePageLanguage, ShowsTheLicenceAndPromptsInOneRegister)
{
    const LicenceLanguage& row = GetParam();
    const QRegularExpression familiar(
        QString::fromUtf8(row.familiar),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString licence = m_ui->licenseTextBrowser->toPlainText();
    EXPECT_TRUE(licence.startsWith(QString::fromUtf8(row.title))) << licence.left(80).toStdString();
    EXPECT_FALSE(familiar.match(licence).hasMatch()) << familiar.match(licence).captured().toStdString();
    Screenshot(std::string("licence-page-") + row.code);
    WriteUninstallRecord(RegistryRoot::kCurrentUser, "VESK", {{"InstallLocation", m_folder / "games/current"}});
    m_ui->licenseScreen->Activate();
    EXPECT_EQ(row.buttons, VisibleButtons());
    EXPECT_TRUE(BoxText().startsWith(QString::fromUtf8(row.prompt))) << BoxText().toStdString();
    EXPECT_FALSE(familiar.match(BoxText()).hasMatch()) << familiar.match(BoxText()).captured().toStdString();
    Screenshot(std::string("licence-repair-prompt-") + row.code);
}

INSTANTIATE_TEST_SUITE_P(Languages, LicensePageLanguage,
                         testing::Values(LicenceLanguage{"de_DE.UTF-8",
                                                         "de",
                                                         "ENDBENUTZER-LIZENZVERTRAG FÜR VESK",
                                                         {"REPARIEREN", "DEINSTALLIEREN", "BEENDEN"},
                                                         "Das Installationsprogramm hat festgestellt",
                                                         "\\b(du|dich|dir|dein|deine|deinen|deinem|deiner|deines)\\b"},
                                         LicenceLanguage{"fr_FR.UTF-8",
                                                         "fr",
                                                         "CONTRAT DE LICENCE UTILISATEUR FINAL DE VESK",
                                                         {"RÉPARER", "DÉSINSTALLER", "QUITTER"},
                                                         "Le logiciel d'installation a détecté",
                                                         "\\b(tu|toi|ton|ta|tes)\\b|\\bt'"}),
                         [](const testing::TestParamInfo<LicenceLanguage>& info) {
                             return std::string(info.param.code);
                         });

}  // namespace
}  // namespace ZEL::test
