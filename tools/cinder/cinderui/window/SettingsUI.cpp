#include "cinder/cinderui/window/SettingsUI.h"

#include <QEvent>
#include <QPushButton>

SettingsUI::SettingsUI(QWidget* parent) : QWidget(parent)
{
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("backSettingsButton"));
    m_back->setFocusPolicy(Qt::NoFocus);
    m_back->setGeometry(294, 370, 163, 24);
    Retranslate();
}

void SettingsUI::UpdateFonts(const QString& rule)
{
    setStyleSheet(styleSheet() + rule);
}

void SettingsUI::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void SettingsUI::Retranslate()
{
    m_back->setText(tr("BACK"));
}
