// What the window does after a completed installation: start the game (a stand-in that records
// its arguments and folder, shows a window on an X display, runs on or ends with a code) and
// close once it is up, show the "unable to launch" message when it failed, or open the game's web
// site with the desktop's handler (a stand-in xdg-open). Also the whole way with the report: a
// game from 7z archives installed, started, and the result report and log received by the
// loopback server.
#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallLogSender.h"
#include "support/ArchiveMaker.h"
#include "support/TestServer.h"
#include "tools/VeskInstaller/InstallerWindowFixture.h"
#include "tools/VeskInstaller/ReportCertificates.h"

namespace ZEL::test {
namespace {

const QString kUnableToLaunch = QStringLiteral(
    "The installer was unable to launch VESK. Please launch the game from your desktop's application menu.");

class GameStart : public InstallerWindowFixture {
protected:
    GameStart() = default;
    explicit GameStart(const char* locale) : InstallerWindowFixture(locale) {}

    ~GameStart() override
    {
        // A stand-in game still running ends with the test.
        for (const std::string& line : FileLines(m_folder / "game-record.txt")) {
            if (line.rfind("pid=", 0) == 0) {
                ::kill(std::atoi(line.c_str() + 4), SIGKILL);
            }
        }
    }

    std::string Folder() { return m_folder / "games/VESK"; }

    // A run that installs the stand-in game as Installer.GameExecutable and starts it with
    // these arguments.
    void InstallAndLaunch(const std::string& arguments)
    {
        PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
        PlaceStandIn("games/VESK/bin/vesk");
        SetConfig(u"Installer", u"AutoLaunchGame", "1");
        SetConfig(u"Installer", u"GameExecutable", "bin/vesk");
        SetConfig(u"Installer", u"GameArguments", arguments);
        StartRun(false);
        ASSERT_TRUE(WaitForState(1));
    }

    std::string Record() { return m_folder / "game-record.txt"; }
    bool WaitForRecord()
    {
        return WaitFor([this] { return std::filesystem::exists(Record()); });
    }
};

// The game's command line is the configured text alone (its first word is the game's first
// argument), split by Windows rules; it starts in the install folder.
TEST_F(GameStart, GameGetsTheConfiguredCommandLineInTheInstallFolder)
{
    InstallAndLaunch("--record \"" + Record() + "\" --exit 0 \"two words\" a\\\"b");
    ASSERT_TRUE(WaitForRecord());
    const std::vector<std::string> lines = FileLines(Record());
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ(std::vector<std::string>({"--record", Record(), "--exit", "0", "two words", "a\"b"}),
              std::vector<std::string>(lines.begin(), lines.begin() + 6));
    EXPECT_EQ("cwd=" + Folder(), lines[6]);
    // Ended with 0 at once: the window closes.
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    const std::string log = WindowLog();
    EXPECT_NE(std::string::npos, log.find("Launching " + Folder() + "/bin/vesk..."));
    EXPECT_NE(std::string::npos, log.find("Game launched and exited immediately with result 0. Exiting."));
    EXPECT_EQ("success", ReportValue("result"));
}

// Up means a window of the game on the X display; without a display, still running after 25
// looks (5 seconds).
TEST_F(GameStart, RunningGameClosesTheInstallerOnceItIsUp)
{
    InstallAndLaunch("--record \"" + Record() + "\" --window --run-seconds 60");
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    EXPECT_NE(std::string::npos, WindowLog().find("Game has launched. Exiting."));
    EXPECT_EQ(0, VeskInstallErrorLogger::Instance()->GetErrorLocation());
}

// On an X display only a window counts: a game that runs without one is not up, and when it ends
// with 0 the installer closes as for a game that ended at once.
TEST_F(GameStart, WithoutAWindowTheGameIsUpOnlyWhereNoDisplayCanTell)
{
    InstallAndLaunch("--record \"" + Record() + "\" --run-seconds 7");
    ASSERT_TRUE(WaitFor([this] { return BoxShown() && BoxText() == QStringLiteral("Launching VESK..."); }));
    EXPECT_TRUE(VisibleButtons().empty());
    Screenshot("game-launching");
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    EXPECT_NE(std::string::npos, WindowLog().find(x11 ? "Game launched and exited immediately with result 0. Exiting."
                                                      : "Game has launched. Exiting."));
}

TEST_F(GameStart, GameThatEndsWithAnErrorShowsTheMessage)
{
    InstallAndLaunch("--exit 3");
    ASSERT_TRUE(WaitFor([this] { return BoxShown() && BoxText() == kUnableToLaunch; }));
    EXPECT_EQ(std::vector<QString>({"OK"}), VisibleButtons());
    EXPECT_EQ(5109, VeskInstallErrorLogger::Instance()->GetErrorLocation());
    EXPECT_EQ(3, VeskInstallErrorLogger::Instance()->GetErrorCode());
    EXPECT_NE(std::string::npos, WindowLog().find("ERR (#5109:3): Game failed to launch with exit code 3."));
    // The installation itself completed.
    EXPECT_EQ("success", ReportValue("result"));
    Screenshot("game-unable-to-launch");
    m_ui->messageBoxButton2->click();
    EXPECT_FALSE(m_widget->isVisible());
}

TEST_F(GameStart, MissingGameShowsTheMessage)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    SetConfig(u"Installer", u"AutoLaunchGame", "1");
    SetConfig(u"Installer", u"GameExecutable", "bin/missing");
    StartRun(false);
    ASSERT_TRUE(WaitFor([this] { return BoxShown() && BoxText() == kUnableToLaunch; }));
    EXPECT_EQ(5110, VeskInstallErrorLogger::Instance()->GetErrorLocation());
    EXPECT_EQ(ENOENT, VeskInstallErrorLogger::Instance()->GetErrorCode());
    EXPECT_NE(std::string::npos, WindowLog().find("Error launching game executable " + Folder() +
                                                  "/bin/missing. CreateProcess returned 2."));
}

// With a web-site shortcut the desktop opens that file of the install folder; the game is not
// started, and the window closes.
TEST_F(GameStart, WebSiteShortcutIsOpenedInsteadOfTheGame)
{
    const std::string opener =
        m_folder.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (m_folder / "opened.txt") + "'\n");
    std::filesystem::permissions(opener, std::filesystem::perms(0755));
    SetVariable("PATH", (m_folder / "bin") + ":" + std::getenv("PATH"));
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    SetConfig(u"Installer", u"AutoLaunchGame", "1");
    SetConfig(u"Installer", u"GameExecutable", "bin/vesk");
    SetConfig(u"Installer", u"GameInternetShortcut", "Vesk Website.url");
    StartRun(false);
    ASSERT_TRUE(WaitForState(1));
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    ASSERT_TRUE(WaitFor([this] { return FileLines(m_folder / "opened.txt").size() == 1; }));
    EXPECT_EQ(std::vector<std::string>({Folder() + "/Vesk Website.url"}), FileLines(m_folder / "opened.txt"));
    EXPECT_NE(std::string::npos, WindowLog().find("Opening game website Vesk Website.url..."));
    EXPECT_EQ(std::string::npos, WindowLog().find("Launching " + Folder()));
}

// The whole way: the licence accepted, the game installed from 7z archives by the copy and
// started, the window closed; then the window process's report reaches the loopback HTTPS
// server (the test CA in the report's certificate resources), and after a failure the log too.
TEST_F(GameStart, InstalledGameStartsAndTheReportReachesTheServer)
{
    const std::string game = TempFolder::Read(ZEL_STAND_IN_GAME);
    m_folder.Write("staging/data/bin/vesk", game);
    std::filesystem::permissions(m_folder / "staging/data/bin/vesk", std::filesystem::perms(0755));
    m_folder.Write("staging/data/data/level.pak", std::string(150000, 'L'));
    std::filesystem::create_directories(m_folder / "source");
    ASSERT_EQ("", Run7z(m_folder / "source/data.7z", m_folder / "staging/data", {"-mx=1", "-v400k"}));
    const std::string list = m_folder.Write("lists/game.txt", "**\n");
    PlaceCopy("[GameFiles]\r\nFiles = " + list + "\r\n[TestCopy]\r\nRealArchives = 1\r\n");
    SetConfig(u"CommandLine", u"SourcePath", m_folder / "source");
    SetConfig(u"Installer", u"AutoLaunchGame", "1");
    SetConfig(u"Installer", u"GameExecutable", "bin/vesk");
    SetConfig(u"Installer", u"GameArguments", "--record \"" + Record() + "\" --exit 0");

    TestServer server(m_folder / "www");
    SetConfig(u"Installer", u"ResultReportingUrl", server.HttpsUrl("/result"));
    SetConfig(u"Installer", u"LogReportingUrl", server.HttpsUrl("/logs"));
    VeskInstallLogSender::SetResourceFile(
        MakeResourceFile(m_folder, MakeCertificateBundle(m_folder, TestServer::CaFile(), "roots"),
                         MakeCertificateBundle(m_folder, "", "none")));

    m_ui->locationLineEdit->setText(QString::fromStdString(Folder()));
    m_ui->acceptButton->click();
    ASSERT_TRUE(WaitForRecord());
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    EXPECT_EQ(std::string(150000, 'L'), TempFolder::Read(Folder() + "/data/level.pak"));

    m_application->SendResultReport();
    std::vector<ServerRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("/result", requests[0].path);
    const std::string query = requests[0].query;
    EXPECT_EQ(0u, query.rfind("result=success&app=veskinstall&appversion=STABLE-203-3C-821189&errorlocation=0&"
                              "errorcode=0&isadmin=",
                              0))
        << query;
    for (const char* field : {"&eulaaccepted=1", "&defaultpath=0", "&elevated=0", "&installtime=", "&language=0009"}) {
        EXPECT_NE(std::string::npos, query.find(field)) << field << " in " << query;
    }

    // After a failure the log follows the report.
    server.Clear();
    VeskInstallErrorLogger::Instance()->SetError(5109, 3);
    m_application->SendResultAndLogs();
    requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].query.find("&errorlocation=5109&errorcode=3&"));
    EXPECT_EQ("PUT", requests[1].method);
    EXPECT_EQ(0u, requests[1].path.rfind("/logs/VeskInstall_5109_STABLE-203-3C-821189_", 0)) << requests[1].path;
    EXPECT_NE(std::string::npos, requests[1].body.find("Game launched and exited immediately with result 0."));
    VeskInstallLogSender::SetResourceFile(std::string());
}

class GameStartGerman : public GameStart {
protected:
    GameStartGerman() : GameStart("de_DE.UTF-8") {}
};

TEST_F(GameStartGerman, TextsAreTranslated)
{
    InstallAndLaunch("--record \"" + Record() + "\" --run-seconds 60");
    ASSERT_TRUE(WaitFor([this] { return BoxShown() && BoxText() == QStringLiteral("VESK wird gestartet ..."); }));
    Screenshot("game-launching-de");
}

}  // namespace
}  // namespace ZEL::test
