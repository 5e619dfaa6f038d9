/*
 * Turns progress numbers into the translated texts the progress pages show: sizes, rates, time
 * left, phase names and result names. It also supplies the drop shadow their labels use. Numbers
 * are formatted with the launcher's number locale rather than the system one. Sizes and rates
 * share one stepping of units and decimals and differ only in their unit texts.
 */
#include "cinder/cinderui/window/ProgressTexts.h"

#include <QGraphicsDropShadowEffect>
#include <QObject>
#include <QWidget>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/shell/VeskSettings.h"
#include "cinder/director/PatchingDirector.h"

namespace ZEL {
namespace {

// Sizes and rates share their steps: one decimal below 1 MB, two from 1 MB to just under 10 MB,
// one up to 1 GB, two from 1 GB to just under 10 GB, one beyond.
QString FormatBytes(qint64 bytes, const QString& kb, const QString& mb, const QString& gb)
{
    // k is the amount in KiB, and every threshold below compares k. Example: 5,000,000 bytes gives
    // k ≈ 4882.8, which is under 10240, so the result is "4.77MB" with two decimals.
    const double k = static_cast<double>(bytes) / 1024.0;
    const QString* text = &gb;
    // The GB unit and value are the defaults. Above 1 GB, only the number of decimals changes.
    double value = k / 1048576.0;
    int decimals = 1;
    // Under 1 MB the value stays in KB: 512 bytes gives k 0.5 and "0.5KB".
    if (k < 1024.0) {
        text = &kb;
        value = k;
    } else if (k < 10240.0) {
        text = &mb;
        value = k / 1024.0;
        decimals = 2;
    } else if (k < 1048576.0) {
        text = &mb;
        value = k / 1024.0;
    } else if (k < 10485760.0) {
        decimals = 2;
    }
    return text->arg(VeskSettings::NumberLocale().toString(value, 'f', decimals));
}

}  // namespace

QString FormatFileSize(qint64 bytes)
{
    return FormatBytes(bytes, QObject::tr("%1KB", "FileSize"), QObject::tr("%1MB", "FileSize"),
                       QObject::tr("%1GB", "FileSize"));
}

QString FormatTransferRate(qint64 bytesPerSecond)
{
    return FormatBytes(bytesPerSecond, QObject::tr("%1KB/s", "TransferRate"), QObject::tr("%1MB/s", "TransferRate"),
                       QObject::tr("%1GB/s", "TransferRate"));
}

QString FormatTimeRemaining(int seconds)
{
    const char* comment = "TimeRemaining";
    // A negative count means no estimate yet.
    if (seconds < 0)
        return QObject::tr("Calculating time remaining", comment);
    if (seconds < 15)
        return QObject::tr("Less than 15 seconds remaining", comment);
    if (seconds < 60)
        return QObject::tr("Less than a minute remaining", comment);
    // Minutes round up: 125 seconds gives 125 / 60 + 1 = 3 minutes, and exactly 60 seconds gives
    // 2.
    if (seconds < 3600)
        return QObject::tr("%1 minutes remaining", comment)
            .arg(VeskSettings::NumberLocale().toString(seconds / 60 + 1));
    if (seconds < 7200)
        return QObject::tr("About an hour remaining", comment);
    // Hours round down: 9000 seconds gives 2 hours.
    return QObject::tr("%1 hours remaining", comment).arg(VeskSettings::NumberLocale().toString(seconds / 3600));
}

QString PhaseName(int phase)
{
    const char* comment = "Phase";
    // Several phases share a name: 1 and 9 both check, while 2, 10 and 11 all download. Unknown
    // phases give an empty status.
    switch (phase) {
    case 0: return QObject::tr("Waiting", comment);
    case 1:
    case 9: return QObject::tr("Checking Local Files", comment);
    case 2:
    case 10:
    case 11: return QObject::tr("Downloading", comment);
    case 3: return QObject::tr("Verifying", comment);
    case 4: return QObject::tr("Decompressing", comment);
    case 5: return QObject::tr("Applying", comment);
    case 6: return QObject::tr("Converting to Streaming Client", comment);
    case 7: return QObject::tr("Completing Installation", comment);
    case 8: return QObject::tr("Installing Akamai NetSession Interface", comment);
    default: return QString();
    }
}

QString PatchResultName(int result)
{
    const char* comment = "Patch Result";
    switch (result) {
    case PatchingDirector::kResultPatched: return QObject::tr("Success", comment);
    case PatchingDirector::kResultCurrent: return QObject::tr("No Patch Needed", comment);
    case PatchingDirector::kResultDiskSpace: return QObject::tr("Low Disk Space", comment);
    case PatchingDirector::kResultNoBaseVersion: return QObject::tr("Full Recovery", comment);
    case PatchingDirector::kResultCancelled:
    // A declined elevation also reads as cancelled. Every other result, known or not, shows
    // "Failure".
    case kResultElevationDeclined: return QObject::tr("Cancelled", comment);
    default: return QObject::tr("Failure", comment);
    }
}

void AddDropShadow(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TranslucentBackground, true);
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    // Black, offset 2 pixels right and down, with blur radius 5: the same values as the button
    // captions' shadow style.
    shadow->setBlurRadius(5.0);
    shadow->setColor(Qt::black);
    shadow->setOffset(2.0, 2.0);
    widget->setGraphicsEffect(shadow);
}

}  // namespace ZEL
