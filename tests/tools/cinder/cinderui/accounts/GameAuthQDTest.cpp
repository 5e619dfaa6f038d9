// The QD sign-in from the portal's clipboard data: fields, selection servers, the portal cookie,
// the failures, the 15-minute reuse in one process, and the data read from the desktop's
// clipboard on a sign-in task's thread (under a virtual X server: owned by a portal process).
#include "cinder/cinderui/accounts/GameAuthQD.h"

#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "GuiThreadSupport.h"
#include "PortalTestSupport.h"
#include "cinder/cinderui/accounts/AuthTokenDownloader.h"
#include "cinder/cinderui/accounts/PortalClipboard.h"
#include "support/ChildProcess.h"
#include "support/RecordingLogger.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// The default command line in Backend carries this text as an argument of its own, and every
// portal payload is encoded with it, so both must match for a sign-in to succeed.
const std::string kKey = "LPKEY5f3a9c0e1b7d2468";
// Eight &-separated items; the eighth, player7, becomes the account name. With only seven items
// the name stays empty and a warning is logged.
const std::string kCookie = "v1&v2&v3&v4&v5&v6&player7&v8";

// A clipboard of the test's own: formats and their data; counts the reads.
class FakeClipboard : public PortalClipboard {
public:
    // Counts every call, misses included. Data is removed only when the format exists, the
    // consumer accepts it and clearAfterRead is set. A refused consume returns false and leaves
    // the data in place, which is what the buffer-size test relies on.
    bool Take(const std::string& format, bool clearAfterRead, const Consumer& consume) override
    {
        ++reads;
        const auto found = formats.find(format);
        if (found == formats.end())
            return false;
        if (!consume(found->second))
            return false;
        if (clearAfterRead)
            formats.erase(found);
        return true;
    }
    // Maps a format name to its raw data, as the portal would have put it on the clipboard.
    std::map<std::string, std::string> formats;
    // The reuse tests compare this count before and after a sign-in to prove the cache was used
    // and the clipboard was never touched.
    int reads = 0;
};

// The backend reads its time from here once SetClock(&TestNow) is installed, so the tests can move
// past the reuse window and ticket expiry without waiting.
QDateTime g_now;
QDateTime TestNow()
{
    return g_now;
}

class QdSignIn : public ::testing::Test {
protected:
    // The cache is static, so it is reset before every test to keep a result from another test
    // from being reused. The fixed clock makes every expiry exactly comparable.
    void SetUp() override
    {
        GameAuthQD::ResetPortalCache();
        g_now = QDateTime(QDate(2026, 12, 14), QTime(1, 0), Qt::UTC);
        GameAuthQD::SetClock(&TestNow);
    }
    // Restores the real clock and empties the cache so the next test, or code outside these tests,
    // does not see this test's time or result.
    void TearDown() override
    {
        GameAuthQD::SetClock(nullptr);
        GameAuthQD::ResetPortalCache();
    }

    // Encodes one field string with kKey under the portal's format, replacing any earlier data.
    void PutPortalData(const std::string& fields)
    {
        m_clipboard.formats[GameAuthQD::kClipboardFormat] = test::EncodePortalData({fields}, kKey);
    }

    // Each call builds a fresh backend on the fixture's clipboard. Because the cache outlives the
    // object, a new backend can still reuse an earlier sign-in.
    std::unique_ptr<GameAuthQD> Backend(
        const std::u16string& commandLine = u"veskpatch.exe -depot qd LPKEY5f3a9c0e1b7d2468")
    {
        auto auth = std::make_unique<GameAuthQD>();
        auth->SetClipboard(&m_clipboard);
        auth->SetLauncherCommandLine(commandLine, false);
        return auth;
    }

    FakeClipboard m_clipboard;
};

TEST_F(QdSignIn, SplitsThePortalDataIntoServersAccountAndToken)
{
    // The trailing ",ignored" shows that extra fields are accepted. The host and port lists
    // combine host by host: 2 hosts × 2 ports give 4 entries in the order sel-a then sel-b.
    PutPortalData(test::PortalFields("sel-a;sel-b", "7000;7001", "tokA", "tokB", kCookie) + ",ignored");
    auto auth = Backend();
    EXPECT_EQ(GameAuthResult::Success, auth->Authenticate());
    const GameAuthResult::ResponseData& response = auth->GetResponse();
    EXPECT_EQ(GameAuthResult::Success, response.result);
    EXPECT_EQ("sel-a:7000;sel-a:7001;sel-b:7000;sel-b:7001", response.selectionServers);
    EXPECT_EQ("player7", response.accountName);
    EXPECT_EQ("tokA,tokB," + kCookie, response.authToken);
    // The ticket lasts 8 hours from the clock's time. The cookie lasts 2147483647 seconds, the
    // largest signed 32-bit value.
    EXPECT_EQ(g_now.addSecs(8 * 3600), response.ticketExpiry);
    EXPECT_EQ(g_now.addSecs(2147483647), response.cookieExpiry);
    EXPECT_EQ("LPKEY5f3a9c0e1b7d2468", auth->CryptKey());
    // A successful sign-in reads with clearing, so the data cannot be used a second time.
    EXPECT_EQ(0u, m_clipboard.formats.count(GameAuthQD::kClipboardFormat));  // read once
}

TEST_F(QdSignIn, PortalDataFailures)
{
    // One case per row; commandLine and clipboard are the only inputs a row changes, and every
    // failure must log logCode at error level.
    struct Row {
        const char* name;
        std::u16string commandLine;
        std::string clipboard;  // "" = no data of the format
        int result;
        int logCode;
    };
    // Well-formed portal data encoded with kKey, so the rows that use it can only fail because of
    // their command line.
    const std::string good = test::EncodePortalData({test::PortalFields("h", "1", "a", "b", kCookie)}, kKey);
    // A key that is only part of a longer argument does not count. Data cut to 31 characters fails
    // like no data at all (BadRequest). Field lists that decode but have four fields fail as
    // FrameworkError, and so does "h,,1,a,,b", because the empty items are dropped and four fields
    // remain.
    const Row rows[] = {
        {"no key argument", u"veskpatch.exe -depot qd", good, GameAuthResult::BadRequest, 2027},
        {"key only in another argument", u"veskpatch.exe xLPKEY5f3a9c0e1b7d2468", good, GameAuthResult::BadRequest,
         2027},
        {"no data", u"veskpatch.exe LPKEY5f3a9c0e1b7d2468", "", GameAuthResult::BadRequest, 2027},
        {"31 hexadecimal characters", u"veskpatch.exe LPKEY5f3a9c0e1b7d2468", good.substr(0, 31),
         GameAuthResult::BadRequest, 2027},
        {"four fields", u"veskpatch.exe LPKEY5f3a9c0e1b7d2468", test::EncodePortalData({"h,1,a,b"}, kKey),
         GameAuthResult::FrameworkError, 2027},
        {"empty fields are skipped", u"veskpatch.exe LPKEY5f3a9c0e1b7d2468",
         test::EncodePortalData({"h,,1,a,,b"}, kKey), GameAuthResult::FrameworkError, 2027},
    };
    // Each row clears the shared cache and the clipboard, so an earlier row's data or cached
    // success cannot hide this row's failure.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameAuthQD::ResetPortalCache();
        m_clipboard.formats.clear();
        if (!row.clipboard.empty())
            m_clipboard.formats[GameAuthQD::kClipboardFormat] = row.clipboard;
        test::ScopedRecordingLogger log;
        auto auth = Backend(row.commandLine);
        EXPECT_EQ(row.result, auth->Authenticate());
        EXPECT_EQ(row.result, auth->GetResponse().result);
        EXPECT_TRUE(auth->GetResponse().authToken.empty());
        ASSERT_NE(nullptr, log->Find(row.logCode));
        EXPECT_EQ(LogLevelError, log->Find(row.logCode)->level);
        // A failed sign-in leaves nothing in the process-wide cache for the next sign-in to reuse.
        EXPECT_FALSE(GameAuthQD::IsPortalCacheValid());
    }
}

TEST_F(QdSignIn, ACookieOfSevenItemsLeavesTheAccountNameEmpty)
{
    PutPortalData(test::PortalFields("h", "1", "a", "b", "v1&v2&v3&v4&v5&v6&v7"));
    test::ScopedRecordingLogger log;
    auto auth = Backend();
    EXPECT_EQ(GameAuthResult::Success, auth->Authenticate());
    EXPECT_EQ("", auth->GetResponse().accountName);
    // The short cookie logs one warning but does not change the Success result.
    ASSERT_EQ(1u, log->lines.size());
    EXPECT_EQ(LogLevelWarning, log->lines[0].level);
    EXPECT_EQ("QD Auth: invalid CPCookie data received from Lumenport.", log->lines[0].text);
}

TEST_F(QdSignIn, SelectionServersNeedHostsAndPorts)
{
    auto auth = Backend();
    test::ScopedRecordingLogger log;
    // An empty host list or an empty port list each fails and logs code 2027.
    EXPECT_FALSE(auth->BuildSelectionServers("", "1"));
    EXPECT_FALSE(auth->BuildSelectionServers("a", ""));
    EXPECT_EQ(2027, log->lines.at(0).code);
    EXPECT_EQ("QD Auth: Selection server host or port list is empty.", log->lines.at(0).text);
    // Empty items in either list are dropped: "a;;b" × ";1;" leaves hosts a and b with port 1.
    EXPECT_TRUE(auth->BuildSelectionServers("a;;b", ";1;"));
    EXPECT_EQ("a:1;b:1", auth->GetResponse().selectionServers);
}

TEST_F(QdSignIn, DataTooLongForTheBufferStaysOnTheClipboard)
{
    PutPortalData(test::PortalFields("h", "1", "a", "b", kCookie));
    auto auth = Backend();
    // Eight bytes cannot hold the decoded fields. A null buffer or zero size is refused too, and
    // none of these three reads removes the data, even with clearAfterRead true.
    char small[8];
    EXPECT_FALSE(auth->ReadPortalToken(small, sizeof small, kKey.c_str(), true));
    EXPECT_FALSE(auth->ReadPortalToken(nullptr, 100, kKey.c_str(), true));
    EXPECT_FALSE(auth->ReadPortalToken(small, 0, kKey.c_str(), true));
    EXPECT_EQ(1u, m_clipboard.formats.count(GameAuthQD::kClipboardFormat));
    char enough[256];
    // The decoded fields come back as NUL-terminated text, which std::string reads up to the
    // terminator.
    EXPECT_TRUE(auth->ReadPortalToken(enough, sizeof enough, kKey.c_str(), false));
    EXPECT_EQ(test::PortalFields("h", "1", "a", "b", kCookie), std::string(enough));
}

TEST_F(QdSignIn, ASecondSignInWithinFifteenMinutesReusesTheFirst)
{
    PutPortalData(test::PortalFields("h", "1", "a", "b", kCookie));
    auto first = Backend();
    ASSERT_EQ(GameAuthResult::Success, first->Authenticate());
    const int readsAfterFirst = m_clipboard.reads;

    // At 600 seconds, within the 900-second window, the result is reused without a clipboard read.
    g_now = g_now.addSecs(600);
    auto second = Backend();
    EXPECT_EQ(GameAuthResult::Success, second->Authenticate());
    EXPECT_EQ(readsAfterFirst, m_clipboard.reads);
    EXPECT_EQ(first->GetResponse().authToken, second->GetResponse().authToken);
    EXPECT_EQ(first->GetResponse().ticketExpiry, second->GetResponse().ticketExpiry);

    // The reuse moved the window on: 800 seconds later (1400 after the first) it still holds.
    g_now = g_now.addSecs(800);
    EXPECT_TRUE(GameAuthQD::IsPortalCacheValid());
    EXPECT_EQ(GameAuthResult::Success, Backend()->Authenticate());
    EXPECT_EQ(readsAfterFirst, m_clipboard.reads);

    // After the window the clipboard is read again; the portal's data is gone: expired.
    g_now = g_now.addSecs(901);
    test::ScopedRecordingLogger log;
    auto late = Backend();
    EXPECT_EQ(GameAuthResult::TicketExpired, late->Authenticate());
    EXPECT_EQ(readsAfterFirst + 1, m_clipboard.reads);
    ASSERT_NE(nullptr, log->Find(2011));
    EXPECT_EQ("QD Auth: authentication data expired.", log->Find(2011)->text);
}

TEST_F(QdSignIn, TheWindowMovesOnlyWhileTheTicketOutlastsIt)
{
    PutPortalData(test::PortalFields("h", "1", "a", "b", kCookie));
    auto first = Backend();
    ASSERT_EQ(GameAuthResult::Success, first->Authenticate());
    const QDateTime ticketExpiry = first->GetResponse().ticketExpiry;
    // A sign-in every 800 seconds keeps reusing the result until the ticket has less than the
    // window left; then the window runs out, at the latest when the ticket does.
    int reuses = 0;
    // Sign-ins at 800, 1600, … 28000 seconds reuse the result (35 of them). At 28800 the window
    // from the reuse at 28000 would run to 28900, but the 8-hour ticket ends at 28800, so the
    // cache is invalid and the loop stops there. The reuses > 100 guard ends the loop if the cache
    // never lapses.
    for (;;) {
        g_now = g_now.addSecs(800);
        if (!GameAuthQD::IsPortalCacheValid() || reuses > 100)
            break;
        ASSERT_EQ(GameAuthResult::Success, Backend()->Authenticate());
        ++reuses;
    }
    EXPECT_EQ(35, reuses);
    EXPECT_LE(g_now, ticketExpiry);
    // New portal data is read once the window is over.
    PutPortalData(test::PortalFields("h", "1", "c", "d", kCookie));
    auto again = Backend();
    EXPECT_EQ(GameAuthResult::Success, again->Authenticate());
    EXPECT_EQ("c,d," + kCookie, again->GetResponse().authToken);
}

TEST_F(QdSignIn, TouchMakesNoRequestAndKeepsTheResult)
{
    PutPortalData(test::PortalFields("h", "1", "a", "b", kCookie));
    auto auth = Backend();
    ASSERT_EQ(GameAuthResult::Success, auth->Authenticate());
    // After Touch, the token and servers that Authenticate had filled in are empty, yet Touch
    // still returns Success.
    EXPECT_EQ(GameAuthResult::Success, auth->Touch("ignored"));
    EXPECT_TRUE(auth->GetResponse().authToken.empty());
    EXPECT_TRUE(auth->GetResponse().selectionServers.empty());
}

// Runs a QD sign-in made by the factory on a task thread, reading the desktop's clipboard.
int SignInOnTaskThread(test::TaskResult& recipient)
{
    // The scheme must be chosen before Create for the factory to return a QD backend. No clipboard
    // is set on it, so it uses the desktop's. The downloader is started and waited on away from
    // the GUI thread.
    AuthSchemeFromName("qd");
    GameAuth* auth = GameAuth::Create();
    EXPECT_NE(nullptr, dynamic_cast<GameAuthQD*>(auth));
    // The key is a separate argument after a quoted program path.
    auth->SetLauncherCommandLine(u"\"/opt/Vesk/veskpatch\" LPKEY5f3a9c0e1b7d2468", false);
    AuthTokenDownloader task(auth);
    task.SetRecipient(&recipient);
    test::RunOffGuiThread([&] {
        task.start();
        task.wait();
    });
    return recipient.result;
}

TEST_F(QdSignIn, ATaskThreadReadsTheDesktopClipboard)
{
    // This test uses the backend's real clock, not the fixture's fixed time.
    GameAuthQD::SetClock(nullptr);
    test::AccountsApplication();
    auto* data = new QMimeData;
    data->setData(GameAuthQD::kClipboardFormat, QByteArray::fromStdString(test::EncodePortalData(
                                                    {test::PortalFields("h", "1", "a", "b", kCookie)}, kKey)));
    // Qt takes ownership of the QMimeData passed to setMimeData.
    QGuiApplication::clipboard()->setMimeData(data);
    test::TaskResult recipient;
    EXPECT_EQ(GameAuthResult::Success, SignInOnTaskThread(recipient));
    EXPECT_EQ("a,b," + kCookie, recipient.response.authToken);
    EXPECT_EQ("h:1", recipient.response.selectionServers);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    // After the read, the format is gone, or the clipboard is empty altogether.
    EXPECT_TRUE(now == nullptr || !now->hasFormat(GameAuthQD::kClipboardFormat));
}

TEST_F(QdSignIn, APortalProcessOwnsTheClipboard)
{
    GameAuthQD::SetClock(nullptr);
    // Clipboard ownership by another process is only tested on the xcb platform.
    if (test::AccountsApplication().platformName() != "xcb")
        GTEST_SKIP() << "needs an X server (the x11 run of this suite)";
    test::TempFolder folder;
    test::ServerProcess portal;
    const std::string events = folder / "events.txt";
    // Starts a separate process with the encoded data and an events file path. Its first output
    // line must be "ready", and the clipboard must show the format as owned by that program before
    // signing in.
    ASSERT_TRUE(test::StartServerProcess(
        {ZEL_PORTAL_STAND_IN, test::EncodePortalData({test::PortalFields("sel.test", "7000", "a", "b", kCookie)}, kKey),
         events},
        portal));
    ASSERT_EQ("ready", portal.firstLine);
    ASSERT_TRUE(test::WaitForClipboardOfAnotherProgram(GameAuthQD::kClipboardFormat));
    test::TaskResult recipient;
    EXPECT_EQ(GameAuthResult::Success, SignInOnTaskThread(recipient));
    EXPECT_EQ("player7", recipient.response.accountName);
    EXPECT_EQ("sel.test:7000", recipient.response.selectionServers);
    // A second sign-in in the same run reuses the first; the clipboard no longer holds the data.
    test::TaskResult again;
    // The second sign-in falls within the real-clock window, so it returns the same token even
    // though the clipboard no longer holds the data.
    EXPECT_EQ(GameAuthResult::Success, SignInOnTaskThread(again));
    EXPECT_EQ(recipient.response.authToken, again.response.authToken);
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(now == nullptr || !now->hasFormat(GameAuthQD::kClipboardFormat));
    test::StopServerProcess(portal);
}

}  // namespace
}  // namespace ZEL
