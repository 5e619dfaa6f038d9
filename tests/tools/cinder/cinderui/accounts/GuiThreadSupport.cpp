/*
 * Supplies the suite's application object and two waits that keep the GUI thread serving events.
 * One lasts while work runs on its own thread. The other polls every 10 ms until another program
 * owns the clipboard with a given format, giving up after 30 seconds.
 */
#include "GuiThreadSupport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>

#include <chrono>
#include <thread>

#include "AccountsTestSupport.h"

namespace ZEL::test {

QApplication& AccountsApplication()
{
    EnsureAccountsApplication();
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

void RunOffGuiThread(const std::function<void()>& work)
{
    AccountsApplication();
    QEventLoop loop;
    std::thread thread([&] {
        work();
        // Queued to the GUI thread, so the quit waits for loop.exec() even when work ends before
        // the loop has started.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
}

bool WaitForClipboardOfAnotherProgram(const QString& format)
{
    QClipboard* clipboard = AccountsApplication().clipboard();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QMimeData* data = clipboard->mimeData();
        if (!clipboard->ownsClipboard() && data != nullptr && data->hasFormat(format))
            return true;
        if (timer.elapsed() > 30000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace ZEL::test
