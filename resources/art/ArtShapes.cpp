/*
 * Draws the pieces the generated pictures share onto a QPainter: a serif font, closed polygons,
 * gradient-shaded shapes, gold text with a shadow, window buttons and the window icon. Plate
 * builds a rounded rectangle and hands it to ShadeShape. StateButtons saves one picture per state
 * through PictureFolder::Save and passes each state to the caller's drawing function. The button
 * and icon helpers set the painter's brush and pen without restoring them, so later drawing on the
 * same painter inherits them.
 */
#include "art/ArtShapes.h"

#include <QLinearGradient>
#include <QPen>

#include "art/PictureFolder.h"

namespace ZEL {

QFont Serif(int pixels, bool bold)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QPainterPath ClosedPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // The first point starts the path and each later point adds a line from the one before it, so
    // a single point gives a path with no lines.
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

void ShadeShape(QPainter& painter, const QPainterPath& shape, const QRectF& fill, const QColor& top,
                const QColor& bottom, const QColor& edge, qreal edgeWidth)
{
    // The gradient runs straight down `fill`, so colour changes only with height; where `fill` is
    // taller than the shape, the shape shows only part of the range.
    QLinearGradient gradient(fill.topLeft(), fill.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(shape, gradient);
    // The outline is drawn after the fill so the edge stays on top of it.
    painter.setPen(QPen(edge, edgeWidth));
    painter.drawPath(shape);
}

void Plate(QPainter& painter, const QRectF& area, qreal radius, const QColor& top, const QColor& bottom,
           const QColor& edge, qreal edgeWidth, const QRectF& fill)
{
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    // The default QRectF is empty, so by default the gradient spans the plate's own rectangle.
    ShadeShape(painter, shape, fill.isEmpty() ? area : fill, top, bottom, edge, edgeWidth);
}

void ShadowedText(QPainter& painter, const QRectF& area, const QString& text, int shadowAlpha)
{
    painter.setPen(QColor(0, 0, 0, shadowAlpha));
    // The shadow is drawn first so the gold text, drawn second at the unshifted place, covers it.
    painter.drawText(area.translated(2, 2), Qt::AlignCenter, text);
    painter.setPen(kArtGold);
    painter.drawText(area, Qt::AlignCenter, text);
}

void CloseButton(QPainter& painter, const QRectF& circle, const QColor& fill, const QRectF& cross)
{
    painter.setBrush(fill);
    painter.setPen(QPen(kArtGold, 1.5));
    painter.drawEllipse(circle);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void MinimizeButton(QPainter& painter, const QRectF& face, const QColor& colour, qreal edgeWidth, const QLineF& bar)
{
    painter.setBrush(colour);
    painter.setPen(QPen(kArtGold, edgeWidth));
    painter.drawRoundedRect(face, 4, 4);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(bar);
}

void WindowIcon(QPainter& painter, const QRectF& area, const QColor& colour)
{
    painter.setBrush(colour);
    painter.setPen(QPen(kArtGold, 2));
    // The 2-pixel pen is centred on the outline, so insetting by 1 keeps the edge inside the area:
    // a 32x32 area draws a 30x30 square whose edge reaches from 0 to 32.
    painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), 6, 6);
    painter.setFont(Serif(22, true));
    painter.setPen(kArtGold);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("V"));
}

void StateButtons(PictureFolder& pictures, const QString& prefix, int width, int height,
                  std::span<const ButtonState> states,
                  const std::function<void(QPainter&, const QRectF&, const ButtonState&)>& draw)
{
    // Each file is named "<prefix>(<state name>).png", so prefix "Ok" with state "hover" gives
    // "Ok(hover).png". Save's result is dropped here, because a failed write is already recorded
    // in the folder's Ok().
    for (const ButtonState& state : states)
        pictures.Save(QStringLiteral("%1(%2).png").arg(prefix, QLatin1String(state.name)), width, height,
                      [&](QPainter& painter, const QRectF& area) { draw(painter, area, state); });
}

}  // namespace ZEL
