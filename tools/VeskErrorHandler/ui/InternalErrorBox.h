#pragma once
// Tells the player that the reporter itself failed: a message box with the reporter's title
// and the internal error number "<code>:<system error>".
#include <cstdint>

#include <memory>

class QApplication;
class QMessageBox;

namespace ZEL {

// The reporter's application object, made here when the process has none yet (null then
// otherwise): the message boxes and the report dialog need one.
std::unique_ptr<QApplication> MakeApplicationIfNone();

// The box, not shown yet: critical icon, OK, no owner.
QMessageBox* CreateInternalErrorBox(int code, uint32_t systemError);

// Counts the error (ReportInternalError), then shows the box and waits until it is closed.
// Makes the application object when the reporter has none yet.
void ShowInternalError(int code, uint32_t systemError);

}  // namespace ZEL
