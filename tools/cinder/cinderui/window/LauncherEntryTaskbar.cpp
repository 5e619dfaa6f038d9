/*
 * Reports progress and urgency by broadcasting the LauncherEntry "Update" signal on the session
 * bus. Create returns null when neither bus variable is set or the bus cannot be reached, so
 * callers never hold an object that sends to nothing. Each setter sends one signal carrying one or
 * two properties.
 */
#include "cinder/cinderui/window/LauncherEntryTaskbar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace ZEL {
namespace {

// The application id the signal names, matching the desktop entry whose button should change.
const char kApplication[] = "application://morva-vesk.desktop";

}  // namespace

std::unique_ptr<TaskbarProgress> LauncherEntryTaskbar::Create()
{
    // With both variables empty no session bus can be located, so no connection is attempted.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::unique_ptr<TaskbarProgress>(new LauncherEntryTaskbar());
}

void LauncherEntryTaskbar::Send(const QString& key, const QVariant& value, const QString& secondKey,
                                const QVariant& secondValue)
{
    QDBusMessage message =
        QDBusMessage::createSignal(QStringLiteral("/com/morva/vesk/launcher"),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(key, value);
    if (!secondKey.isEmpty())
        properties.insert(secondKey, secondValue);
    // The signal's arguments are the application id string followed by the property map.
    message << QString::fromLatin1(kApplication) << properties;
    QDBusConnection::sessionBus().send(message);
}

void LauncherEntryTaskbar::SetProgress(int percent)
{
    // A negative percent only hides the bar. Otherwise 0..100 maps to 0.0..1.0: 45 sends progress
    // 0.45 together with progress-visible true.
    if (percent < 0)
        Send(QStringLiteral("progress-visible"), false, QString(), QVariant());
    else
        Send(QStringLiteral("progress"), percent / 100.0, QStringLiteral("progress-visible"), true);
}

void LauncherEntryTaskbar::SetUrgent(bool urgent)
{
    Send(QStringLiteral("urgent"), urgent, QString(), QVariant());
}

}  // namespace ZEL
