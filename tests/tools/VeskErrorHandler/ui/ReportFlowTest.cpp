// The report flow run in the test process, as the reporter runs it: a monitor attached to the
// stand-in game client, the real dump, archive and diagnostics program, the upload to the
// loopback HTTPS crash service (and its proxy), the real dialog under the offscreen platform.
// Every page is grabbed to <build>/screenshots/report_flow_<test>_<page>.png.
#include <gtest/gtest.h>

#include <csignal>

#include <signal.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/core/TargetProperties.h"
#include "VeskErrorHandler/dialog/LinkOpener.h"
#include "VeskErrorHandler/dialog/TaskDialogWindow.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"
#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"
#include "VeskErrorHandler/ui/ProxyCredentialDialog.h"
#include "VeskErrorHandler/ui/ReportUI.h"
#include "ipc/DebugSectionFormat.h"
#include "os/MemoryByteSource.h"
#include "os/PeImage.h"
#include "support/TestServer.h"
#include "support/WindowsModule.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/MonitorTest.h"

namespace ZEL {
namespace {

using Action = std::function<void(TaskDialogWindow& window)>;

// In-memory proxy credential store keyed by the proxy host string the flow passes in. Both members
// are public so a test can seed a stored entry before the report starts and inspect the entries
// and the read count afterwards.
class MemoryCredentialStore : public ProxyCredentialStore {
public:
    // Every call counts as a read, whether it finds an entry or not. On a miss it returns false
    // and leaves `credentials` as the caller passed them. The kept-credentials test expects
    // exactly one read for a whole report.
    bool Read(const std::u16string& proxy, ProxyCredentials& credentials) override
    {
        ++reads;
        const auto found = stored.find(proxy);
        if (found == stored.end()) {
            return false;
        }
        credentials = found->second;
        return true;
    }
    // A second write for the same proxy replaces the first, and writing always reports success.
    bool Write(const std::u16string& proxy, const ProxyCredentials& credentials) override
    {
        stored[proxy] = credentials;
        return true;
    }

    std::map<std::u16string, ProxyCredentials> stored;
    int reads = 0;
};

// Each test gets its own loopback server rooted at m_folder/www, and TMPDIR points into the test's
// folder. StartReport must run before Run, because Run hands m_map and m_monitor to the dialog
// flow.
class ReportFlowTest : public test::MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        // The application is created only if none exists yet, and m_application then owns it.
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and outlive it.
        if (QApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "report_flow_tests";
            static char* argv[] = {name, nullptr};
            m_application = std::make_unique<QApplication>(argc, argv);
        }
        // Every test starts from report language id 0, so the texts compared below do not depend
        // on a language left over from another test.
        ReportLanguage::SetId(0);
        // The reporter's temporary files land in m_folder/tmp, so TemporaryFiles can count what a
        // flow leaves behind. The last argument 1 overwrites any existing TMPDIR.
        std::filesystem::create_directories(m_folder / "tmp");
        ::setenv("TMPDIR", (m_folder / "tmp").c_str(), 1);
        m_server = std::make_unique<test::TestServer>(m_folder / "www");
        // By default every archive upload is answered with status 201 and an empty body. Tests
        // that want a refusal or a hold call SetRule again before StartReport.
        m_server->SetRule("/v2/archive/*", R"({"status": 201, "body": ""})");
    }

    void TearDown() override
    {
        ::unsetenv("TMPDIR");
        ::unsetenv("https_proxy");
        m_map.reset();
        m_monitor.reset();
        m_standIn.reset();
        m_server.reset();
        MonitorTest::TearDown();
    }

    // The client's configuration file: the crash service on the loopback server plus `settings`
    // lines of [CrashDump].
    std::string Config(const std::string& settings)
    {
        // Returns the written file's path, which StartReport passes after --config. `settings` is
        // appended after the defaults, so a test turns sending off by repeating
        // ReportCrashDumpToServer = False.
        return m_folder.Write("client.cfg",
                              "[CrashDump]\nReportCrashDumpToServer = True\nCrashServiceServer = localhost:" +
                                  std::to_string(m_server->HttpsPort()) +
                                  "\nCrashServiceCaFile = " + test::TestServer::CaFile() + "\n" + settings);
    }

    // Starts the client in `mode` with the configuration and attaches until the report is due;
    // then the properties as the reporter gathers them.
    void StartReport(const std::string& mode, const std::string& settings, std::vector<std::string> extra = {})
    {
        // The fixture's own options come first, and the test's options (module, language,
        // annotations) follow them.
        extra.insert(extra.begin(), {"--no-reporter", "--config", Config(settings)});
        // A second StartReport in one test (the loops at 349 and 459, and the second report at
        // 505) first drops the map and the monitor attached to the previous client, then replaces
        // that client.
        m_map.reset();
        m_monitor.reset();
        m_standIn = std::make_unique<test::StandInClient>(m_folder);
        m_monitor = std::make_unique<ProcessMonitor>();
        m_map = std::make_unique<PropertyMap>();
        // An ASSERT inside this void helper only returns from the helper. The calling test keeps
        // running after a failed start, with whatever state was reached.
        ASSERT_TRUE(m_standIn->Start(mode, extra));
        m_pid = static_cast<uint32_t>(m_standIn->GetPid());
        ASSERT_TRUE(Attach(*m_monitor, m_pid));
        char section[DebugSectionFormat::kNameCapacity];
        DebugSectionFormat::SectionName(m_pid, section);
        // The property map reads the client's debug section, found under a name derived from the
        // pid and converted to UTF-16 for the map.
        BuildPropertyMap(*m_map, m_pid, ToWide(section), 101);
        // These three properties come from the monitor after Attach returns. The overlay test
        // relies on FaultingModule holding the module's path.
        m_map->Set(u"AppHung", m_monitor->IsHangReport() ? u"True" : u"False");
        m_map->Set(u"ForcingDiagnostics", m_monitor->IsForcedReport() ? u"True" : u"False");
        m_map->Set(u"FaultingModule", m_monitor->GetFaultingModule());
    }

    // Runs the flow; `actions` run on the pages once they show (after their screenshot). The
    // pages shown, in order.
    std::vector<ReportPage> Run(ReportUI& ui, std::map<ReportPage, Action> actions = {})
    {
        // The observer appends each page in the order it appears. The screenshot and the test's
        // action are deferred with a zero-delay timer, so they run only once the page has been
        // shown and the event loop is turning.
        std::vector<ReportPage> pages;
        ui.SetDiagnosticsProgram(ZEL_VESKDIAG);
        ui.SetCredentialStore(&m_store);
        ui.SetPageObserver([&](ReportPage page, TaskDialogWindow* window) {
            pages.push_back(page);
            const std::string name = std::string(ReportPageName(page));
            // The timer uses `window` as its context, so it is dropped if that page's window is
            // destroyed first. `actions` and `pages` are captured by reference; every test here
            // reads the full page list after Run, so the flow has finished inside Prepare before
            // those locals go away.
            QTimer::singleShot(0, window, [this, window, page, name, &actions] {
                Screenshot(*window, name);
                const auto found = actions.find(page);
                if (found != actions.end()) {
                    found->second(*window);
                }
            });
        });
        // This is a safety net for a flow stuck on a page with no action. After 90 seconds it
        // records a failure and closes the active modal dialog with -1, so Prepare can return
        // instead of hanging the test. It can only fire while a nested event loop runs, and it
        // dies with Run.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a dialog was left open";
                dialog->done(-1);
            }
        });
        watchdog.start(90000);
        ui.Prepare(*m_map, *m_monitor);
        return pages;
    }

    // Builds the file name as report_flow_<test><suffix>_<page>.png with spaces turned into
    // underscores. For example, the progress test's extra grab becomes
    // report_flow_TheProgressPageShowsThePartSentAndTheRestartContent_progress_sent.png.
    void Screenshot(QWidget& widget, const std::string& page)
    {
        const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
        std::filesystem::create_directories(folder);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string file = std::string("report_flow_") + test->name() + m_screenshotSuffix + "_" + page + ".png";
        for (char& c : file) {
            c = c == ' ' ? '_' : c;
        }
        EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / file).string())));
    }

    // Any element other than the main instruction yields the page's content.
    static std::u16string Text(TaskDialogWindow& window, int element)
    {
        const TaskDialogPage& page = window.GetPage();
        return element == TDE_MAIN_INSTRUCTION ? page.mainInstruction : page.content;
    }

    // Keeps the server's POST requests in the order it recorded them. CONNECT requests made
    // through the proxy are left out, so the proxy tests count only archive uploads.
    std::vector<test::ServerRequest> Posts() const
    {
        std::vector<test::ServerRequest> posts;
        for (const test::ServerRequest& request : m_server->Requests()) {
            if (request.method == "POST") {
                posts.push_back(request);
            }
        }
        return posts;
    }

    // The files of $TMPDIR, those in the reporter's own folders there included.
    size_t TemporaryFiles() const
    {
        // The error_code overloads end the count at the first failure instead of throwing. A
        // missing tmp folder therefore counts as 0, and empty subfolders left behind never count.
        std::error_code failure;
        size_t count = 0;
        for (std::filesystem::recursive_directory_iterator it(m_folder / "tmp", failure), end; !failure && it != end;
             it.increment(failure)) {
            count += it->is_regular_file() ? 1 : 0;
        }
        return count;
    }

    size_t FilesIn(const std::string& folder) const
    {
        std::error_code failure;
        size_t count = 0;
        for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end;
             it.increment(failure)) {
            count += it->is_regular_file() ? 1 : 0;
        }
        return count;
    }

    // The monitor, as this test's tracer of its own child, has seen the end of a target it ended.
    bool TargetEnded() const { return ::kill(static_cast<pid_t>(m_pid), 0) == -1; }

    // True when each thread state of the client equals 't'. ThreadStates is read twice: once for
    // the list and once for the length of the expected vector.
    bool ClientStopped() { return ThreadStates(m_pid) == std::vector<char>(ThreadStates(m_pid).size(), 't'); }

    // Stays null when an application already existed before SetUp.
    std::unique_ptr<QApplication> m_application;
    std::string m_screenshotSuffix;  // after the test's name in the screenshots' names
    std::unique_ptr<test::TestServer> m_server;
    MemoryCredentialStore m_store;
    std::unique_ptr<test::StandInClient> m_standIn;
    std::unique_ptr<ProcessMonitor> m_monitor;
    std::unique_ptr<PropertyMap> m_map;
    // Set by StartReport; TargetEnded and ClientStopped look the client up by it.
    uint32_t m_pid = 0;
};

// With default settings the choice page offers one send button, because the annotation marks the
// game as not restartable; the restart test shows the two-button variant.
TEST_F(ReportFlowTest, DefaultsGatherThenAskWithTheTargetEndedThenSendAndThank)
{
    StartReport("crash", "", {"--annotate", "Restartable=false"});
    ReportUI ui;
    bool endedWhileAsking = false;
    std::u16string sendText;
    const std::vector<ReportPage> pages =
        Run(ui, {{ReportPage::kChoice,
                  [&](TaskDialogWindow& window) {
                      // By the time the choice page shows, the crashed client has already been
                      // ended, so the player's answer no longer holds the game.
                      endedWhileAsking = TargetEnded();
                      sendText = window.GetPage().buttons.at(0).text;
                      window.ClickButton(kButtonSend);
                  }},
                 {ReportPage::kFinal, [](TaskDialogWindow& window) { window.ClickButton(IDOK); }}});
    EXPECT_EQ((std::vector<ReportPage>{ReportPage::kGathering, ReportPage::kChoice, ReportPage::kProgress,
                                       ReportPage::kFinal}),
              pages);
    EXPECT_TRUE(endedWhileAsking);
    EXPECT_EQ(u"Send error report", sendText);
    EXPECT_EQ(ReportMode::kSend, ui.GetMode());
    const std::vector<test::ServerRequest> posts = Posts();
    ASSERT_EQ(1u, posts.size());
    // rfind(prefix, 0) only matches at position 0, so 0 means the path starts with /v2/archive/.
    EXPECT_EQ(0u, posts[0].path.rfind("/v2/archive/", 0)) << posts[0].path;
    // A check that the path ends in .zip. For "/v2/archive/x.zip" (17 characters), rfind finds
    // ".zip" at 13, which is 17 - 4.
    EXPECT_EQ(posts[0].path.size() - 4, posts[0].path.rfind(".zip")) << posts[0].path;
    // Sent: neither the dump nor the archive stays.
    EXPECT_EQ(0u, TemporaryFiles());
    EXPECT_EQ(0u, FilesIn(m_standIn->SettingsFolder()));
    // An empty counter map means the flow raised no internal error.
    EXPECT_TRUE(Counters().empty());
}

// The game crashes inside an overlay library it loaded (a Windows module mapped from its file):
// when the module's version resource names a known overlay, the choice page names its vendor and
// links its support, in the game's language; the same module without version information gets
// the usual question.
TEST_F(ReportFlowTest, ACrashInAKnownOverlayNamesItsVendor)
{
    // Only ProductName and FileDescription are set, and they are enough for the overlay to be
    // recognized. The plain row builds the same module with no version resource.
    const std::string teamspeak = test::VersionResourceScript(
        {{"ProductName", "Teamspeak 3 Overlay"}, {"FileDescription", "TS3 Overlay Injection DLL"}});
    const struct {
        const char* folder;
        std::string resources;
        const char* language;
        uint16_t instruction;
    } rows[] = {
        {"plain", "", "English", kTextChoiceInstruction},
        {"teamspeak", teamspeak, "English", kTextOverlayInstruction},
        {"teamspeak", teamspeak, "German", kTextOverlayInstruction},
        {"teamspeak", teamspeak, "French", kTextOverlayInstruction},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " " + row.language);
        // The suffix keeps each row's screenshots apart, for example
        // report_flow_ACrashInAKnownOverlayNamesItsVendor_teamspeak_German_<page>.png.
        m_screenshotSuffix = std::string("_") + row.folder + "_" + row.language;
        const std::string module = m_folder / (std::string(row.folder) + "/DXHook.dll");
        std::string error;
        ASSERT_TRUE(test::MakeWindowsModule(module, {row.resources, "movl $42, 0\nret"}, &error)) << error;
        // The client maps the file as it is: the code lies at the .text section's file offset.
        const std::string bytes = test::TempFolder::Read(module);
        os::PeImage image;
        ASSERT_EQ(os::PeError::kNone, image.Read(os::MemoryByteSource(bytes)));
        uint32_t code = 0;
        for (const os::PeSection& section : image.Sections()) {
            // Takes the raw file offset of the last section named .text; code stays 0 when no such
            // section exists, which the ASSERT below catches.
            code = section.name == ".text" ? section.rawOffset : code;
        }
        ASSERT_NE(0u, code);
        char offset[16];
        std::snprintf(offset, sizeof offset, "%x", code);
        StartReport("crash-in-module", "", {"--module", module, "--module-offset", offset, "--language", row.language});
        EXPECT_EQ(ToWide(module), m_map->Get(u"FaultingModule"));
        ReportUI ui;
        std::u16string instruction;
        std::u16string content;
        Run(ui, {{ReportPage::kChoice, [&](TaskDialogWindow& window) {
                      instruction = Text(window, TDE_MAIN_INSTRUCTION);
                      content = Text(window, TDE_CONTENT);
                      // Cancelling on the choice page still ends the target and sends nothing,
                      // which the checks after the loop rely on.
                      window.ClickButton(IDCANCEL);
                  }}});
        if (row.instruction == kTextOverlayInstruction) {
            // The expected texts are built with the same formatter and arguments as the flow, so
            // only the choice between the overlay and plain texts is compared, not their wording.
            EXPECT_EQ(LoadFormattedText(kTextOverlayInstruction, u"TeamSpeak", u"Vesk"), instruction);
            EXPECT_EQ(LoadFormattedText(kTextOverlayContent, u"Vesk", u"TeamSpeak", u"https://support.teamspeak.com/"),
                      content);
        } else {
            EXPECT_EQ(LoadFormattedText(kTextChoiceInstruction, u"Vesk"), instruction);
        }
        EXPECT_TRUE(TargetEnded());
    }
    EXPECT_TRUE(Counters().empty());
}

// Without a Restartable annotation, the choice page has two buttons. The first only starts with
// its prefix, because its text goes on after it.
TEST_F(ReportFlowTest, TheGameThatMayRestartIsOfferedTheRestartPair)
{
    StartReport("crash", "");
    ReportUI ui;
    std::vector<std::u16string> buttons;
    Run(ui, {{ReportPage::kChoice, [&](TaskDialogWindow& window) {
                  for (const TaskDialogLayoutButton& button : window.GetPage().buttons) {
                      buttons.push_back(button.text);
                  }
                  window.ClickButton(IDCANCEL);
              }}});
    EXPECT_TRUE(ui.CanRestartGame());
    ASSERT_EQ(2u, buttons.size());
    EXPECT_EQ(0u, buttons[0].rfind(u"Send report and restart the game", 0));
    EXPECT_EQ(u"Send report and close", buttons[1]);
    // Cancelling sends nothing and still removes the dump from the temporary folder.
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(0u, TemporaryFiles());
}

// With sending off and saving not enabled, nothing is shown but the gathering page. No action is
// given, so a page left waiting would trip the watchdog.
TEST_F(ReportFlowTest, NeitherSentNorSavedClosesByItselfAndEndsTheTarget)
{
    StartReport("crash", "ReportCrashDumpToServer = False\n");
    ReportUI ui;
    EXPECT_EQ(std::vector<ReportPage>{ReportPage::kGathering}, Run(ui));
    EXPECT_TRUE(TargetEnded());
    EXPECT_EQ(0u, TemporaryFiles());
}

TEST_F(ReportFlowTest, AllowDebugAsksWithDebugAsDefaultAndHandsTheFaultToTheSystem)
{
    StartReport("crash", "ReportCrashDumpToServer = False\nAllowDebug = True\n");
    ReportUI ui;
    bool stopped = false;
    int defaultButton = 0;
    std::u16string debugText;
    Run(ui, {{ReportPage::kChoice, [&](TaskDialogWindow& window) {
                  // While the choice page is up with AllowDebug, every thread of the client is
                  // still stopped, so a debugger can take it over.
                  stopped = ClientStopped();
                  defaultButton = window.GetLayout().defaultButtonId;
                  // The debug button is the last in the list and is the default button.
                  debugText = window.GetPage().buttons.back().text;
                  window.ClickButton(kButtonDebug);
              }}});
    EXPECT_TRUE(stopped);
    EXPECT_EQ(kButtonDebug, defaultButton);
    EXPECT_EQ(0u, debugText.rfind(u"Debug", 0));
    EXPECT_EQ(ReportMode::kDebug, ui.GetMode());
    // Released with its fault: the system ends it by the signal.
    const test::ProcessEnd end = m_standIn->WaitForClient();
    // The client was not killed by the reporter: it was released to run into its own fault. It
    // ended by SIGSEGV and did not exit.
    EXPECT_TRUE(end.ended && !end.exited && end.signal == SIGSEGV);
}

TEST_F(ReportFlowTest, AForcedReportIsSentWhileTheClientRunsOnAndTheFinalPageClosesItself)
{
    // A forced report skips the choice page, and the final page closes without any click.
    StartReport("forced", "");
    ReportUI ui;
    const std::vector<ReportPage> pages = Run(ui);
    EXPECT_EQ((std::vector<ReportPage>{ReportPage::kGathering, ReportPage::kProgress, ReportPage::kFinal}), pages);
    EXPECT_EQ(1u, Posts().size());
    const test::ProcessEnd end = m_standIn->WaitForClient();
    // Exit code 0 shows the client kept running after the report and ended normally.
    EXPECT_TRUE(end.ended && end.exited && end.code == 0);
}

// Both rows use the same failing dump, and only the mode chosen by the settings changes the
// instruction.
TEST_F(ReportFlowTest, AFailedDumpShowsThePreparationErrorOfSendingOrSaving)
{
    const struct {
        const char* settings;
        const char16_t* instruction;
        ReportMode mode;
    } rows[] = {
        {"", u"Sending error report", ReportMode::kSend},
        {"ReportCrashDumpToServer = False\nSaveCrashDumpLocally = True\n", u"Saving error report", ReportMode::kSave},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        // The dump's file cannot be made: the temporary folder is a file.
        ::setenv("TMPDIR", m_folder.Write("not-a-folder", "x").c_str(), 1);
        StartReport("crash", row.settings);
        ReportUI ui;
        std::u16string instruction;
        std::u16string content;
        const std::vector<ReportPage> pages = Run(ui, {{ReportPage::kPreparationError, [&](TaskDialogWindow& window) {
                                                            instruction = window.GetPage().mainInstruction;
                                                            content = window.GetPage().content;
                                                            EXPECT_EQ(PBST_ERROR, window.GetProgressBarState());
                                                            window.ClickButton(IDOK);
                                                        }}});
        EXPECT_EQ((std::vector<ReportPage>{ReportPage::kGathering, ReportPage::kPreparationError}), pages);
        EXPECT_EQ(row.instruction, instruction);
        // The page shows the internal error as (error #1006:0002), while the counter key below is
        // 1006_2 for the same error.
        EXPECT_NE(std::u16string::npos, content.find(u"(error #1006:0002)")) << ToUtf8(content);
        EXPECT_EQ(row.mode, ui.GetMode());
        EXPECT_TRUE(TargetEnded());
        EXPECT_EQ(1, Counters()["1006_2"]);
        // Clearing the counts lets the second row expect exactly 1 again.
        ClearInternalErrorCounts();
    }
}

TEST_F(ReportFlowTest, SendLaterKeepsTheReportAndTheNextReportUploadsAndDeletesIt)
{
    // Every upload is refused with 503. With SendAutomatically there is no choice page, and the
    // flow goes from progress to the send error page.
    m_server->SetRule("/v2/archive/*", R"({"status": 503})");
    StartReport("crash", "SendAutomatically = True\n");
    {
        ReportUI ui;
        std::u16string content;
        const std::vector<ReportPage> pages = Run(ui, {{ReportPage::kSendError, [&](TaskDialogWindow& window) {
                                                            content = window.GetPage().content;
                                                            window.ClickButton(kButtonSendLater);
                                                        }}});
        EXPECT_EQ((std::vector<ReportPage>{ReportPage::kGathering, ReportPage::kProgress, ReportPage::kSendError}),
                  pages);
        EXPECT_NE(std::u16string::npos, content.find(u"(error #2006:0503)")) << ToUtf8(content);
    }
    // Send later leaves one file under ErrorReports, and no archive stays directly in the settings
    // folder.
    const std::string kept = m_standIn->SettingsFolder() + "/ErrorReports";
    ASSERT_EQ(1u, FilesIn(kept));
    EXPECT_EQ(0u, FilesIn(m_standIn->SettingsFolder()));  // the archive itself is gone
    // The kept file keeps the name it was uploaded under, so the URLs below can be matched against
    // it.
    const std::string keptName = std::filesystem::directory_iterator(kept)->path().filename().string();

    // The next report: its own archive, then the kept one.
    m_server->SetRule("/v2/archive/*", R"({"status": 201, "body": ""})");
    // The server's request log spans both reports: the refused first upload, the new report's own
    // archive, then the kept file. The kept file is deleted once accepted.
    StartReport("crash", "SendAutomatically = True\n");
    ReportUI ui;
    Run(ui, {{ReportPage::kFinal, [](TaskDialogWindow& window) { window.ClickButton(IDOK); }}});
    const std::vector<test::ServerRequest> posts = Posts();
    ASSERT_EQ(3u, posts.size());  // the refused one, the new one, the kept one
    EXPECT_EQ("/v2/archive/" + keptName, posts[0].rawPath);
    EXPECT_NE("/v2/archive/" + keptName, posts[1].rawPath);
    EXPECT_EQ("/v2/archive/" + keptName, posts[2].rawPath);
    EXPECT_EQ(0u, FilesIn(kept));
}

TEST_F(ReportFlowTest, CancellingTheSendErrorOfAKeptReportDeletesIt)
{
    const std::string kept = m_folder.Write("settings/ErrorReports/old_report.zip", "kept report bytes");
    // Only the kept report's path is refused. The new archive still matches the default 201 rule,
    // so there are two POSTs and the send error comes from the kept one.
    m_server->SetRule("/v2/archive/old_report.zip", R"({"status": 500})");
    StartReport("crash", "SendAutomatically = True\n");
    ReportUI ui;
    const std::vector<ReportPage> pages =
        Run(ui, {{ReportPage::kSendError, [](TaskDialogWindow& window) { window.ClickButton(IDCANCEL); }}});
    EXPECT_EQ((std::vector<ReportPage>{ReportPage::kGathering, ReportPage::kProgress, ReportPage::kSendError}), pages);
    EXPECT_EQ(2u, Posts().size());
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST_F(ReportFlowTest, TheProgressPageShowsThePartSentAndTheRestartContent)
{
    // The POST is held by the server once its body arrived: the bar shows the bytes sent.
    m_server->SetRule("/v2/archive/*", R"({"status": 201, "body": "", "attempts": [{}, {"hold": 30}]})");
    // The DownloadState annotation is what takes the restart offer away, as the final check shows.
    StartReport("crash", "", {"--annotate", "DownloadState=Patching"});
    ReportUI ui;
    int shownPercent = -1;
    std::u16string content;
    Run(ui, {{ReportPage::kChoice, [](TaskDialogWindow& window) { window.ClickButton(kButtonSend); }},
             {ReportPage::kProgress,
              [&](TaskDialogWindow& window) {
                  content = window.GetPage().content;
                  // The poll timer is a child of the page, so it is deleted with it.
                  QTimer* poll = new QTimer(&window);
                  // The bar follows the transfer's progress reports, which can reach the page
                  // after the server already holds the whole body on a loaded machine: give it
                  // time to catch up, bounded well inside the server's hold.
                  auto heldSince = std::make_shared<QElapsedTimer>();
                  // heldSince is shared because the lambda is copied into the connection. It stays
                  // invalid until the first tick that sees a held request and a bar with a nonzero
                  // maximum.
                  QObject::connect(poll, &QTimer::timeout, [&, poll, heldSince, page = &window] {
                      if (m_server->HeldCount() == 0 || page->GetProgressBar()->maximum() == 0) {
                          return;
                      }
                      if (!heldSince->isValid()) {
                          heldSince->start();
                      }
                      QProgressBar* bar = page->GetProgressBar();
                      // The bar gets up to 20 seconds to reach its maximum. After that the test
                      // records whatever value it shows and releases the upload, so a short bar
                      // fails the check at 567 instead of waiting out the 30-second hold.
                      if (bar->value() < bar->maximum() && heldSince->elapsed() < 20000) {
                          return;
                      }
                      poll->stop();
                      shownPercent = page->GetProgressBar()->value();
                      Screenshot(*page, "progress_sent");
                      // Releases one held request so the upload can finish and the final page can
                      // appear.
                      m_server->Release("", 1);
                  });
                  poll->start(50);
              }},
             {ReportPage::kFinal, [](TaskDialogWindow& window) { window.ClickButton(IDOK); }}});
    // "DownloadState" says a patch is pending and no patcher runs: no restart was offered.
    EXPECT_FALSE(ui.CanRestartGame());
    EXPECT_EQ(100, shownPercent);
    EXPECT_EQ(u"This may take a minute.", content);
}

TEST_F(ReportFlowTest, AProxyThatWantsCredentialsPromptsAndKeepsThemWhenAsked)
{
    // The proxy accepts only player:secret on CONNECT, and https_proxy points the upload at the
    // server's plain HTTP port.
    m_server->SetRule("CONNECT", R"({"proxy_credentials": "player:secret"})");
    ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(m_server->HttpPort())).c_str(), 1);
    StartReport("crash", "SendAutomatically = True\n");
    ReportUI ui;
    int prompts = 0;
    std::vector<bool> failureShown;
    ui.SetCredentialPrompt([&](QWidget* owner, const std::u16string& caption, const std::u16string& message,
                               bool logonFailure, ProxyCredentials& credentials, bool& save) {
        ++prompts;
        failureShown.push_back(logonFailure);
        // The real prompt, answered like a player would; wrong first, right then.
        ProxyCredentialDialog dialog(owner, caption, message, logonFailure);
        const bool right = prompts > 1;
        QTimer::singleShot(0, &dialog, [&, right] {
            dialog.GetUserNameField()->setText(QStringLiteral("player"));
            dialog.GetPasswordField()->setText(right ? QStringLiteral("secret") : QStringLiteral("wrong"));
            dialog.GetSaveBox()->setChecked(right);
            Screenshot(dialog, right ? "proxy_prompt_again" : "proxy_prompt");
            dialog.accept();
        });
        // exec runs a nested event loop, in which the zero-delay timer fills the fields, takes the
        // screenshot and accepts.
        if (dialog.exec() != QDialog::Accepted) {
            return false;
        }
        credentials = dialog.GetCredentials();
        save = dialog.GetSave();
        return true;
    });
    const std::vector<ReportPage> pages =
        Run(ui, {{ReportPage::kFinal, [](TaskDialogWindow& window) { window.ClickButton(IDOK); }}});
    EXPECT_EQ(ReportPage::kFinal, pages.back());
    EXPECT_EQ(2, prompts);
    EXPECT_EQ((std::vector<bool>{false, true}), failureShown);
    EXPECT_EQ(1u, Posts().size());
    ASSERT_EQ(1u, m_store.stored.size());
    // The credentials are stored under the proxy's host alone, without its port.
    EXPECT_EQ(u"127.0.0.1", m_store.stored.begin()->first);
    EXPECT_EQ(u"player", m_store.stored.begin()->second.userName);
    EXPECT_EQ(u"secret", m_store.stored.begin()->second.password);
}

TEST_F(ReportFlowTest, KeptCredentialsAreTriedOnceThenThePlayerIsAskedAndMayCancel)
{
    m_server->SetRule("CONNECT", R"({"proxy_credentials": "player:secret"})");
    ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(m_server->HttpPort())).c_str(), 1);
    // Outdated credentials are tried before any prompt. Their refusal makes the very first prompt
    // already show a logon failure.
    m_store.stored[u"127.0.0.1"] = ProxyCredentials{u"player", u"outdated"};
    StartReport("crash", "SendAutomatically = True\n");
    ReportUI ui;
    std::vector<bool> failureShown;
    ui.SetCredentialPrompt(
        [&](QWidget*, const std::u16string&, const std::u16string&, bool logonFailure, ProxyCredentials&, bool&) {
            failureShown.push_back(logonFailure);
            // Returning false is the player cancelling the prompt, which ends in the send error
            // page.
            return false;
        });
    std::u16string content;
    const std::vector<ReportPage> pages = Run(ui, {{ReportPage::kSendError, [&](TaskDialogWindow& window) {
                                                        content = window.GetPage().content;
                                                        window.ClickButton(IDCANCEL);
                                                    }}});
    EXPECT_EQ(ReportPage::kSendError, pages.back());
    EXPECT_EQ(1, m_store.reads);
    EXPECT_EQ(std::vector<bool>{true}, failureShown);
    // With the proxy refusing and the prompt cancelled, no archive reaches the server. The code
    // shown is (error #2008:0407), and the archive is not kept in the settings folder.
    EXPECT_NE(std::u16string::npos, content.find(u"(error #2008:0407)")) << ToUtf8(content);
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(0u, FilesIn(m_standIn->SettingsFolder()));
}

TEST_F(ReportFlowTest, SavedReportsStayInTheReportsFolderAndTheFinalPageLinksIt)
{
    StartReport("crash", "SaveCrashDumpLocally = True\n");
    ReportUI ui;
    std::u16string content;
    std::u16string saveText;
    std::vector<QUrl> opened;
    // Links the final page opens are collected instead of being opened. The empty function at 658
    // puts the normal opener back.
    LinkOpener::SetOpenerForTesting([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    Run(ui, {{ReportPage::kChoice,
              [&](TaskDialogWindow& window) {
                  // With saving enabled, the second choice button reads Save instead of skip.
                  saveText = window.GetPage().buttons.at(1).text;
                  window.ClickButton(kButtonSkipOrSave);
              }},
             {ReportPage::kFinal, [&](TaskDialogWindow& window) {
                  content = window.GetPage().content;
                  window.ClickButton(IDOK);
              }}});
    LinkOpener::SetOpenerForTesting({});
    EXPECT_EQ(u"Save error report", saveText);
    EXPECT_EQ(ReportMode::kSave, ui.GetMode());
    // The final page names the settings folder, where exactly one saved report stays and nothing
    // is uploaded.
    EXPECT_NE(std::u16string::npos, content.find(ToWide(m_standIn->SettingsFolder())));
    EXPECT_EQ(1u, FilesIn(m_standIn->SettingsFolder()));
    EXPECT_TRUE(Posts().empty());
}

}  // namespace
}  // namespace ZEL
