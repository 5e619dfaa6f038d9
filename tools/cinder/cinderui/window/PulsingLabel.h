#pragma once
// A label whose picture breathes between half and full opacity (one pulse every two seconds,
// frozen while its window is inactive), and the glow laid with it over a big button.
#include <QLabel>
#include <QPixmap>

class QPropertyAnimation;

namespace ZEL {

class PulsingLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(float pulseOpacity READ PulseOpacity WRITE SetPulseOpacity)

public:
    explicit PulsingLabel(QWidget* parent = nullptr);

    float PulseOpacity() const { return m_pulseOpacity; }
    void SetPulseOpacity(float opacity);
    QPropertyAnimation* Animation() const { return m_animation; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    float m_pulseOpacity = 1.0f;
    QPropertyAnimation* m_animation = nullptr;
};

// Centres a pulsing glow on the target (a child of it, so it follows and is clipped by it); a
// null pixmap means the big button's glow.
PulsingLabel* AddPulsingGlow(QWidget* target, QPixmap pixmap = QPixmap());

}  // namespace ZEL
