#pragma once
// The Qt application and the event-driven waits of the updater's widget tests.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace ZEL::test {

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "updraft_tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// Runs the event loop until done() holds or the deadline passes; false on the deadline.
template <typename Condition>
bool RunEventsUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(120))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace ZEL::test
