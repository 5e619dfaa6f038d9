/*
 * Packs the launcher's logs into a zip in a temporary file and, for NetSession streaming depots,
 * adds recent Akamai logs under "akamai". run() then reads the file back and emits ArchiveReady
 * with the upload addresses and the bytes. BuildArchive leaves m_file open only when it returns
 * true, and run() closes it afterwards, so the two must run in this order.
 */
#include "cinder/cinderui/window/ArchiveThread.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <string>

#include "archive/zip/ZipApi.h"
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "log/Logger.h"
#include "os/File.h"
#include "os/FileAccess.h"
#include "os/OwnedHandle.h"
#include "os/StopPoint.h"
#include "os/UserFolders.h"

namespace ZEL {
namespace {

// The launcher's logs packed: the current one and the nine before it.
constexpr int kPackedLogs = 10;

// The zip functions take UTF-16 names, so both entry names and source paths pass through here.
std::u16string Wide(const QString& text)
{
    return text.toStdU16String();
}

// Adds a launcher log from its open file; a missing or unreadable one is skipped.
void AddLauncherLog(HZIP zip, const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    const os::OwnedHandle file(os::OpenFileForReading(path.constData(), true));
    if (!file)
        return;
    uint64_t size = 0;
    (void)os::GetFileSize(file.get(), size);
    // A failed entry is only logged, and the remaining logs are still tried.
    const uint32_t result = ZipAddHandle(zip, Wide(name).c_str(), file.get(), static_cast<uint32_t>(size));
    if (result != kZipOk)
        GetLogger()->Log(LogLevelWarning, 0, 0, "{0} not packed: {1}", name.toStdString(), GetZipResultMessage(result));
}

}  // namespace

ArchiveThread::ArchiveThread(const QStringList uploadUrls, const PatchDepotConfig depot)
    : m_uploadUrls(uploadUrls), m_depot(depot)
{
}

ArchiveThread::~ArchiveThread() = default;

// The folder is "/Akamai/Logs" under the data folder of the invoking user.
QString ArchiveThread::NetSessionLogFolder()
{
    return QString::fromStdString(os::GetDataFolder(os::GetInvokingUser())) + QStringLiteral("/Akamai/Logs");
}

bool ArchiveThread::BuildArchive()
{
    int error = 0;
    // The temporary file is created in the system temp directory. On failure, error holds the code
    // that is logged.
    if (!m_file.Create(QFile::encodeName(QDir::tempPath()).constData(), &error)) {
        GetLogger()->Log(LogLevelWarning, 0, error, "No log archive: no temporary file in {0}",
                         QDir::tempPath().toStdString());
        return false;
    }
    // The archive is written whatever a single entry meets; CloseZip tells whether it is whole.
    HZIP zip = CreateZip(m_file.GetHandle(), nullptr);
    // The temporary file is closed here, so run() sees false and returns without touching it.
    if (zip == nullptr) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "No log archive: {0}", GetZipResultMessage(GetLastZipResult()));
        m_file.Close();
        return false;
    }
    os::StopPoint("log-archive-packing");
    // Numbers 0 to 9 are mapped to file names by LogFileName. Absent files are skipped by
    // AddLauncherLog.
    for (int number = 0; number < kPackedLogs; ++number)
        AddLauncherLog(zip, VeskPatchUI::LogFileName(number));

    if (m_depot.PatchType == kPatchTypeNetSessionStreaming) {
        const QDir folder(NetSessionLogFolder());
        // The pattern matches any name containing "log", hidden files included, sorted by name.
        const QFileInfoList logs =
            folder.entryInfoList({QStringLiteral("*log*")}, QDir::Files | QDir::Hidden, QDir::Name);
        if (!logs.isEmpty()) {
            // The folder entry is added once any match exists, even if the age check later skips
            // every file.
            ZipAddFolder(zip, u"akamai");
            // Files last modified before now minus kNetSessionLogAgeSeconds are skipped. Both
            // times are in UTC, so the local time zone has no effect.
            const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-kNetSessionLogAgeSeconds);
            for (const QFileInfo& log : logs) {
                if (log.lastModified().toUTC() < cutOff)
                    continue;
                // ZipAdd's result is not checked, so a file that cannot be added is silently
                // absent.
                ZipAdd(zip, Wide(QStringLiteral("akamai\\") + log.fileName()).c_str(), Wide(log.filePath()).c_str());
            }
        }
    }
    const uint32_t closed = CloseZip(zip);
    if (closed != kZipOk)
        GetLogger()->Log(LogLevelWarning, 0, 0, "The log archive is incomplete: {0}", GetZipResultMessage(closed));
    // The return is true even when closing failed, so an incomplete archive is still offered for
    // upload.
    return true;
}

void ArchiveThread::run()
{
    if (!BuildArchive())
        return;
    uint64_t size = 0;
    if (!os::GetFileSize(m_file.GetHandle(), size)) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "The log archive cannot be measured");
    } else if (size >= static_cast<uint64_t>(kMaxUploadSize)) {
        GetLogger()->Log(LogLevelWarning, 0, 0, "The log archive is not sent: {0} bytes", size);
    } else {
        QByteArray contents(static_cast<int>(size), Qt::Uninitialized);
        size_t done = 0;
        int error = 0;
        // A short read counts as failure, just like a failed call.
        if (os::ReadFileAt(m_file.GetHandle(), 0, contents.data(), contents.size(), done, &error) && done == size)
            emit ArchiveReady(m_uploadUrls, contents);
        else
            GetLogger()->Log(LogLevelWarning, 0, error, "The log archive cannot be read back");
    }
    // Reached on every path after BuildArchive succeeded, so the file is always closed.
    m_file.Close();
}

}  // namespace ZEL
