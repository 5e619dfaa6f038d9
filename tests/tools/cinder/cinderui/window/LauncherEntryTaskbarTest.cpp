// The taskbar button on a session bus of the test's own: progress and urgency leave as the
// desktop's LauncherEntry "Update" signal of the launcher's desktop file; without a session bus
// there is no button.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <string>
#include <vector>

#include "ShellTestApplication.h"
#include "cinder/cinderui/window/LauncherEntryTaskbar.h"
#include "support/ChildProcess.h"

namespace ZEL {
namespace {

// Keeps every "Update" signal it hears.
class UpdateListener : public QObject {
    Q_OBJECT

public:
    struct Update {
        QString application;
        QVariantMap properties;
    };
    std::vector<Update> updates;

public slots:
    void Record(const QString& application, const QVariantMap& properties)
    {
        updates.push_back({application, properties});
    }
};

TEST(LauncherEntryTaskbar, WithoutASessionBusThereIsNoButton)
{
    test::ShellApplication();
    test::ScopedEnvironment environment;
    // Both variables are emptied, so Create has no session bus address from either one to reach.
    environment.Set("DBUS_SESSION_BUS_ADDRESS", "");
    environment.Set("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(nullptr, LauncherEntryTaskbar::Create());
}

TEST(LauncherEntryTaskbar, ProgressAndUrgencyGoOutAsTheDesktopEntrysUpdate)
{
    test::ShellApplication();
    test::ServerProcess bus;
    // With --print-address=1 the daemon writes its bus address to stdout, and the first line is
    // kept as firstLine; --nofork keeps the daemon as this child, so StopServerProcess can end it.
    ASSERT_TRUE(test::StartServerProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, bus));
    const std::string address = bus.firstLine;
    // find returns 0 only when the address begins with "unix:".
    ASSERT_EQ(0u, address.find("unix:")) << address;
    test::ScopedEnvironment environment;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", address);

    UpdateListener listener;
    {
        // A connection under its own name "listener", apart from the one Create makes, so that
        // disconnectFromBus can drop exactly this one later.
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address), "listener");
        ASSERT_TRUE(connection.isConnected());
        // The empty service matches a sender of any name; only "Update" signals on this path and
        // interface reach Record.
        ASSERT_TRUE(connection.connect(QString(), QStringLiteral("/com/morva/vesk/launcher"),
                                       QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                                       &listener, SLOT(Record(QString, QVariantMap))));

        std::unique_ptr<TaskbarProgress> taskbar = LauncherEntryTaskbar::Create();
        ASSERT_NE(nullptr, taskbar);
        taskbar->SetProgress(40);
        taskbar->SetUrgent(true);
        // A negative progress hides the bar, so the third signal carries only progress-visible
        // false.
        taskbar->SetProgress(-1);

        QElapsedTimer waited;
        waited.start();
        // Events are pumped so that incoming D-Bus messages reach Record; this waits for three
        // signals, for at most 60 s.
        while (listener.updates.size() < 3 && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
    }
    // The connection object has gone out of scope at the block's end; the named connection is
    // dropped before the daemon is stopped.
    QDBusConnection::disconnectFromBus("listener");
    test::StopServerProcess(bus);

    ASSERT_EQ(3u, listener.updates.size());
    for (const UpdateListener::Update& update : listener.updates)
        EXPECT_EQ("application://morva-vesk.desktop", update.application);
    // Progress 40 goes out as the fraction 0.4, together with progress-visible true.
    EXPECT_EQ(QVariantMap({{"progress", 0.4}, {"progress-visible", true}}), listener.updates[0].properties);
    EXPECT_EQ(QVariantMap({{"urgent", true}}), listener.updates[1].properties);
    EXPECT_EQ(QVariantMap({{"progress-visible", false}}), listener.updates[2].properties);
}

}  // namespace
}  // namespace ZEL

#include "LauncherEntryTaskbarTest.moc"
