// Stand-ins for the launcher log and the outcome reports until they land.
#include "cinder/cinderui/window/VeskPatchUI.h"
#include "cinder/cinderui/shell/MessageBoxes.h"
#include "text/Logger.h"

namespace ZEL {

// The text goes in as the argument of a fixed "{0}" pattern, not as the pattern itself, and is
// logged with codes 0 and 0.
void VeskPatchUI::AddLog(int priority, const char* text)
{
    GetLogger()->Log(priority, 0, 0, "{0}", text);
}

void VeskPatchUI::slot_addLog(int priority, QString msg)
{
    GetLogger()->Log(priority, 0, 0, "{0}", msg.toStdString());
}

// The PatchResultInfo is ignored; number becomes the logged line's code, and a box appears only
// when show is set.
void VeskPatchUI::ReportError(const QString& title, const QString& text, const PatchResultInfo&, int number, bool show)
{
    GetLogger()->Log(LogLevelError, number, 0, "{0}", text.toStdString());
    if (show)
        ShowError(title, text);
}

void VeskPatchUI::ReportNotice(const QString& title, const QString& text, const PatchResultInfo&, int code)
{
    // The code is appended as "(#code)"; no box appears while IsClientRunning is true.
    GetLogger()->Log(LogLevelNotice, code, 0, "{0} (#{1})", text.toStdString(), code);
    if (!IsClientRunning())
        ShowMessageBox(this, QMessageBox::Information, title, text, QMessageBox::Ok);
}

}  // namespace ZEL
