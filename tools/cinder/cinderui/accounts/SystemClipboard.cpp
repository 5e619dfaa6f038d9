#include "cinder/cinderui/accounts/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QX11Info>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ZEL {
namespace {

// Reads of the X server's clock, a millisecond apart, until it has moved on: the first one
// normally does; the bound only keeps a server that stopped answering from holding the caller.
constexpr int kClockTickTries = 100;

// On X11 a program takes the clipboard at a time, and Qt gives the time of the last event this
// process saw: often the notice of the current owner's own take, stamped in the millisecond of
// that owner's ownership. The server lets a take at that same time through, but the owner
// ignores a change not later than its own ownership and goes on believing it holds the
// clipboard: it is never told that its data was taken. A server time read now is not earlier
// than the owner's (the server refuses ownership at a time it has not reached), so the first
// time read after the server's clock has moved on from it is later.
void TakeAtATimeAfterTheOwners(const QClipboard& clipboard)
{
    if (!QX11Info::isPlatformX11() || clipboard.ownsClipboard())
        return;
    const unsigned long now = QX11Info::getTimestamp();
    if (now == 0)  // no answer from the server (CurrentTime)
        return;
    for (int tries = 0; tries < kClockTickTries; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const unsigned long later = QX11Info::getTimestamp();
        if (later != now && later != 0) {
            QX11Info::setAppTime(later);
            return;
        }
    }
}

// Among the formats of another program's clipboard Qt lists the X selection protocol's own
// targets; they are not data to keep (the clipboard's new owner answers them itself).
bool IsSelectionProtocolTarget(const QString& format)
{
    return format == QLatin1String("TARGETS") || format == QLatin1String("MULTIPLE") ||
           format == QLatin1String("TIMESTAMP") || format == QLatin1String("SAVE_TARGETS");
}

bool TakeOnGuiThread(const QString& format, bool clearAfterRead, const PortalClipboard::Consumer& consume)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (data == nullptr || !data->hasFormat(format))
        return false;
    const QByteArray bytes = data->data(format);
    if (!consume(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))))
        return false;
    if (clearAfterRead) {
        // The other formats stay on the clipboard; only the single-use data goes. The clipboard
        // is taken also when nothing stays: an X11 owner whose clipboard is merely given up (no
        // new owner) may go on taking it for its own.
        auto* rest = new QMimeData;
        for (const QString& other : data->formats())
            if (other != format && !IsSelectionProtocolTarget(other))
                rest->setData(other, data->data(other));
        TakeAtATimeAfterTheOwners(*clipboard);
        clipboard->setMimeData(rest, QClipboard::Clipboard);
    }
    return true;
}

}  // namespace

bool SystemClipboard::Take(const std::string& format, bool clearAfterRead, const Consumer& consume)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return false;
    const QString mime = QString::fromStdString(format);
    if (QThread::currentThread() == application->thread())
        return TakeOnGuiThread(mime, clearAfterRead, consume);

    // A blocking call to the GUI thread, bounded: a GUI thread that no longer runs its event
    // loop (a window waiting for this task) must not hold the task for ever. A call that starts
    // after the wait gave up does nothing; one that started is waited for.
    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool abandoned = false;
        bool finished = false;
        bool taken = false;
    };
    auto call = std::make_shared<Call>();
    const bool posted = QMetaObject::invokeMethod(
        application,
        [call, mime, clearAfterRead, &consume] {
            std::lock_guard<std::mutex> lock(call->mutex);
            if (call->abandoned)
                return;
            call->taken = TakeOnGuiThread(mime, clearAfterRead, consume);
            call->finished = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(call->mutex);
    if (!call->done.wait_for(lock, std::chrono::seconds(kGuiThreadWaitSeconds), [&] { return call->finished; })) {
        call->abandoned = true;
        return false;
    }
    return call->taken;
}

SystemClipboard& SystemClipboard::Instance()
{
    static SystemClipboard instance;
    return instance;
}

}  // namespace ZEL
