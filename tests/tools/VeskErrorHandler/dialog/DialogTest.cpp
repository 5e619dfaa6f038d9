/*
 * Implements the dialog tests' shared fixture and the notification recorder. A test attaches a
 * CallbackRecorder to a config, so every notification the dialog sends is stored and then passed
 * to the handler, if one is set; the handler's result becomes the callback's result. The fixture
 * resets the report language and starts a one-minute watchdog that closes any modal dialog still
 * open. Its destructor puts back the measurer, the animation switch, the language and the link
 * opener, so one test's settings do not reach the next.
 */
#include "DialogTest.h"

#include <QDeadlineTimer>
#include <QDialog>

#include "VeskErrorHandler/dialog/LinkOpener.h"
#include "VeskErrorHandler/dialog/TaskDialog.h"
#include "VeskErrorHandler/texts/ReportLanguage.h"

namespace ZEL::test {

void CallbackRecorder::Attach(TaskDialogConfig& config)
{
    config.callback = &CallbackRecorder::Callback;
    config.callbackData = this;
}

HRESULT CallbackRecorder::Callback(TaskDialogWindow* window, uint32_t code, uintptr_t wParam, intptr_t lParam,
                                   void* data)
{
    // data is the callbackData set in Attach, so the recorder must outlive the dialog it is
    // attached to.
    auto* self = static_cast<CallbackRecorder*>(data);
    Event event{window, code, wParam, std::u16string()};
    // lParam is read as a UTF-16 string only for hyperlink clicks; every other code keeps an empty
    // link.
    if (code == TDN_HYPERLINK_CLICKED && lParam != 0)
        event.link = reinterpret_cast<const char16_t*>(lParam);
    self->m_events.push_back(event);
    // Without a handler every notification is answered with S_OK.
    return self->m_handler ? self->m_handler(*window, code, wParam) : S_OK;
}

std::vector<uint32_t> CallbackRecorder::Codes() const
{
    std::vector<uint32_t> codes;
    for (const Event& event : m_events)
        codes.push_back(event.code);
    return codes;
}

int CallbackRecorder::Count(uint32_t code) const
{
    int count = 0;
    for (const Event& event : m_events)
        count += event.code == code ? 1 : 0;
    return count;
}

DialogTest::DialogTest()
{
    ReportLanguage::SetId(0);
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog was left open";
            dialog->done(-1);
        }
    });
    // The watchdog fires once after 60 s; a dialog still open then is a failure and is ended with
    // -1, so the test returns instead of hanging.
    m_watchdog.start(60000);
}

DialogTest::~DialogTest()
{
    TaskDialog::Instance().SetTextMeasurer(nullptr);
    TaskDialog::Instance().SetAnimationAllowed(true);
    ReportLanguage::SetId(0);
    LinkOpener::SetOpenerForTesting({});
}

void DialogTest::Post(QObject* context, std::function<void()> fn)
{
    QTimer::singleShot(0, context, std::move(fn));
}

bool DialogTest::WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Blocks for up to 50 ms waiting for events, so the loop does not spin while the condition
        // is false.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

void DialogTest::UseFakeMeasurer()
{
    TaskDialog::Instance().SetTextMeasurer(&m_measurer);
}

TaskDialogConfig DialogTest::Page(uint32_t flags, uint32_t commonButtons)
{
    TaskDialogConfig config;
    config.flags = flags;
    config.commonButtons = commonButtons;
    config.windowTitle = u"Test";
    config.mainInstruction = u"Main instruction";
    config.content = u"Some content";
    return config;
}

}  // namespace ZEL::test
