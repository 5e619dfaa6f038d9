#pragma once
// Packs the launcher's log files (and, for a NetSession streaming depot, the peer-to-peer
// client's logs of the last 24 hours) into a ZIP archive on a thread of its own, and hands the
// archive's bytes back through ArchiveReady when it is small enough to upload. Each run packs
// into a temporary file of its own that has no name (os::AnonymousFile): overlapping runs never
// mix archives, and a launcher ended at any moment leaves no archive in the temporary folder.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QThread>

#include "cinder/depot/PatchDepotConfig.h"
#include "os/AnonymousFile.h"

namespace ZEL {

class ArchiveThread : public QThread {
    Q_OBJECT

public:
    // Archives of this size or more are not sent.
    static constexpr qint64 kMaxUploadSize = 1048576;
    // Peer-to-peer client logs last written longer ago than this are left out.
    static constexpr qint64 kNetSessionLogAgeSeconds = 24 * 3600;

    // Copies both: the thread shares nothing with the window.
    ArchiveThread(const QStringList uploadUrls, const PatchDepotConfig depot);
    ~ArchiveThread() override;

    // Writes the archive into a new temporary file without a name, which stays open for run to
    // read; false when no temporary file could be made.
    bool BuildArchive();
    // The folder whose "*log*" files a NetSession depot's archive carries under "akamai/":
    // "<local application data>/Akamai/Logs".
    static QString NetSessionLogFolder();

signals:
    void ArchiveReady(const QStringList& uploadUrls, QByteArray contents);

protected:
    void run() override;

private:
    QStringList m_uploadUrls;
    PatchDepotConfig m_depot;
    os::AnonymousFile m_file;
};

}  // namespace ZEL
