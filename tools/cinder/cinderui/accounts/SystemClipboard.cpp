#include "cinder/cinderui/accounts/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ZEL {
namespace {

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
        // The other formats stay on the clipboard; only the single-use data goes.
        auto* rest = new QMimeData;
        for (const QString& other : data->formats())
            if (other != format)
                rest->setData(other, data->data(other));
        if (rest->formats().isEmpty()) {
            delete rest;
            clipboard->clear(QClipboard::Clipboard);
        } else {
            clipboard->setMimeData(rest, QClipboard::Clipboard);
        }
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
