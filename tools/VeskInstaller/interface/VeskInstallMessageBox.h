#pragma once
// The installer's in-window message box: a framed panel with a text and up to three buttons
// over a dark overlay that covers the window. Its controls belong to the main window's form;
// each button runs the action it was given (a Functor) after the box is hidden.
#include <QString>
#include <QWidget>

#include "VeskInstaller/engine/Functor.h"

namespace Ui {
class VeskInstallWidget;
}

namespace ZEL {

class VeskInstallMessageBox : public QWidget {
    Q_OBJECT

public:
    explicit VeskInstallMessageBox(QWidget* parent = nullptr);

    // Takes the main window's form and hides the box; always true.
    bool Setup();
    // Shows the text with the buttons whose labels are not empty: one label stands in the
    // middle button, two in the left and right ones, three in all. Callers give the buttons in
    // use first. A new Show replaces text, buttons and actions at once.
    void Show(const QString& text, const QString& label1 = QString(), Functor action1 = Functor(),
              const QString& label2 = QString(), Functor action2 = Functor(), const QString& label3 = QString(),
              Functor action3 = Functor());
    // The text with one "OK" in the middle that closes the installer.
    void ShowError(const QString& text);
    // Hides the box, then the overlay.
    void Hide();
    Functor MakeHideAction() { return Functor(this, &VeskInstallMessageBox::Hide); }
    Functor MakeCloseAction() { return Functor(this, &VeskInstallMessageBox::CloseInstaller); }
    // Closes the main window, which ends the installer's event loop.
    void CloseInstaller();

private slots:
    void on_messageBoxButton1_clicked();
    void on_messageBoxButton2_clicked();
    void on_messageBoxButton3_clicked();

private:
    void Press(Functor& action);
    void FitText();

    Ui::VeskInstallWidget* m_ui = nullptr;
    Functor m_button1Action;
    Functor m_button2Action;
    Functor m_button3Action;
    // The panel's minimum height as the form gives it.
    int m_panelMinimumHeight = 0;
};

}  // namespace ZEL
