#include "GuiThreadSupport.h"

#include <QEventLoop>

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
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
}

}  // namespace ZEL::test
