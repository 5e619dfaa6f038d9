// The desktop's clipboard reached from a task thread: in this process's own clipboard (offscreen
// platform), and, under a virtual X server, from a stand-in portal process that owns it.
#include "cinder/cinderui/accounts/SystemClipboard.h"

#include <QClipboard>
#include <QMimeData>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "GuiThreadSupport.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

const std::string kFormat = "Lumenport_ClipFormat";

void PutOnClipboard(const QByteArray& portalData)
{
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(kFormat), portalData);
    data->setText("beside it");
    QGuiApplication::clipboard()->setMimeData(data);
}

// Takes the format from a task thread; what the consumer saw goes to `seen`.
bool TakeOffGuiThread(bool clear, bool accept, std::string& seen, int& calls)
{
    bool taken = false;
    test::RunOffGuiThread([&] {
        taken = SystemClipboard::Instance().Take(kFormat, clear, [&](std::string_view data) {
            seen = data;
            ++calls;
            return accept;
        });
    });
    return taken;
}

TEST(SystemClipboard, ATaskThreadReadsTheFormatOnceAndLeavesTheOtherFormats)
{
    test::AccountsApplication();
    PutOnClipboard("ABCDEF");
    std::string seen;
    int calls = 0;
    EXPECT_TRUE(TakeOffGuiThread(true, true, seen, calls));
    EXPECT_EQ("ABCDEF", seen);
    EXPECT_EQ(1, calls);

    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, now);
    EXPECT_FALSE(now->hasFormat(QString::fromStdString(kFormat)));
    EXPECT_EQ("beside it", now->text());

    EXPECT_FALSE(TakeOffGuiThread(true, true, seen, calls));
    EXPECT_EQ(1, calls);  // no data: the consumer is not called
}

TEST(SystemClipboard, RefusedOrKeptDataStaysOnTheClipboard)
{
    test::AccountsApplication();
    PutOnClipboard("XYZ");
    std::string seen;
    int calls = 0;
    EXPECT_FALSE(TakeOffGuiThread(true, false, seen, calls));  // the consumer refused the data
    EXPECT_TRUE(TakeOffGuiThread(false, true, seen, calls));   // read without clearing
    // On the GUI thread itself the call runs at once.
    EXPECT_TRUE(SystemClipboard::Instance().Take(kFormat, true, [&](std::string_view data) {
        seen = data;
        return true;
    }));
    EXPECT_EQ("XYZ", seen);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromStdString(kFormat)));
}

TEST(SystemClipboard, OnlyFormatLeftIsClearedWhole)
{
    test::AccountsApplication();
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(kFormat), "only");
    QGuiApplication::clipboard()->setMimeData(data);
    std::string seen;
    int calls = 0;
    EXPECT_TRUE(TakeOffGuiThread(true, true, seen, calls));
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(now == nullptr || now->formats().isEmpty());
}

// Under a virtual X server (the suite's x11 run): another process owns the clipboard.
class PortalProcessClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::AccountsApplication().platformName() != "xcb")
            GTEST_SKIP() << "needs an X server (the x11 run of this suite)";
    }
    void TearDown() override { test::StopServerProcess(m_portal); }

    // A new portal, which takes the clipboard (with a text copy beside its data unless
    // `dataOnly`); one started before ends first.
    void StartPortal(const std::string& text, bool dataOnly = false)
    {
        test::StopServerProcess(m_portal);
        m_events = m_folder / ("events" + std::to_string(++m_started) + ".txt");
        std::vector<std::string> arguments = {ZEL_PORTAL_STAND_IN, text, m_events};
        if (dataOnly)
            arguments.push_back("--data-only");
        ASSERT_TRUE(test::StartServerProcess(arguments, m_portal));
        ASSERT_EQ("ready", m_portal.firstLine);
        ASSERT_TRUE(test::WaitForClipboardOfAnotherProgram(QString::fromStdString(kFormat)));
    }

    // The stand-in's event lines once `line` is among them (or after a generous deadline).
    std::string WaitForEvent(const std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string events;
        while ((events = test::TempFolder::Read(m_events)).find(line) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return events;
    }

    test::TempFolder m_folder;
    int m_started = 0;
    std::string m_events;
    test::ServerProcess m_portal;
};

TEST_F(PortalProcessClipboard, TheDataOfAnotherProgramIsReadOnceAndTakenFromIt)
{
    StartPortal("0123456789ABCDEF0123456789abcdef");
    std::string seen;
    int calls = 0;
    EXPECT_TRUE(TakeOffGuiThread(true, true, seen, calls));
    EXPECT_EQ("0123456789ABCDEF0123456789abcdef", seen);
    EXPECT_NE(std::string::npos, WaitForEvent("lost").find("lost"));

    EXPECT_FALSE(TakeOffGuiThread(true, true, seen, calls));
    EXPECT_EQ(1, calls);
    EXPECT_EQ("Lumenport sign-in", QGuiApplication::clipboard()->text().toStdString());
}

// The portal is told of every take, whether its text copy stays on the clipboard or nothing does
// (a clipboard left without an owner is one that an X11 owner may go on taking for its own). Also
// when the last change this process heard of was the portal's own within the same millisecond of
// the X server's clock: an owner ignores the notice of a change made at a time not later than its
// own ownership. Whether the two fall into one millisecond is up to the server's clock, so the
// take is repeated with new portals.
class PortalProcessClipboardTakes : public PortalProcessClipboard, public testing::WithParamInterface<bool> {};

TEST_P(PortalProcessClipboardTakes, ThePortalIsToldOfEachTake)
{
    const bool dataOnly = GetParam();
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE("portal " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(StartPortal("ABCD" + std::to_string(round), dataOnly));
        std::string seen;
        int calls = 0;
        ASSERT_TRUE(TakeOffGuiThread(true, true, seen, calls));
        EXPECT_EQ("ABCD" + std::to_string(round), seen);
        ASSERT_THAT(WaitForEvent("lost"), testing::HasSubstr("lost"));
        // What stays is the portal's data, not the selection protocol's own targets.
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(nullptr, now);
        EXPECT_EQ(dataOnly ? QStringList() : QStringList({"text/plain"}), now->formats());
        EXPECT_EQ(dataOnly ? "" : "Lumenport sign-in", now->text().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Beside, PortalProcessClipboardTakes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DataOnly" : "WithItsTextCopy";
                         });

TEST_F(PortalProcessClipboard, DataNotTakenStaysWithThePortal)
{
    StartPortal("00");
    std::string seen;
    int calls = 0;
    EXPECT_FALSE(TakeOffGuiThread(true, false, seen, calls));
    EXPECT_EQ("00", seen);
    EXPECT_TRUE(TakeOffGuiThread(true, true, seen, calls));
    EXPECT_EQ(2, calls);
}

}  // namespace
}  // namespace ZEL
