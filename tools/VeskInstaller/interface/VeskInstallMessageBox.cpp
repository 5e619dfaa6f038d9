#include "VeskInstaller/interface/VeskInstallMessageBox.h"

#include <QFontMetrics>
#include <QLabel>

#include <QLayout>
#include <algorithm>

#include "VeskInstaller/interface/VeskInstallApplication.h"
#include "VeskInstaller/interface/VeskInstallWidget.h"
#include "ui_VeskInstallWidget.h"

namespace ZEL {

VeskInstallMessageBox::VeskInstallMessageBox(QWidget* parent) : QWidget(parent)
{
}

bool VeskInstallMessageBox::Setup()
{
    m_ui = VeskInstallApplication::Instance()->GetMainWidget()->GetForm();
    m_ui->modalBackgroundLabel->hide();
    m_ui->messageBoxWidget->hide();
    m_panelMinimumHeight = m_ui->messageBoxInnerWidget->minimumHeight();
    connect(m_ui->messageBoxButton1, &QPushButton::clicked, this, &VeskInstallMessageBox::on_messageBoxButton1_clicked);
    connect(m_ui->messageBoxButton2, &QPushButton::clicked, this, &VeskInstallMessageBox::on_messageBoxButton2_clicked);
    connect(m_ui->messageBoxButton3, &QPushButton::clicked, this, &VeskInstallMessageBox::on_messageBoxButton3_clicked);
    return true;
}

void VeskInstallMessageBox::Show(const QString& text, const QString& label1, Functor action1, const QString& label2,
                                 Functor action2, const QString& label3, Functor action3)
{
    struct Pair {
        const QString* label;
        Functor* action;
    };
    Pair pairs[3] = {{&label1, &action1}, {&label2, &action2}, {&label3, &action3}};
    const int count = !label1.isEmpty() + !label2.isEmpty() + !label3.isEmpty();
    // Which button each pair goes to, by the count alone: one button stands in the middle,
    // two at the sides.
    static constexpr int kPlacement[4][3] = {{0, 1, 2}, {1, 0, 2}, {0, 2, 1}, {0, 1, 2}};
    QPushButton* buttons[3] = {m_ui->messageBoxButton1, m_ui->messageBoxButton2, m_ui->messageBoxButton3};
    Functor* actions[3] = {&m_button1Action, &m_button2Action, &m_button3Action};
    for (int pair = 0; pair < 3; ++pair) {
        const int button = kPlacement[count][pair];
        buttons[button]->setText(*pairs[pair].label);
        buttons[button]->setVisible(!pairs[pair].label->isEmpty());
        *actions[button] = *pairs[pair].action;
    }
    m_ui->messageBoxTextLabel->setText(text);
    m_ui->modalBackgroundLabel->show();
    m_ui->messageBoxWidget->show();
    m_ui->messageBoxButtonsWidget->setVisible(count >= 1);
    FitText();
}

void VeskInstallMessageBox::FitText()
{
    // The box's expanding spacers would squeeze a text of several lines to the height of a
    // first guess: the text gets the width the panel allows (as wide as the text wants, within
    // the panel's bounds) and the height its lines need at that width.
    QLabel* label = m_ui->messageBoxTextLabel;
    const QMargins margins = m_ui->messageBoxInnerWidget->layout()->contentsMargins();
    const int sides = margins.left() + margins.right();
    const int natural = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, label->text()).width();
    const int width = std::clamp(natural + 1, m_ui->messageBoxInnerWidget->minimumWidth() - sides,
                                 m_ui->messageBoxInnerWidget->maximumWidth() - sides);
    label->setMinimumSize(width, label->heightForWidth(width));
    // The panel's own minimum (the form's) would hide that of its contents from the box's layout.
    QWidget* panel = m_ui->messageBoxInnerWidget;
    panel->layout()->invalidate();
    panel->setMinimumHeight(std::max(m_panelMinimumHeight, panel->layout()->minimumSize().height()));
    m_ui->messageBoxOuterWidget->layout()->invalidate();
    m_ui->messageBoxOuterWidget->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

void VeskInstallMessageBox::ShowError(const QString& text)
{
    Show(text, tr("OK"), MakeCloseAction());
    VeskInstallApplication::Instance()->SetTaskbarError();
}

void VeskInstallMessageBox::Hide()
{
    m_ui->messageBoxWidget->hide();
    m_ui->modalBackgroundLabel->hide();
}

void VeskInstallMessageBox::CloseInstaller()
{
    VeskInstallApplication::Instance()->GetMainWidget()->close();
}

void VeskInstallMessageBox::on_messageBoxButton1_clicked()
{
    Press(m_button1Action);
}

void VeskInstallMessageBox::on_messageBoxButton2_clicked()
{
    Press(m_button2Action);
}

void VeskInstallMessageBox::on_messageBoxButton3_clicked()
{
    Press(m_button3Action);
}

void VeskInstallMessageBox::Press(Functor& action)
{
    if (!action.IsSet()) {
        return;
    }
    // The action may show the box again with new content (and new actions): it runs from a
    // copy, after the box was hidden.
    Functor run = action;
    Hide();
    run.Invoke();
}

}  // namespace ZEL
