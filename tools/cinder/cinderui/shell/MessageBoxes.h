#pragma once
// Every message box of the launcher goes through ShowMessageBox, so that tests can answer them.
// Normally it shows a modal QMessageBox. Under test a script answers instead, and nothing is
// shown:
// - in the same process, SetMessageBoxScript installs a function that gets each box;
// - in a started program, the environment variable ZEL_MESSAGE_BOX_LOG names a file to which
//   each box is appended as one line "<icon>|<title>|<text>|<answer>" (line ends in the text
//   written as "\n"), and ZEL_MESSAGE_BOX_ANSWERS may list answers ("Ok", "Yes", "No",
//   "Cancel", comma-separated), taken in order; without one left a box gets its default button,
//   else its first one.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace ZEL {

struct MessageBoxRecord {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageBoxScript = std::function<QMessageBox::StandardButton(const MessageBoxRecord&)>;

// Installs the in-process script (an empty function removes it).
void SetMessageBoxScript(MessageBoxScript script);

// Shows a modal box over `parent` (may be null) and returns the button pressed. A minimum width
// above 0 widens the box by a spacer of that many pixels in a last row of its own.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                           Qt::TextFormat format = Qt::AutoText, int minimumWidth = 0);

}  // namespace ZEL
