#pragma once
// Shapes the picture generators share: the serif face, gradient-filled plates and outlines,
// text with a drop shadow, the window buttons (close, minimise), the window icon and buttons
// drawn once per state.
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <initializer_list>
#include <span>

namespace ZEL {

class PictureFolder;

// The gold of edges, marks and titles.
inline const QColor kArtGold(216, 201, 151);

// DejaVu Serif at a pixel size.
QFont Serif(int pixels, bool bold);

// The closed path through the points in their order.
QPainterPath ClosedPath(std::initializer_list<QPointF> points);

// Fills `shape` with a gradient from `top` at the top of `fill` to `bottom` at its bottom, then
// outlines it in `edge`.
void ShadeShape(QPainter& painter, const QPainterPath& shape, const QRectF& fill, const QColor& top,
                const QColor& bottom, const QColor& edge, qreal edgeWidth);

// A rounded rectangle shaded over `fill` (the rectangle itself when `fill` is empty).
void Plate(QPainter& painter, const QRectF& area, qreal radius, const QColor& top, const QColor& bottom,
           const QColor& edge, qreal edgeWidth = 1.2, const QRectF& fill = QRectF());

// Gold text centred in the area over its shadow, drawn 2 pixels lower right in black with that
// alpha; the painter's font is used.
void ShadowedText(QPainter& painter, const QRectF& area, const QString& text, int shadowAlpha);

// The close button: a gold-edged circle of `fill` and a white cross along the diagonals of
// `cross`.
void CloseButton(QPainter& painter, const QRectF& circle, const QColor& fill, const QRectF& cross);

// The minimise button: a gold-edged rounded face and a white bar.
void MinimizeButton(QPainter& painter, const QRectF& face, const QColor& colour, qreal edgeWidth, const QLineF& bar);

// A program's window icon: a gold "V" on a rounded square of `colour` filling the area.
void WindowIcon(QPainter& painter, const QRectF& area, const QColor& colour);

// One state of a button picture: its name in the file name and its colours.
struct ButtonState {
    const char* name;
    QColor top, bottom, edge;
};

// Saves one width x height picture "<prefix>(<state>).png" for each state (the names a style
// sheet's plain, hover, pressed and disabled images take), drawn by `draw`.
void StateButtons(PictureFolder& pictures, const QString& prefix, int width, int height,
                  std::span<const ButtonState> states,
                  const std::function<void(QPainter&, const QRectF&, const ButtonState&)>& draw);

}  // namespace ZEL
