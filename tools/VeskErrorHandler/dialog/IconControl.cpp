/*
 * Stores one image and paints it scaled to a size-by-size square at the top left; a null image
 * paints nothing, leaving the translucent background showing.
 */
#include "VeskErrorHandler/dialog/IconControl.h"

#include <QPainter>

namespace ZEL {

IconControl::IconControl(QWidget* parent, int size) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconControl::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void IconControl::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, m_size, m_size), m_image);
}

}  // namespace ZEL
