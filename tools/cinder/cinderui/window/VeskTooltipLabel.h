#pragma once
// One tooltip balloon: a framed panel with a pointer image that points at a widget of the main
// window. Clicking it closes it; hiding or closing its anchor hides it.
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui {
class VeskTooltip;
}

namespace ZEL {

class VeskTooltipLabel : public QWidget {
    Q_OBJECT

public:
    VeskTooltipLabel(const QString& key, int id, QWidget* anchor, QWidget* parent);
    ~VeskTooltipLabel() override;

    // A balloon with a word-wrapped, centred text, placed against its anchor. A text width above
    // 0 sets how wide the text runs (the balloon is then as high as the text needs at it).
    static VeskTooltipLabel* CreateTextBalloon(const QString& key, int id, const QString& text, QWidget* anchor,
                                               QWidget* parent, int pointerPosition, int anchorPoint, QPoint offset,
                                               const QString& family, int textWidth = 0);
    // Appends the family rule to the style sheet (once more each call) and fits the size.
    void ApplyFontFamily(const QString& family);
    // pointerPosition 0..7: where the pointer sits on the balloon (0 top left, clockwise; 5 is
    // bottom middle, 3 right middle); anchorPoint 0..7: which point of the anchor it points at
    // (same numbering around the anchor). A balloon that would reach past its parent's edges is
    // moved back inside them.
    void Place(QWidget* anchor, QWidget* parent, int pointerPosition, int anchorPoint, QPoint offset);

    QString Key() const { return m_key; }
    int Id() const { return m_id; }
    QWidget* Anchor() const { return m_anchor.data(); }
    QLabel* Pointer() const { return m_pointer; }
    QWidget* Frame() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_key;
    int m_id = 0;
    QLabel* m_pointer = nullptr;
    QPointF m_pointerFraction;
    QPoint m_pointerOffset;
    QPointer<QWidget> m_anchor;
    std::unique_ptr<Ui::VeskTooltip> m_ui;
};

}  // namespace ZEL
