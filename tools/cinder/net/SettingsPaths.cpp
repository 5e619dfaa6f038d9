#include "cinder/net/SettingsPaths.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>

namespace ZEL {

namespace {

QMutex g_lock;
QString g_directoryName;

QString SettingsFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    QString base;
    if (config && *config) {
        base = QString::fromLocal8Bit(config);
    } else {
        const char* home = std::getenv("HOME");
        base = QString::fromLocal8Bit(home ? home : ".") + QStringLiteral("/.config");
    }
    QMutexLocker guard(&g_lock);
    return base + QLatin1Char('/') + g_directoryName;
}

}  // namespace

void SetSettingsDirectoryName(const QString& name)
{
    QMutexLocker guard(&g_lock);
    g_directoryName = name;
}

QString PatcherConfigPath()
{
    return SettingsFolder() + QStringLiteral("/veskpatch.cfg");
}

QString GameConfigPath()
{
    return SettingsFolder() + QStringLiteral("/vesk.cfg");
}

}  // namespace ZEL
