#pragma once
// The shared set-up of the dialog tests: an application object for each test (offscreen), the
// task dialog's settings put back afterwards, a callback that records every notification, and
// a watchdog that ends a dialog left open by a failing test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "FakeTextMeasurer.h"
#include "VeskErrorHandler/dialog/TaskDialogConfig.h"

namespace ZEL::test {

class CallbackRecorder {
public:
    struct Event {
        TaskDialogWindow* window;
        uint32_t code;
        uintptr_t wParam;
        std::u16string link;
    };
    using Handler = std::function<HRESULT(TaskDialogWindow& window, uint32_t code, uintptr_t wParam)>;

    void Attach(TaskDialogConfig& config);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    const std::vector<Event>& GetEvents() const { return m_events; }
    std::vector<uint32_t> Codes() const;
    int Count(uint32_t code) const;

private:
    static HRESULT Callback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam, void* data);

    std::vector<Event> m_events;
    Handler m_handler;
};

class DialogTest : public testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    // Runs fn once the event loop (a dialog's) is running, unless context is gone by then.
    static void Post(QObject* context, std::function<void()> fn);
    // Processes events until the condition holds or 10 s have passed; true when it holds.
    static bool WaitFor(const std::function<bool()>& condition);
    void UseFakeMeasurer();

    // A page with a main instruction, content and the given flags and common buttons.
    static TaskDialogConfig Page(uint32_t flags, uint32_t commonButtons);

    FakeTextMeasurer m_measurer;

private:
    int m_argc = 1;
    char m_name[32] = "veskerrorhandler_dialog_tests";
    char* m_argv[2] = {m_name, nullptr};
    QApplication m_application{m_argc, m_argv};
    QTimer m_watchdog;
};

}  // namespace ZEL::test
