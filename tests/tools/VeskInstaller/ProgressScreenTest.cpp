// The progress page against real background copies (the headless copy program, scripted by its
// configuration), started directly or through a stand-in elevation program: the options sent,
// progress and status shown, the cancel sent once, every message the page shows, the copy's
// exit code read as an error number, the elevated retry, and the bounded stop.
#include <chrono>
#include <fstream>

#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "os/Process.h"
#include "support/ArchiveMaker.h"
#include "tools/VeskInstaller/InstallerWindowFixture.h"

namespace ZEL::test {
namespace {

// This English text serves both as the expected box text and, in ScreensInTheLanguage, as the
// source key passed to translate.
const QString kUnableToCopy = QStringLiteral(
    "The installer is unable to copy VESK to the specified directory. Please choose a different install location or "
    "run the installer with administrator privileges.");

// Counts occurrences by restarting the search one character past each match, so overlapping
// matches count: Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Splits on '\n' with getline. A trailing newline adds no empty last line, and any '\r' stays in
// the line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// In these tests the page's state is 1 after a success, 2 after an error, and 3 after a cancel or
// a stop.
class ProgressPage : public InstallerWindowFixture {
protected:
    ProgressPage() = default;
    // Used by ProgressPageLanguage to build the window under the locale it is given.
    explicit ProgressPage(const char* locale) : InstallerWindowFixture(locale) {}

    // ReportResult fills the report's pairs, and the first value is the outcome: "success",
    // "error" or "cancelled". An empty list gives an empty string.
    std::string ResultField()
    {
        VeskInstallApplication::ReportFields fields;
        m_application->ReportResult(fields);
        return fields.empty() ? std::string() : fields[0].second;
    }

    std::string Folder() { return m_folder / "games/VESK"; }
};

TEST_F(ProgressPage, InstallsThroughTheCopyAndClosesTheWindow)
{
    // The [TestCopy] group scripts how the background copy behaves. Its INI lines end in "\r\n".
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak;veskpatch\r\n");
    // false starts the copy directly. The elevated start writes helper-argv.txt, which is why that
    // file's absence is checked at the end.
    StartRun(false);
    EXPECT_EQ(1, m_ui->screensStackedWidget->currentIndex());
    ASSERT_TRUE(WaitForState(1));
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    EXPECT_EQ("content of data/level.pak", TempFolder::Read(Folder() + "/data/level.pak"));
    // The bar's full scale is 10000, so a percentage p shows as p × 100: 33.333 becomes 3333 and
    // 40 becomes 4000.
    EXPECT_EQ(10000, m_ui->progressBar->value());
    EXPECT_EQ("success", ResultField());
    const std::string log = WindowLog();
    EXPECT_NE(std::string::npos, log.find("Starting installation to: " + Folder()));
    EXPECT_NE(std::string::npos, log.find("Connected to background process."));
    // The copy's log lines land in the window's log.
    EXPECT_NE(std::string::npos, log.find("Completing installation..."));
    EXPECT_NE(std::string::npos, log.find("Game has installed successfully. Exiting."));
    // Not elevated: no elevation program.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "helper-argv.txt"));
}

// The whole path: the page starts the copy with the source folder of the command line, and the
// copy installs the game from 7z archives made by 7zz (split volumes and a solid archive).
TEST_F(ProgressPage, InstallsTheGameFrom7zArchivesThroughTheCopy)
{
    // The 150000-byte file is larger than the 40k volume size set by -v40k, so it spans several
    // volumes.
    const std::map<std::string, std::string> files = {{"data/level.pak", std::string(150000, 'L')},
                                                      {"data/readme.txt", "level data"},
                                                      {"extra/voice.pak", PatternBytes(40000, 6)}};
    for (const auto& [path, content] : files) {
        m_folder.Write("staging/data/" + path, content);
    }
    std::filesystem::create_directories(m_folder / "source");
    ASSERT_EQ("", Run7z(m_folder / "source/data.7z", m_folder / "staging/data", {"-mx=1", "-v40k"}));
    const std::string list = m_folder.Write("lists/game.txt", "**\n");
    PlaceCopy("[GameFiles]\r\nFiles = " + list + "\r\n[TestCopy]\r\nRealArchives = 1\r\n");
    const std::string source = m_folder / "source";
    // The source folder reaches the copy through the CommandLine group's SourcePath.
    m_application->GetConfig().SetValue(u"CommandLine", u"SourcePath", std::u16string(source.begin(), source.end()));

    StartRun(false);
    ASSERT_TRUE(WaitForState(1));
    EXPECT_TRUE(WaitFor([this] { return !m_widget->isVisible(); }));
    for (const auto& [path, content] : files) {
        EXPECT_EQ(content, TempFolder::Read(Folder() + "/" + path)) << path;
    }
    EXPECT_EQ(10000, m_ui->progressBar->value());
    EXPECT_EQ("success", ResultField());
}

TEST_F(ProgressPage, ElevatedCopyGetsEachValueAsAnArgumentOfItsOwn)
{
    PlaceCopy("[TestCopy]\r\nFiles = data/level.pak\r\n");
    // Values that a command line would have to quote: they must reach the copy unchanged and
    // add no option of their own.
    m_application->GetConfig().SetValue(u"CommandLine", u"SourcePath", u"/media/disc one\\");
    m_application->GetConfig().SetValue(u"CommandLine", u"AffiliateId", u"a\" -source \"/evil");
    m_application->GetConfig().SetValue(u"CommandLine", u"WebId", u"w b");
    StartRun(true);
    ASSERT_TRUE(WaitForState(1));
    // The elevation program writes each argument it receives on a line of its own.
    const std::vector<std::string> argv = Lines(TempFolder::Read(m_folder / "helper-argv.txt"));
    // The 13 entries are the program, "-channel", a 16-character channel name, and five
    // option-value pairs. The quote and "-source" inside the affiliate value stay within one
    // entry, and so does the trailing backslash of the source.
    ASSERT_EQ(13u, argv.size());
    EXPECT_EQ(m_folder / "installer/veskinstall", argv[0]);
    EXPECT_EQ("-channel", argv[1]);
    EXPECT_EQ(16u, argv[2].size());
    EXPECT_EQ(
        std::vector<std::string>({"-pid", std::to_string(os::GetCurrentProcessId()), "-language", "English", "-source",
                                  "/media/disc one\\", "-affiliateid", "a\" -source \"/evil", "-webid", "w b"}),
        std::vector<std::string>(argv.begin() + 3, argv.end()));
    EXPECT_NE(std::string::npos, WindowLog().find("Starting elevated installation to: " + Folder()));
    EXPECT_NE(std::string::npos, WindowLog().find("Setting permissions on process object."));
}

TEST_F(ProgressPage, DeclinedElevationCannotCopy)
{
    PlaceCopy("");
    // The elevation program exits with 126, which the page records as location 5104 with code 1223
    // and answers with the "unable to copy" box.
    UseElevationProgram("exit 126\n");
    StartRun(true);
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(kUnableToCopy, BoxText());
    EXPECT_EQ(std::vector<QString>({"OK"}), VisibleButtons());
    ASSERT_TRUE(WaitForState(2));
    EXPECT_EQ("error", ResultField());
    EXPECT_EQ(5104, VeskInstallErrorLogger::Instance()->GetErrorLocation());
    EXPECT_EQ(1223, VeskInstallErrorLogger::Instance()->GetErrorCode());
    Screenshot("installer-unable-to-copy-en");
    // When the box has a single button, that button is messageBoxButton2.
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_FALSE(m_widget->isVisible());
}

// The copy's exit code before it connected, and the error number it shows.
struct EarlyExit {
    const char* script;
    const char* number;
};

TEST_F(ProgressPage, CopyThatEndsBeforeConnectingShowsItsErrorNumber)
{
    // The two rows show different mappings: exit code 131 is shown as the number 5131 alone, while
    // exit code 1 is shown as 5105:1.
    for (const EarlyExit& row : {EarlyExit{"exit 131", "5131"}, EarlyExit{"exit 1", "5105:1"}}) {
        SCOPED_TRACE(row.script);
        PlaceCopy(std::string("[TestCopy]\r\nBeforeConnect = ") + row.script + "\r\n");
        StartRun(false);
        ASSERT_TRUE(WaitForBox());
        EXPECT_EQ(QStringLiteral("The installer has encountered an error and cannot continue\n(error #%1)")
                      .arg(QLatin1String(row.number)),
                  BoxText());
        ASSERT_TRUE(WaitForState(2));
        Screenshot(std::string("installer-error-number-en") + (row.number == std::string("5131") ? "-5131" : ""));
        // Stopping the run and hiding the box return the page to a clean state, so the next row's
        // StartRun begins fresh.
        Progress()->StopInstallation();
        Box()->Hide();
    }
}

TEST_F(ProgressPage, CancelBeforeTheConnectionIsSentOnceAfterIt)
{
    // "wait" keeps the copy running, so the cancel is pressed before the connection exists and has
    // to be delivered once it is made.
    PlaceCopy("[TestCopy]\r\nScript = wait\r\nFiles = data/level.pak\r\n");
    StartRun(false);
    QTest::mouseClick(m_ui->cancelButton, Qt::LeftButton);
    EXPECT_FALSE(m_ui->cancelButton->isEnabled());
    // The second press finds the button disabled.
    QTest::mouseClick(m_ui->cancelButton, Qt::LeftButton);
    // A direct cancel request on top of the click still produces only one "Processing cancellation
    // request." line, as checked below.
    Progress()->RequestCancel();
    ASSERT_TRUE(WaitForState(3));
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installation has been cancelled."), BoxText());
    EXPECT_EQ(std::vector<QString>({"EXIT"}), VisibleButtons());
    EXPECT_EQ("cancelled", ResultField());
    EXPECT_EQ(1u, Count(WindowLog(), "Processing cancellation request."));
    // A cancelled new installation leaves nothing.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    Screenshot("installer-cancelled-en");
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_FALSE(m_widget->isVisible());
}

TEST_F(ProgressPage, ShowsProgressStatusAndTheDiscPrompt)
{
    // Script steps are separated by ';'. "wait" holds the copy at that point while the test checks
    // what the page shows.
    PlaceCopy("[TestCopy]\r\nScript = progress 33.333;status Extracting data/level.pak...;wait;disc 2;wait\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitFor([this] { return m_ui->progressBar->value() == 3333; }));
    EXPECT_TRUE(WaitFor([this] { return m_ui->progressLabel->text() == "Extracting data/level.pak..."; }));
    // The page can also be driven directly: 40.0 percent shows as 4000.
    Progress()->on_setProgressValue(40.0f);
    EXPECT_EQ(4000, m_ui->progressBar->value());
    Screenshot("installer-progress-en");
    // Stopping while the copy waits leaves state 3, the same state a cancel leaves.
    Progress()->StopInstallation();
    EXPECT_EQ(3, Progress()->GetState()) << WindowLog();
}

TEST_F(ProgressPage, DiscPromptCancelsThroughItsButton)
{
    PlaceCopy("[TestCopy]\r\nScript = progress 40;status Extracting disc 2...;disc 2;wait\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("Please insert disc 2."), BoxText());
    EXPECT_EQ(std::vector<QString>({"CANCEL"}), VisibleButtons());
    Screenshot("installer-disc-prompt-en");
    // The disc prompt's only button cancels the run just as the page's cancel button does: that
    // button is disabled and the cancelled box follows.
    QTest::mouseClick(m_ui->messageBoxButton2, Qt::LeftButton);
    EXPECT_FALSE(m_ui->cancelButton->isEnabled());
    ASSERT_TRUE(WaitForState(3));
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installation has been cancelled."), BoxText());
}

TEST_F(ProgressPage, DiskSpaceMessageInGigabytesAndOkReturnsToTheLicencePage)
{
    // The sizes are in bytes: 21474836480 is 20 × 2^30 and 5368709120 is 5 × 2^30, shown as "20GB"
    // and "5GB".
    PlaceCopy("[TestCopy]\r\nScript = error 3 5140 0 21474836480 5368709120\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installer requires 20GB of free disk space but only 5GB are available.\n"
                             "Please select a different install location."),
              BoxText());
    EXPECT_EQ(std::vector<QString>({"OK", "EXIT"}), VisibleButtons());
    Screenshot("installer-disk-space-en");
    // Two significant figures, but a hundred gigabytes and more in whole gigabytes, never as an
    // exponent.
    Progress()->ShowInsufficientDiskSpaceMessage(5140, 0, 150ull << 30, 5ull << 29);
    EXPECT_EQ(QStringLiteral("The installer requires 150GB of free disk space but only 2.5GB are available.\n"
                             "Please select a different install location."),
              BoxText());
    // The 20 GB box is shown again so that OK, in the first slot, acts on the original message.
    Progress()->ShowInsufficientDiskSpaceMessage(5140, 0, 21474836480, 5368709120);
    QTest::mouseClick(m_ui->messageBoxButton1, Qt::LeftButton);
    EXPECT_EQ(0, m_ui->screensStackedWidget->currentIndex());
    // The stopped run's end, delivered now, shows nothing over the licence page.
    QApplication::processEvents();
    EXPECT_FALSE(BoxShown());
    EXPECT_TRUE(m_widget->isVisible());
    EXPECT_NE(std::string::npos,
              WindowLog().find("Returning to license screen to select a different install location."));
}

TEST_F(ProgressPage, SharingViolationAsksToCloseTheGame)
{
    PlaceCopy("[TestCopy]\r\nScript = error 2 5141 32\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installer was unable to extract some files because the game seems to be running. "
                             "Please close all game windows and try installing again."),
              BoxText());
    Screenshot("installer-game-running-en");
}

TEST_F(ProgressPage, AccessDeniedRepeatsTheRunElevatedWithTheSameFolderAndMode)
{
    // The direct run meets the refusal and repeats itself elevated in mode 4. Because the elevated
    // copy is scripted the same way, the same error ends in the box.
    PlaceCopy("[TestCopy]\r\nScript = error 1 5131 13\r\n");
    StartRun(false, 4);
    // The elevated run meets the same refusal and shows it.
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installer has encountered an error and cannot continue\n(error #5131:13)"),
              BoxText());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "helper-argv.txt"));
    const std::string log = WindowLog();
    EXPECT_NE(std::string::npos, log.find("Starting installation to: " + Folder()));
    EXPECT_NE(std::string::npos, log.find("Starting elevated installation to: " + Folder()));
    // Both copies ran the upgrade (mode 4): neither rolled anything back.
    EXPECT_EQ(0u, Count(log, "Rolling back"));
}

TEST_F(ProgressPage, CopyKilledMidRunBreaksTheChannel)
{
    // The copy is killed after 40 percent, which breaks the channel and gives 5106 with no code
    // part and state 2.
    PlaceCopy("[TestCopy]\r\nScript = progress 40;kill\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QStringLiteral("The installer has encountered an error and cannot continue\n(error #5106)"), BoxText());
    EXPECT_EQ(2, Progress()->GetState());
}

TEST_F(ProgressPage, CloseWhileTheCopyHangsBeforeConnectingReturnsWithinTheBound)
{
    // The copy never connects, so closing the window and calling Shutdown must end it by force
    // within kProcessEndWaitSeconds plus a 10 s margin.
    PlaceCopy("[TestCopy]\r\nBeforeConnect = hang\r\n");
    StartRun(false);
    const auto start = std::chrono::steady_clock::now();
    m_widget->close();
    Progress()->Shutdown();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, VeskInstallProgressScreen::kProcessEndWaitSeconds + 10.0);
    EXPECT_EQ(3, Progress()->GetState());
    EXPECT_NE(std::string::npos, WindowLog().find("Forcefully terminating background process."));
}

TEST(ProgressPageText, ErrorNumbers)
{
    struct Row {
        int32_t location;
        int32_t code;
        const char* text;
    };
    // The code is omitted when it is 0 and written in decimal up to 9999. From 10000 on it is
    // written as eight upper-case hex digits of its 32-bit pattern: 10000 becomes 00002710 and -1
    // becomes FFFFFFFF.
    for (const Row& row :
         {Row{5106, 0, "5106"}, Row{5104, 1223, "5104:1223"}, Row{5105, 1, "5105:1"}, Row{5000, 9999, "5000:9999"},
          Row{5000, 10000, "5000:00002710"}, Row{5105, static_cast<int32_t>(0xC0000005u), "5105:C0000005"},
          Row{5105, -1, "5105:FFFFFFFF"}}) {
        EXPECT_EQ(QString::fromLatin1(row.text), VeskInstallProgressScreen::FormatErrorNumber(row.location, row.code));
    }
}

// The same screens in German and French, with the status line the background copy sends from
// its catalogue.
struct LanguageScreens {
    const char* locale;
    const char* code;
    const char* windowTitle;
    const char* titleLabel;
    const char* status;  // "Extracting disc 2..." as the copy sends it
    const char* cancel;
    const char* cancelled;
    const char* exit;
    const char* disc;
    const char* diskSpace;  // 150 GB needed, 2.5 GB free
    const char* genericError;
};

class ProgressPageLanguage : public ProgressPage, public testing::WithParamInterface<LanguageScreens> {
protected:
    // The locale comes from the parameter, so the window is built in that language from the start.
    ProgressPageLanguage() : ProgressPage(GetParam().locale) {}
    void Shot(const std::string& name) { Screenshot(name + "-" + GetParam().code); }
};

TEST_P(ProgressPageLanguage, ScreensInTheLanguage)
{
    const LanguageScreens& row = GetParam();
    EXPECT_EQ(QString::fromUtf8(row.windowTitle), m_widget->windowTitle());
    EXPECT_EQ(QString::fromUtf8(row.titleLabel), m_ui->titleLabel->text());
    Shot("installer-frame");
    // The status line is translated in the task's context and passed through the copy's script.
    // The page therefore has to show the exact translated text it receives.
    const QString status = QCoreApplication::translate("ZEL::VeskInstallTask", "Extracting disc %1...").arg(2);
    EXPECT_EQ(QString::fromUtf8(row.status), status);
    PlaceCopy("[TestCopy]\r\nScript = progress 40;status " + status.toStdString() + ";wait;disc 2;wait\r\n");
    StartRun(false);
    ASSERT_TRUE(WaitFor([this] { return m_ui->progressBar->value() == 4000; }));
    EXPECT_TRUE(WaitFor([this, status] { return m_ui->progressLabel->text() == status; }));
    EXPECT_EQ(QString::fromUtf8(row.cancel), m_ui->cancelButton->text());
    Shot("installer-progress");
    QTest::mouseClick(m_ui->cancelButton, Qt::LeftButton);
    ASSERT_TRUE(WaitForState(3));
    ASSERT_TRUE(WaitForBox());
    EXPECT_EQ(QString::fromUtf8(row.cancelled), BoxText());
    EXPECT_EQ(std::vector<QString>({QString::fromUtf8(row.exit)}), VisibleButtons());
    Shot("installer-cancelled");
    // From here on, the page's message methods are called directly to show each box in the
    // language, including locale-formatted numbers such as "2,5" with a non-breaking space before
    // the unit.
    Progress()->PromptForDiscChange(QStringLiteral("2"));
    EXPECT_EQ(QString::fromUtf8(row.disc), BoxText());
    Shot("installer-disc-prompt");
    Progress()->ShowInsufficientDiskSpaceMessage(5140, 0, 150ull << 30, 5ull << 29);
    EXPECT_EQ(QString::fromUtf8(row.diskSpace), BoxText());
    Shot("installer-disk-space");
    Progress()->ShowSharingViolationMessage(5141, 32);
    Shot("installer-game-running");
    // The English text is the lookup key in the progress page's translation context.
    Progress()->ShowErrorMessage(QCoreApplication::translate("ZEL::VeskInstallProgressScreen", kUnableToCopy.toUtf8()));
    Shot("installer-unable-to-copy");
    Progress()->ShowGenericErrorMessage(5105, 1);
    EXPECT_EQ(QString::fromUtf8(row.genericError), BoxText());
    Shot("installer-error-number");
}

// The name generator appends the row's code, so the two cases are named .../de and .../fr.
INSTANTIATE_TEST_SUITE_P(
    Languages, ProgressPageLanguage,
    testing::Values(
        LanguageScreens{
            "de_DE.UTF-8", "de", "VESK-Installationsprogramm", "INSTALLATIONSPROGRAMM", "DVD 2 wird entpackt ...",
            "ABBRECHEN", "Die Installation wurde abgebrochen.", "BEENDEN", "Bitte legen Sie DVD\u00a02 ein.",
            "Das Installationsprogramm benötigt 150\u00a0GB freien Speicherplatz, es sind aber nur 2,5\u00a0GB "
            "verfügbar.\nBitte wählen Sie einen anderen Speicherort.",
            "Im Installationsprogramm ist ein Fehler aufgetreten; die Installation kann nicht fortgesetzt werden.\n"
            "(Fehler #5105:1)"},
        LanguageScreens{
            "fr_FR.UTF-8", "fr", "VESK - Logiciel d'installation", "Logiciel d'installation",
            "Extraction du disque 2 en cours...", "ANNULER", "L'installation a été annulée.", "QUITTER",
            "Veuillez insérer le disque 2.",
            "Le logiciel d'installation a besoin de 150\u00a0Go d'espace disque libre, mais seuls 2,5\u00a0Go sont "
            "disponibles.\nVeuillez choisir un autre emplacement d'installation.",
            "Le logiciel d'installation a rencontré une erreur et ne peut pas continuer.\n(erreur #5105:1)"}),
    [](const testing::TestParamInfo<LanguageScreens>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace ZEL::test
