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
#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace ZEL {

struct MessageBoxRecord {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Texts of buttons that say more than their standard name ("Yes, use P2P").
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
};

using MessageBoxScript = std::function<QMessageBox::StandardButton(const MessageBoxRecord&)>;

// Installs the in-process script (an empty function removes it).
void SetMessageBoxScript(MessageBoxScript script);

// The window over which boxes shown without a parent appear (the launcher's main window while
// it exists; null: none). A box is centred on its parent's window and takes that window's font.
void SetMessageBoxParent(QWidget* window);
QWidget* MessageBoxParent();

// Shows a modal box over `parent`'s window (null: the window of SetMessageBoxParent, if any),
// centred on it, and returns the button pressed. A minimum width
// above 0 widens the box by a spacer of that many pixels in a last row of its own.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                           Qt::TextFormat format = Qt::AutoText, int minimumWidth = 0);
// The same for a box whose buttons carry texts of their own.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxRecord& box,
                                           Qt::TextFormat format = Qt::AutoText, int minimumWidth = 0);
// The box as ShowMessageBox shows it, not yet shown (for pictures of it).
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const MessageBoxRecord& box,
                                             Qt::TextFormat format = Qt::AutoText, int minimumWidth = 0);

// Runs a modal dialog (QDialog::exec). Under test the script answers it as a box with the icon
// None, the dialog's title, its object name as text and the buttons Ok and Cancel (default Ok),
// and nothing is shown: Ok leaves the dialog as it is and accepts it, any other answer rejects it.
int ExecDialog(QDialog& dialog);

}  // namespace ZEL
