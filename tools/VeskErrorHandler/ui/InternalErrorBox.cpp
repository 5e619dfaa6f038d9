/*
 * Reports the reporter's own failures. Each error is counted and, when a display is available,
 * shown in a modal critical box whose text comes from the report texts. A QApplication is made for
 * the box if none exists; otherwise the one already present is used.
 */
#include "VeskErrorHandler/ui/InternalErrorBox.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QMessageBox>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/texts/ReportTextId.h"
#include "VeskErrorHandler/texts/ReportTexts.h"
#include "config/log/LoggerNames.h"
#include "os/x11/DisplayCheck.h"
#include "text/FormatText.h"

namespace ZEL {
namespace {

QString ToQString(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
}

}  // namespace

QMessageBox* CreateInternalErrorBox(int code, uint32_t systemError)
{
    // Formatted plainly in decimal, not with FormatErrorNumber: code 3 with system error 2 gives
    // "3:2".
    const std::u16string number = FormatTextString(u"{0}:{1}", code, systemError);
    // In the language of the reporter's texts (English until a report chose one).
    const std::u16string message = LoadFormattedText(kTextInternalErrorText, number);
    std::u16string title;
    // A missing title leaves the window title empty.
    LoadText(kTextInternalErrorTitle, title);
    auto* box = new QMessageBox(QMessageBox::Critical, ToQString(title), ToQString(message), QMessageBox::Ok);
    return box;
}

std::unique_ptr<QApplication> MakeApplicationIfNone()
{
    // Static because QApplication keeps argc and argv by reference for its whole lifetime.
    static int argc = 1;
    static char name[] = "veskerrorhandler";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) {
        // Null here means the caller does not own the existing application and must not delete it.
        return nullptr;
    }
    return std::make_unique<QApplication>(argc, argv);
}

void ShowInternalError(int code, uint32_t systemError)
{
    // Counted first, so the error is recorded even when no box can be shown.
    ReportInternalError(code, systemError);
    // Without a display Qt would end the reporter instead of showing the box: the log says it.
    if (QApplication::instance() == nullptr) {
        if (const std::string missing = os::MissingDisplayReason(); !missing.empty()) {
            LogFormat(LogLevelError, "internal error {0}:{1} (no display to show it: {2})", code, systemError,
                      missing.c_str());
            return;
        }
    }
    // Declared before the box, so the box is destroyed first and the application last.
    const std::unique_ptr<QApplication> application = MakeApplicationIfNone();
    std::unique_ptr<QMessageBox> box(CreateInternalErrorBox(code, systemError));
    box->exec();
}

}  // namespace ZEL
