/*
 * Fades the label's picture in and out with a property animation on pulseOpacity, which stores
 * each frame's value and repaints. paintEvent draws only the pixmap at that opacity, never text or
 * a frame. The animation restarts itself whenever it ends, stops when the window loses activation
 * and starts again when it regains it. AddPulsingGlow builds one as a child of a target widget,
 * sized to its picture and centred on it.
 */
#include "cinder/cinderui/window/PulsingLabel.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace ZEL {

PulsingLabel::PulsingLabel(QWidget* parent) : QLabel(parent, Qt::WindowFlags())
{
    // Over 2000 ms the opacity goes from 0.5 to 0.8 at 30%, 1.0 at half time, 0.8 at 70% and back
    // to 0.5, so each pulse ends where the next begins.
    m_animation = new QPropertyAnimation(this, "pulseOpacity", this);
    m_animation->setStartValue(0.5f);
    m_animation->setKeyValueAt(0.3f, 0.8f);
    m_animation->setKeyValueAt(0.5, 1.0f);
    m_animation->setKeyValueAt(0.7f, 0.8f);
    m_animation->setEndValue(0.5f);
    m_animation->setDuration(2000);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->start();
    // Runs forever: each pulse starts the next.
    connect(m_animation, &QPropertyAnimation::finished, m_animation, [this] { m_animation->start(); });
}

void PulsingLabel::SetPulseOpacity(float opacity)
{
    m_pulseOpacity = opacity;
    update();
}

bool PulsingLabel::event(QEvent* event)
{
    // stop() leaves the opacity where it was; start() begins a new pulse from 0.5.
    if (event->type() == QEvent::WindowDeactivate)
        m_animation->stop();
    else if (event->type() == QEvent::WindowActivate)
        m_animation->start();
    return QWidget::event(event);
}

void PulsingLabel::paintEvent(QPaintEvent*)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(m_pulseOpacity);
    painter.drawPixmap(0, 0, picture);
}

PulsingLabel* AddPulsingGlow(QWidget* target, QPixmap pixmap)
{
    if (pixmap.isNull())
        pixmap = QPixmap(QStringLiteral(":/veskpatchui/Resources/Button_Big_(glow).png"));
    auto* glow = new PulsingLabel(target);
    glow->setPixmap(pixmap);
    glow->resize(pixmap.size());
    // Example: a 200×60 target and a 240×100 glow give x = 100 − 120 = −20 and y = 30 − 50 = −20,
    // so the glow overhangs every edge by 20 pixels and the target cuts that part off.
    const int x =
        static_cast<int>(std::lround(target->width() / 2.0)) - static_cast<int>(std::lround(glow->width() / 2.0));
    const int y =
        static_cast<int>(std::lround(target->height() / 2.0)) - static_cast<int>(std::lround(glow->height() / 2.0));
    glow->move(x, y);
    return glow;
}

}  // namespace ZEL
