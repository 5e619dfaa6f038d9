// Outcome reports and log uploads against the loopback server: the report's query items in
// order, one GET per reporting address, the single retry over http without the player's name,
// refused certificates, which codes send the logs, the archive's name and check tag, the PUT of
// the archive to each upload address, and the archive itself (launcher logs, the peer-to-peer
// client's recent logs, the size limit).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/shell/BuildInfo.h"
#include "cinder/cinderui/shell/LauncherServices.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "cinder/cinderui/window/ArchiveThread.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/SettingsPaths.h"
#include "os/SystemInfo.h"
#include "support/ChildProcess.h"
#include "support/TestServer.h"
#include "support/ZipReading.h"

namespace ZEL {
namespace {

// Upper bound, in seconds, on every wait in these tests: WaitFor's polling deadline, the archive
// thread's join (converted to milliseconds there) and the run of the child launcher.
constexpr double kWaitSeconds = 60;

using Items = std::vector<std::pair<std::string, std::string>>;

// Splits a raw query into key/value pairs in the order they appear and fully percent-decodes both.
// A repeated key stays as separate entries, and an encoded '&' or '=' inside a value, as in the
// pak value, comes back intact.
Items QueryItems(const std::string& query)
{
    Items items;
    for (const auto& [key, value] : QUrlQuery(QString::fromStdString(query)).queryItems(QUrl::FullyDecoded))
        items.emplace_back(key.toStdString(), value.toStdString());
    return items;
}

// Keys in query order, so a report's field order can be compared as a whole against kReportKeys.
std::vector<std::string> Keys(const Items& items)
{
    std::vector<std::string> keys;
    for (const auto& item : items)
        keys.push_back(item.first);
    return keys;
}

std::string Value(const Items& items, const std::string& key)
{
    for (const auto& item : items)
        if (item.first == key)
            return item.second;
    return "<none>";
}

// A result whose every field has a checkable format. The byte count needs more than 32 bits. A
// speed of 512.9 is expected as "512" and a latency of 0.2503 as "250", so the speed is truncated
// and the latency is scaled by 1000 and truncated.
PatchResultInfo Result()
{
    // The constructor's code does not reach the report: its "result" item comes from
    // SendPatchReport's second argument, which is why the first test expects "999".
    PatchResultInfo result(kResultElevationDeclined);
    result.errorCode = 7;
    result.httpStatus = 404;
    result.progressTime = 1700000123;
    result.totalTime = 42;
    result.downloadedSize = 123456789012ull;
    result.downloadSpeed = 512.9f;
    result.averageLatency = 0.2503f;
    // This extra value holds a space, '&' and '=', so the report must percent-encode it; it comes
    // last, under its own key.
    result.values["pak"] = "core 1&2=ok";
    return result;
}

// Item order of a report without an error message or address. When those two are present, the
// tests insert them at index 2, between "errorcode" and "httpresult".
const std::vector<std::string> kReportKeys = {
    "result",     "errorcode",    "httpresult",     "progress",      "progresstime",  "totaltime",
    "totalbytes", "averagespeed", "averagelatency", "depot",         "username",      "isadmin",
    "os",         "app",          "appversion",     "targetversion", "sourceversion", "pak"};

// Each test gets fresh root, install and data folders and a loopback server over the root. The
// install folder is the working directory, where the tests later read veskpatch.0.log.
// XDG_DATA_HOME points at the data folder, where the peer-to-peer client's logs are looked up.
class PatchReport : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_root exists before the server is given its
    // path. m_previous captures the working directory before the body changes it.
    PatchReport() : m_server(m_root.Path().string()), m_previous(QDir::currentPath())
    {
        QDir::setCurrent(QString::fromStdString(m_install.Path()));
        m_dataHome.Set("XDG_DATA_HOME", m_data.Path().string());
        // The window trusts the test's certificate authority as a private deployment's own.
        SetSettingsDirectoryName(QStringLiteral("VESK"));
        // Written before any window starts, so the window can accept the test server's https
        // listener while the bad-certificate listener stays refused.
        QSettings(PatcherConfigPath(), QSettings::IniFormat)
            .setValue("Patcher/TrustedCaFile", QString::fromStdString(test::TestServer::CaFile()));
        // Every box is answered Ok. The recorded boxes let the failure and notice tests check each
        // box's icon, title and text.
        SetMessageBoxScript([this](const MessageBoxRecord& box) {
            // The first start's region question (a window of this fixture has no region yet) is
            // answered and not counted: these tests look at the reports' boxes.
            if (box.text != QStringLiteral("RegionSelectDialog"))
                m_boxes.push_back(box);
            return QMessageBox::Ok;
        });
    }
    // Undoes process-wide state: the box script that captures this fixture, the working directory,
    // and the current launcher services, which are reset to a default instance so the next test
    // starts clean.
    ~PatchReport() override
    {
        SetMessageBoxScript(nullptr);
        QDir::setCurrent(m_previous);
        LauncherServices::SetCurrent(LauncherServices());
    }

    // A started window on one depot of the scheme and patch type, its log open.
    std::unique_ptr<VeskPatchUI> Window(const std::string& authApi = "", int patchType = 0)
    {
        // The config names a single depot, "Stream", which the report's depot item echoes. An
        // empty AuthAPI and patch type 0 are the defaults; the portal test passes "qd".
        const std::string document = "<Config><Depots><Stream Name=\"Stream\"><AuthAPI>" + authApi +
                                     "</AuthAPI><PatchType>" + std::to_string(patchType) +
                                     "</PatchType></Stream></Depots></Config>";
        auto window = std::make_unique<VeskPatchUI>();
        window->ParsePatchConfig(document.c_str());
        EXPECT_TRUE(window->Start());
        // These values feed the report's username, targetversion and sourceversion items and the
        // log archive's name.
        window->SetLoginName("player@example.com");
        window->SetTargetVersion("1.2.3");
        window->SetLocalVersion("1.2.0");
        return window;
    }
    // Runs the event loop until the server has seen `count` requests of the path.
    std::vector<test::ServerRequest> WaitFor(const std::string& path, size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(kWaitSeconds));
        std::vector<test::ServerRequest> requests;
        while (std::chrono::steady_clock::now() < deadline) {
            requests.clear();
            // Each pass rebuilds the list from the server's full record. A request counts only if
            // its path starts with the prefix and it was answered (nonzero status), so "/report/"
            // matches both "/report/a" and "/report/b".
            for (const test::ServerRequest& request : m_server.Requests())
                if (request.path.rfind(path, 0) == 0 && request.status != 0)
                    requests.push_back(request);
            // Leaves as soon as enough requests have arrived. More than count also ends the loop,
            // and then fails the equality below.
            if (requests.size() >= count)
                break;
            // Up to 20 ms of Qt's event loop per pass, in which the window's network replies and
            // queued signals run on this thread.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // After a timeout this fails with the path and returns fewer requests, which is why
        // callers assert the size before indexing.
        EXPECT_EQ(count, requests.size()) << path;
        return requests;
    }

    test::WindowEnvironment m_environment;
    test::TempFolder m_root;
    test::TempFolder m_install;
    test::TempFolder m_data;
    test::ScopedEnvironment m_dataHome;
    test::TestServer m_server;
    QString m_previous;
    std::vector<MessageBoxRecord> m_boxes;
};

TEST_F(PatchReport, TheReportCarriesItsItemsInOrder)
{
    auto window = Window();
    window->AddReportingUrl(m_server.HttpUrl("/report"));
    // 999 is sent as "result", and no error message or address is set, so neither item appears.
    window->SendPatchReport(Result(), 999);
    Items items = QueryItems(WaitFor("/report", 1)[0].query);
    EXPECT_EQ(kReportKeys, Keys(items));  // no error message or address: left out
    const Items expected = {
        {"result", "999"},
        {"errorcode", "7"},
        {"httpresult", "404"},
        {"progress", "0.00"},
        {"progresstime", "1700000123"},
        {"totaltime", "42"},
        {"totalbytes", "123456789012"},
        {"averagespeed", "512"},
        {"averagelatency", "250"},
        {"depot", "Stream"},
        {"username", "player@example.com"},
        {"isadmin", os::IsUserAnAdmin() ? "1" : "0"},
        {"os", Value(items, "os")},
        {"app", "veskpatch"},
        {"appversion", GetBuildVersionString().toStdString()},
        {"targetversion", "1.2.3"},
        {"sourceversion", "1.2.0"},
        {"pak", "core 1&2=ok"},
    };
    // The os item is copied from the items themselves, so this comparison checks only its
    // position; its value is checked against the system version below.
    EXPECT_EQ(expected, items);
    uint32_t major = 0;
    uint32_t minor = 0;
    ASSERT_TRUE(os::GetSystemVersion(major, minor));
    EXPECT_EQ(std::to_string(major) + "." + std::to_string(minor), Value(items, "os"));

    // After a result the progress is complete; a message and an address come in their places.
    m_server.Clear();
    // The percent is held in hundredths and formatted with two decimals: 10000 gives "100.00",
    // while the unset value of the first report gave "0.00".
    window->SetLastProgressPercent(10000);
    PatchResultInfo failed = Result();
    failed.errorMessage = "disk full & more";
    failed.errorUrl = "https://patch.vesk.example/core.pak?x=1";
    window->SendPatchReport(failed, 1003);
    items = QueryItems(WaitFor("/report", 1)[0].query);
    std::vector<std::string> keys = kReportKeys;
    // Both items go in at index 2, after "result" and "errorcode".
    keys.insert(keys.begin() + 2, {"errormessage", "errorurl"});
    EXPECT_EQ(keys, Keys(items));
    // The values decode to exactly what was given, so '&', '?' and '=' survived being carried
    // inside the query.
    EXPECT_EQ("disk full & more", Value(items, "errormessage"));
    EXPECT_EQ("https://patch.vesk.example/core.pak?x=1", Value(items, "errorurl"));
    EXPECT_EQ("100.00", Value(items, "progress"));
}

TEST_F(PatchReport, EachAddressGetsTheSameReport)
{
    auto window = Window();
    window->AddReportingUrl(m_server.HttpUrl("/report/a"));
    window->AddReportingUrl(m_server.HttpsUrl("/report/b"));
    // A single call must reach both addresses, one over http and one over https, with an identical
    // query.
    window->SendPatchReport(Result(), PatchingDirector::kResultCurrent);
    const std::vector<test::ServerRequest> requests = WaitFor("/report/", 2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(requests[0].query, requests[1].query);
    EXPECT_EQ("GET", requests[0].method);
}

TEST_F(PatchReport, AFailedHttpsReportIsRepeatedOnceOverHttpWithoutTheName)
{
    auto window = Window();
    // TLS against the plain listener fails; the same address over http is served.
    const std::string plain = m_server.HttpUrl("/report");
    // Dropping the first four characters ("http") and prefixing "https" keeps host, port and path
    // but sends a TLS handshake to the plain listener.
    window->AddReportingUrl("https" + plain.substr(4));
    // An untrusted certificate fails too: the report is not sent past it.
    window->AddReportingUrl(m_server.HttpsBadUrl("/untrusted"));
    window->SendPatchReport(Result(), 1001);
    // The failed handshake leaves no answered request, so the only request counted under "/report"
    // is the http retry.
    const std::vector<test::ServerRequest> retried = WaitFor("/report", 1);
    ASSERT_EQ(1u, retried.size());
    EXPECT_EQ("http", retried[0].listener);
    const Items items = QueryItems(retried[0].query);
    std::vector<std::string> keys = kReportKeys;
    // The retry drops "username" and appends "httpsfailurecode" and "httpsfailuremessage", which
    // describe the failed https attempt.
    keys.erase(std::find(keys.begin(), keys.end(), "username"));
    keys.insert(keys.end(), {"httpsfailurecode", "httpsfailuremessage"});
    EXPECT_EQ(keys, Keys(items));
    EXPECT_NE("0", Value(items, "httpsfailurecode"));
    EXPECT_FALSE(Value(items, "httpsfailuremessage").empty());
    // The bad-certificate listener records no request at all, since the report is not sent once
    // its certificate is refused.
    for (const test::ServerRequest& request : m_server.Requests())
        EXPECT_NE("https_bad", request.listener) << request.path;
}

TEST(PatchReportCodes, FailuresFromOneThousandButAWrongPasswordSendTheLogs)
{
    // Each row is a code and whether ShouldUploadLogs must return true: below 1000 never; 1000,
    // 1001, 2019 and 4002 do; 2001 does not.
    const std::pair<int, bool> rows[] = {{0, false},   {1, false},    {11, false},  {999, false}, {1000, true},
                                         {1001, true}, {2001, false}, {2019, true}, {4002, true}};
    for (const auto& [code, uploads] : rows)
        EXPECT_EQ(uploads, VeskPatchUI::ShouldUploadLogs(code)) << code;
}

TEST(PatchReportCodes, TheArchiveNameEndsInItsCheckTag)
{
    // The expected names join login, code, version, a time value, then the six-character tag and
    // ".zip", all with '_'. The tag depends on the constant passed last.
    EXPECT_EQ(QStringLiteral("player@example.com_1000_1.2.3_1700000000_368d5e.zip"),
              VeskPatchUI::LogArchiveName(QStringLiteral("player@example.com"), 1000, QStringLiteral("1.2.3"),
                                          1700000000, "Lq4vX9rT"));
    // The tag is taken over the name's UTF-8 bytes.
    EXPECT_EQ(QString::fromUtf8("J\xC3\xB6rg_2019_2.0_1700000001_e018d4.zip"),
              VeskPatchUI::LogArchiveName(QString::fromUtf8("J\xC3\xB6rg"), 2019, QStringLiteral("2.0"), 1700000001,
                                          "Lq4vX9rT"));
    // The constant used above is the one LauncherServices holds under kLogArchiveTagConstant, so
    // these names match what a window builds.
    EXPECT_EQ("Lq4vX9rT", LauncherServices().Value(LauncherServices::kLogArchiveTagConstant));
}

TEST_F(PatchReport, AFailureShowsItsBoxAndLeavesAReportAndTheUploadedLogs)
{
    auto window = Window();
    window->AddReportingUrl(m_server.HttpUrl("/report"));
    // Two upload addresses: the same archive must be PUT to each.
    window->AddLogReportingUrl(m_server.HttpUrl("/logs/"));
    window->AddLogReportingUrl(m_server.HttpUrl("/mirror/"));
    // This line becomes the "last message" that the failure's log entry quotes.
    window->slot_addLog(5, QStringLiteral("Download of core.pak failed"));
    // A code without logs first: its archive would come first if it were made.
    window->ReportError(
        {QStringLiteral("Patch Failed"), QStringLiteral("A small failure."), PatchResultInfo(), 999, true});
    // Of the two failures, only code 1001 uploads logs; 999 reports without making an archive.
    window->ReportError({QStringLiteral("Patch Failed"), QStringLiteral("The update failed."), Result(), 1001, true});

    // Both failures are reported, including the one that uploads nothing.
    EXPECT_EQ(2u, WaitFor("/report", 2).size());
    const std::vector<test::ServerRequest> uploads = WaitFor("/logs/", 1);
    const std::vector<test::ServerRequest> mirrored = WaitFor("/mirror/", 1);
    ASSERT_EQ(1u, uploads.size());
    ASSERT_EQ(1u, mirrored.size());
    const test::ServerRequest& upload = uploads[0];
    EXPECT_EQ("PUT", upload.method);
    EXPECT_EQ("application/zip", upload.headers.at("Content-Type"));
    // The upload carries no cookie, and the mirror receives byte-identical contents.
    EXPECT_FALSE(upload.hasCookie);
    EXPECT_EQ(upload.body, mirrored[0].body);
    EXPECT_EQ(201, upload.status);
    // The archive's name is the rest of the upload path after the folder prefix.
    const std::string name = upload.path.substr(std::string("/logs/").size());
    EXPECT_EQ(0u, name.rfind("player@example.com_1001_1.2.3_", 0)) << name;
    // The split gives five parts (login, code, version, time, tag with ".zip") only because this
    // login holds no '_'.
    const QStringList parts = QString::fromStdString(name).split(QLatin1Char('_'));
    ASSERT_EQ(5, parts.size());
    // The time is known only from the name, so the expected name is rebuilt from it and the check
    // constant; a match confirms the tag.
    EXPECT_EQ(VeskPatchUI::LogArchiveName(parts[0], 1001, parts[2], parts[3].toLongLong(), "Lq4vX9rT").toStdString(),
              name);

    // The body is the archive of the launcher's log, which holds the failure and its report.
    std::vector<test::ZipEntryRead> entries;
    std::string error;
    // The archive holds only the launcher's current log, with CRLF line endings and each line's
    // text after a closing ']'.
    ASSERT_TRUE(test::ReadZipEntries(upload.body, entries, &error)) << error;
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("veskpatch.0.log", entries[0].name);
    EXPECT_NE(std::string::npos, entries[0].data.find("] Download of core.pak failed\r\n"));
    // A failure's log line appends its code and the last logged message.
    EXPECT_NE(std::string::npos,
              entries[0].data.find("] The update failed. (#1001, last message: Download of core.pak failed)\r\n"));

    // Each ReportError whose last field is true shows a box; the second box belongs to the 1001
    // failure.
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ(QMessageBox::Critical, m_boxes[1].icon);
    EXPECT_EQ(QStringLiteral("Patch Failed"), m_boxes[1].title);
    EXPECT_EQ(QStringLiteral("The update failed."), m_boxes[1].text);
}

TEST_F(PatchReport, NoticesAndHiddenErrorsAreLoggedAndReported)
{
    auto window = Window();
    window->AddReportingUrl(m_server.HttpUrl("/report"));
    // The notice reports kResultCurrent, which appears as "11" both in its report and in its log
    // line.
    window->ReportNotice({QStringLiteral("Update"), QStringLiteral("Nothing to patch."),
                          PatchResultInfo(PatchingDirector::kResultCurrent), PatchingDirector::kResultCurrent, true});
    // With its last field false, the error shows no box but is still logged and reported.
    window->ReportError({QStringLiteral("Sign-in"), QStringLiteral("Expired."), PatchResultInfo(), 2019, false});
    const std::vector<test::ServerRequest> reports = WaitFor("/report", 2);
    ASSERT_EQ(2u, reports.size());
    std::vector<std::string> results;
    for (const test::ServerRequest& report : reports)
        results.push_back(Value(QueryItems(report.query), "result"));
    // The two reports may arrive in either order, so the results are sorted before comparing.
    std::sort(results.begin(), results.end());
    EXPECT_EQ((std::vector<std::string>{"11", "2019"}), results);
    // Only the notice's information box was shown.
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(QMessageBox::Information, m_boxes[0].icon);
    const std::string log = test::TempFolder::Read(m_install / "veskpatch.0.log");
    EXPECT_NE(std::string::npos, log.find("] Nothing to patch. (#11)\r\n"));
    // An error with nothing logged before it still ends in an empty "last message"; the notice's
    // line has no such suffix.
    EXPECT_NE(std::string::npos, log.find("] Expired. (#2019, last message: )\r\n"));
}

TEST_F(PatchReport, APortalSignInNamesTheArchiveAfterTheAccount)
{
    // With an AuthAPI of "qd", the archive is named after the signed-in account instead of the
    // typed login.
    auto window = Window("qd");
    GameAuthResult::ResponseData signIn;
    signIn.accountName = "portal-account";
    window->SetSignIn(signIn);
    window->AddLogReportingUrl(m_server.HttpUrl("/logs/"));
    // Code 2019 uploads logs even though no reporting address is set.
    window->SendPatchReport(PatchResultInfo(), 2019);
    const std::vector<test::ServerRequest> uploads = WaitFor("/logs/", 1);
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(0u, uploads[0].path.rfind("/logs/portal-account_2019_1.2.3_", 0)) << uploads[0].path;

    // A name that would leave the upload folder stays one part of its path.
    m_server.Clear();
    auto typed = Window();
    // The login holds slashes and dots. The decoded path still starts with it, but the raw path
    // shows the slashes sent as %2F, so the name stays one path segment.
    typed->SetLoginName("../../admin");
    typed->AddLogReportingUrl(m_server.HttpUrl("/logs/"));
    typed->SendPatchReport(PatchResultInfo(), 1000);
    const std::vector<test::ServerRequest> encoded = WaitFor("/logs/", 1);
    ASSERT_EQ(1u, encoded.size());
    EXPECT_EQ(0u, encoded[0].path.rfind("/logs/../../admin_1000_", 0)) << encoded[0].path;
    EXPECT_EQ(0u, encoded[0].rawPath.rfind("/logs/..%2F..%2Fadmin_1000_", 0)) << encoded[0].rawPath;
}

// The archive thread on its own: what it packs and whether it hands the archive over.
class LogArchive : public PatchReport {
protected:
    // Runs a thread to its end; the archive it handed over, or none.
    std::optional<std::string> Archive(int patchType)
    {
        PatchDepotConfig depot;
        depot.PatchType = patchType;
        // The two addresses only need to come back unchanged, in order, with the archive.
        ArchiveThread thread({QStringLiteral("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/b")}, depot);
        std::optional<std::string> archive;
        QStringList urls;
        // A direct connection runs the slot on the archive thread as it emits, so archive and urls
        // are set before wait() returns. A queued call would need this thread's event loop, which
        // is blocked in wait().
        QObject::connect(
            &thread, &ArchiveThread::ArchiveReady, &thread,
            [&](const QStringList& uploadUrls, QByteArray contents) {
                urls = uploadUrls;
                archive = contents.toStdString();
            },
            Qt::DirectConnection);
        thread.start();
        // wait() takes milliseconds: 60 seconds become 60000.
        EXPECT_TRUE(thread.wait(static_cast<unsigned long>(kWaitSeconds * 1000)));
        // No archive means the thread withheld it, as in the size-limit case.
        if (archive) {
            EXPECT_EQ(QStringList({QStringLiteral("http://127.0.0.1/a"), QStringLiteral("http://127.0.0.1/b")}), urls);
        }
        // Its temporary file is gone.
        for (const auto& entry : std::filesystem::directory_iterator(QDir::tempPath().toStdString()))
            EXPECT_NE(0u, entry.path().filename().string().rfind("veskpatchlogs.", 0)) << entry.path();
        return archive;
    }
    // A peer-to-peer client log last written hours ago.
    void NetSessionLog(const std::string& name, const std::string& text, int hoursAgo)
    {
        // Writes under the data folder, then backdates the modification time so the one-day cut
        // can be tested on both sides.
        const std::string path = m_data.Write("Akamai/Logs/" + name, text);
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    }
    // Entry names in archive order; the test fails if the bytes do not parse as a zip.
    static std::vector<std::string> Names(const std::string& archive)
    {
        std::vector<test::ZipEntryRead> entries;
        std::string error;
        EXPECT_TRUE(test::ReadZipEntries(archive, entries, &error)) << error;
        std::vector<std::string> names;
        for (const test::ZipEntryRead& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    test::TempFolder m_temp;
    // Tests set TMPDIR to m_temp through this, so the archive's temporary file, and the check that
    // it is gone, use a folder only this test writes to.
    test::ScopedEnvironment m_tempDir{};
};

TEST_F(LogArchive, WithoutLogsTheArchiveIsTheEndRecordAndStillSent)
{
    m_tempDir.Set("TMPDIR", m_temp.Path().string());
    NetSessionLog("netsession_log.txt", "recent", 1);  // not for a classic depot
    const std::optional<std::string> archive = Archive(kPatchTypeClassic);
    ASSERT_TRUE(archive);
    // With no launcher log and no client log taken, the archive is only the zip's 22-byte end
    // record (its signature and 18 zero bytes), and it is still handed over.
    EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'), *archive);
}

// A launcher killed while it packs its logs leaves no archive in the temporary folder: the
// archive being packed has no name.
TEST_F(LogArchive, ALauncherKilledWhileItPacksLeavesNoArchive)
{
    // A session's runtime folder: without one Qt makes its own in $TMPDIR.
    const std::string runtime = m_data.Path().string() + "/run";
    std::filesystem::create_directory(runtime);
    // Qt accepts a runtime folder only if it is owner-only; otherwise it would make its own under
    // TMPDIR, and that folder would not stay empty.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Runs the launcher in archive mode with a stop point at packing. Once the process is stopped
    // there, the callback checks that nothing is named in TMPDIR yet and kills it.
    const test::ProgramRun killed =
        test::RunProgram({ZEL_LAUNCHER_PART, "archive"}, kWaitSeconds,
                         {"TMPDIR=" + m_temp.Path().string(), "ZEL_STOP_AT=log-archive-packing",
                          "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime},
                         [&](pid_t pid) {
                             EXPECT_TRUE(test::WaitUntilStopped(static_cast<uint32_t>(pid), kWaitSeconds));
                             EXPECT_TRUE(std::filesystem::is_empty(m_temp.Path()));  // packing, with nothing named
                             ::kill(pid, SIGKILL);
                         });
    // The run reports a process killed by a signal as 128 plus the signal number.
    EXPECT_EQ(128 + SIGKILL, killed.exitCode) << killed.err;
    EXPECT_TRUE(std::filesystem::is_empty(m_temp.Path()));
}

TEST_F(LogArchive, PacksTheLaunchersLogsAndTheClientsLogsOfTheLastDay)
{
    m_tempDir.Set("TMPDIR", m_temp.Path().string());
    m_install.Write("veskpatch.0.log", "current\r\n");
    // Launcher logs 0 through 9 are packed; number 10 is left out.
    m_install.Write("veskpatch.9.log", "oldest packed\r\n");
    m_install.Write("veskpatch.10.log", "too old\r\n");
    // A client log is packed when it was modified within the last day and has "log" in its name:
    // the 23-hour and fresh ones go in, the 25-hour one and settings.ini stay out.
    NetSessionLog("netsession_log.txt", "23 hours", 23);
    NetSessionLog("controller.log.1", "fresh", 0);
    NetSessionLog("old_log.txt", "25 hours", 25);
    NetSessionLog("settings.ini", "no log in the name", 0);
    const std::optional<std::string> archive = Archive(kPatchTypeNetSessionStreaming);
    ASSERT_TRUE(archive);
    // Client logs follow the launcher logs, under their own folder entry.
    EXPECT_EQ((std::vector<std::string>{"veskpatch.0.log", "veskpatch.9.log", "akamai/", "akamai/controller.log.1",
                                        "akamai/netsession_log.txt"}),
              Names(*archive));
    const std::string path = m_temp / "unzip-me.zip";
    m_temp.Write("unzip-me.zip", *archive);
    // An external unzip check must accept the archive as well as the test's reader.
    EXPECT_EQ(0, test::UnzipTest(path));

    // Only logs older than a day: the folder entry alone.
    std::filesystem::remove_all(m_data.Path() / "Akamai");
    NetSessionLog("old_log.txt", "25 hours", 25);
    const std::optional<std::string> folderOnly = Archive(kPatchTypeNetSessionStreaming);
    ASSERT_TRUE(folderOnly);
    EXPECT_EQ((std::vector<std::string>{"veskpatch.0.log", "veskpatch.9.log", "akamai/"}), Names(*folderOnly));
}

TEST_F(LogArchive, AnArchiveOfAMebibyteIsNotSent)
{
    m_tempDir.Set("TMPDIR", m_temp.Path().string());
    // A stored entry (".gz") makes the size exact: the folder entry (54 + 62 bytes), the file's
    // local header and name (30 + 24 + 17) and central record (46 + 24 + 9), the end record (22).
    const size_t overhead = 54 + 62 + 30 + 24 + 17 + 46 + 24 + 9 + 22;
    // One byte under a mebibyte (1048575) is sent; exactly 1048576 is withheld.
    for (const auto& [size, sent] : {std::pair<size_t, bool>{1048575, true}, {1048576, false}}) {
        SCOPED_TRACE(size);
        // The same name is rewritten each pass, so each archive holds only that pass's file.
        NetSessionLog("netsession_log.gz", test::PatternBytes(size - overhead), 0);
        const std::optional<std::string> archive = Archive(kPatchTypeNetSessionStreaming);
        EXPECT_EQ(sent, archive.has_value());
        if (archive) {
            EXPECT_EQ(size, archive->size());
        }
    }
}

}  // namespace
}  // namespace ZEL
