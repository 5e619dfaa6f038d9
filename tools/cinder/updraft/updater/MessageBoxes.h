#pragma once
// The updater's modal message boxes, behind an interface so that tests answer them by script.
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QWidget;

namespace ZEL {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // An error or warning notice with OK.
    virtual void Notify(QMessageBox::Icon icon, const QString& caption, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Ask(const QString& caption, const QString& text) = 0;
    // Closes the question that is open (its Ask answers No); nothing when none is.
    virtual void CloseQuestion() = 0;
};

// Real boxes, modal over a parent window.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent) : m_parent(parent) {}
    void Notify(QMessageBox::Icon icon, const QString& caption, const QString& text) override;
    bool Ask(const QString& caption, const QString& text) override;
    void CloseQuestion() override;

    // The box as it is shown (not yet shown), for the screenshots of the tests too.
    static QMessageBox* Make(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                             QMessageBox::StandardButtons buttons);

private:
    QWidget* m_parent;
    QPointer<QMessageBox> m_question;  // while Ask runs
};

}  // namespace ZEL
