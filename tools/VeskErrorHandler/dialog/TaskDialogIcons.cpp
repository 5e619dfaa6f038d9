/*
 * Draws the reporter's six icon pictures with QPainter and maps the standard TD_*_ICON ids onto
 * them. Draw prepares a transparent, antialiased square image, scales the painter so the 32-unit
 * drawings fill it, and dispatches to one drawing routine per id. FromStandardId gives
 * TaskDialog::LoadIcon the picture id for a standard icon.
 */
#include "VeskErrorHandler/dialog/TaskDialogIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "VeskErrorHandler/dialog/TaskDialogConfig.h"

namespace ZEL {
namespace {

// Every picture is drawn on a 32-unit square and scaled to the size asked for.
void DrawArrow(QPainter& painter, bool hot)
{
    // The hot form uses a brighter green fill.
    QColor fill = hot ? QColor(0x2E, 0xB8, 0x3F) : QColor(0x1F, 0x8A, 0x2E);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    QPolygonF arrow;
    // The shaft runs from x 8 to 16 and the head ends at x 26, centred on y 16.
    arrow << QPointF(8, 13) << QPointF(16, 13) << QPointF(16, 7) << QPointF(26, 16) << QPointF(16, 25)
          << QPointF(16, 19) << QPointF(8, 19);
    painter.setBrush(Qt::white);
    painter.drawPolygon(arrow);
}

void DrawShield(QPainter& painter)
{
    QPainterPath shield;
    shield.moveTo(16, 1);
    shield.lineTo(29, 6);
    shield.cubicTo(29, 20, 23, 27, 16, 31);
    shield.cubicTo(9, 27, 3, 20, 3, 6);
    shield.closeSubpath();
    painter.setPen(QPen(QColor(0x33, 0x33, 0x55), 1.2));
    painter.setBrush(QColor(0x2F, 0x6F, 0xD0));
    painter.drawPath(shield);
    // Clipping to the shield keeps the yellow top-right and bottom-left quadrants inside its
    // outline.
    painter.setClipPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF4, 0xC4, 0x20));
    painter.drawRect(QRectF(16, 0, 16, 16));
    painter.drawRect(QRectF(0, 16, 16, 16));
    // Clipping is switched off before the outline is drawn again, so that the outline's outer half
    // is not cut and it shows over the quadrants.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(0x33, 0x33, 0x55), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shield);
}

void DrawError(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x9E, 0x12, 0x12), 1));
    painter.setBrush(QColor(0xD8, 0x24, 0x24));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // The two strokes run from 10.5 to 21.5, crossing at the centre (16, 16).
    painter.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    painter.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

void DrawWarning(QPainter& painter)
{
    QPainterPath triangle;
    triangle.moveTo(16, 2);
    triangle.lineTo(31, 29);
    triangle.lineTo(1, 29);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(0x9A, 0x70, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xFF, 0xCC, 0x1A));
    painter.drawPath(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    // The bar and the dot of the exclamation mark are centred near x 16.
    painter.drawRoundedRect(QRectF(14.2, 10, 3.6, 11), 1.5, 1.5);
    painter.drawEllipse(QRectF(14, 23, 4, 4));
}

void DrawInformation(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x12, 0x4A, 0x9E), 1));
    painter.setBrush(QColor(0x24, 0x74, 0xD8));
    painter.drawEllipse(QRectF(1, 1, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The dot and stem of the letter i.
    painter.drawEllipse(QRectF(14, 6.5, 4.4, 4.4));
    painter.drawRoundedRect(QRectF(14.2, 13, 4, 13), 1.2, 1.2);
}

}  // namespace

QImage TaskDialogIcons::Draw(uint16_t id, int size)
{
    // Unknown ids and non-positive sizes give a null image, which Prepare treats as out of memory.
    if (id < kIconArrow || id > kIconInformation || size <= 0)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps everything outside the shapes see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The factor maps the 32-unit square onto the image, e.g. size 16 gives 0.5.
    painter.scale(size / 32.0, size / 32.0);
    switch (id) {
    case kIconArrow: DrawArrow(painter, false); break;
    case kIconArrowHot: DrawArrow(painter, true); break;
    case kIconShield: DrawShield(painter); break;
    case kIconError: DrawError(painter); break;
    case kIconWarning: DrawWarning(painter); break;
    case kIconInformation: DrawInformation(painter); break;
    default: break;
    }
    // Ending the painter finishes all painting before the image is returned.
    painter.end();
    return image;
}

uint16_t TaskDialogIcons::FromStandardId(uint16_t standardId)
{
    switch (standardId) {
    case TD_WARNING_ICON: return kIconWarning;
    case TD_ERROR_ICON: return kIconError;
    case TD_INFORMATION_ICON: return kIconInformation;
    case TD_SHIELD_ICON: return kIconShield;
    // 0 means not a standard id, so LoadIcon then tries the configuration's resources.
    default: return 0;
    }
}

}  // namespace ZEL
