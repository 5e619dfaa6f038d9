#include "cinder/net/SettingsPaths.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>

#include "os/Resource.h"
#include "os/UserFolders.h"

namespace ZEL {

namespace {

constexpr uint32_t kConfigResourceId = 103;

QMutex g_lock;
QString g_directoryName = QStringLiteral("VESK");

}  // namespace

void SetSettingsDirectoryName(const QString& name)
{
    QMutexLocker guard(&g_lock);
    g_directoryName = name;
}

QString SettingsDirectory()
{
    // Without a home folder the path starts at "/<name>", where nothing can be written.
    const QString base = QString::fromLocal8Bit(os::GetRoamingAppDataFolder().c_str());
    QMutexLocker guard(&g_lock);
    return base + QLatin1Char('/') + g_directoryName;
}

QString PatcherConfigPath()
{
    return SettingsDirectory() + QStringLiteral("/veskpatch.cfg");
}

QString GameConfigPath()
{
    return SettingsDirectory() + QStringLiteral("/vesk.cfg");
}

QString ConnectConfigPath()
{
    return SettingsDirectory() + QStringLiteral("/veskconnect.cfg");
}

std::string ReadWholeFile(const char* path)
{
    std::string content;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return content;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    // Read in pieces up to the length found, so that a length that is no file's (a folder's
    // position) costs no allocation; anything but exactly that many bytes reads as nothing.
    if (length > 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        char piece[65536];
        size_t count = 0;
        while (content.size() < static_cast<unsigned long>(length) &&
               (count = std::fread(piece, 1, std::min(sizeof(piece), static_cast<size_t>(length) - content.size()),
                                   file)) > 0)
            content.append(piece, count);
        if (content.size() != static_cast<unsigned long>(length))
            content.clear();
    }
    std::fclose(file);
    return content;
}

std::string LoadEmbeddedConfig(const char* fallbackPath)
{
    std::string text;
    if (os::LoadOwnResource(kConfigResourceId, text) != os::ResourceError::kNone) {
        text.clear();
    }
    if (text.empty()) {
        text = ReadWholeFile(fallbackPath);
    }
    return text;
}

}  // namespace ZEL
