/*
 * Builds plain-text Qt message boxes over one parent and runs them modally; Ask remembers its open
 * box so that CloseQuestion can answer it No from elsewhere.
 */
#include "cinder/updraft/updater/MessageBoxes.h"

#include <memory>

namespace ZEL {

QMessageBox* QtMessageBoxes::Make(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                                  QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(icon, caption, text, buttons, parent);
    // Plain text keeps a reason string from being read as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtMessageBoxes::Notify(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    std::unique_ptr<QMessageBox> box(Make(m_parent, icon, caption, text, QMessageBox::Ok));
    box->exec();
}

bool QtMessageBoxes::Ask(const QString& caption, const QString& text)
{
    std::unique_ptr<QMessageBox> box(
        Make(m_parent, QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No));
    // The QPointer goes null by itself if the box is destroyed, so CloseQuestion never touches a
    // deleted box.
    m_question = box.get();
    const int answer = box->exec();
    m_question = nullptr;
    return answer == QMessageBox::Yes;
}

void QtMessageBoxes::CloseQuestion()
{
    if (m_question)
        m_question->done(QMessageBox::No);
}

}  // namespace ZEL
