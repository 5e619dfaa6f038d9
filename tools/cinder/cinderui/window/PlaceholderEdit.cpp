/*
 * Paints its own hint on an empty, unfocused line edit and otherwise leaves painting to QLineEdit.
 * The hint is laid out where text would stand: inside the style's contents rectangle less the text
 * margins, following the edit's alignment. It is drawn at half the text colour's opacity and
 * elided at the right.
 */
#include "cinder/cinderui/window/PlaceholderEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ZEL {

PlaceholderEdit::PlaceholderEdit(QWidget* parent) : QLineEdit(parent)
{
}

void PlaceholderEdit::SetPlaceholderText(const QString& text)
{
    if (text == m_placeholderText)
        return;
    m_placeholderText = text;
    // While the edit has focus the hint is not drawn, so no repaint is requested.
    if (!hasFocus())
        update();
}

void PlaceholderEdit::paintEvent(QPaintEvent* event)
{
    // Typed text, focus or an empty hint each leave the whole paint to QLineEdit.
    if (!text().isEmpty() || hasFocus() || m_placeholderText.isEmpty()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The style draws only the frame and background here, with no text, cursor or selection.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QMargins margins = textMargins();
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    contents.adjust(margins.left(), margins.top(), -margins.right(), -margins.bottom());
    painter.setClipRect(contents);

    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int y = 0;
    switch (align & Qt::AlignVertical_Mask) {
    case Qt::AlignTop: y = contents.y() + 1; break;
    case Qt::AlignBottom: y = contents.y() + contents.height() - metrics.height() - 1; break;
    // Centred is the default. With a contents height of 20 and a font height of 15, y = top + (20
    // - 15 + 1) / 2 = top + 3.
    default: y = contents.y() + (contents.height() - metrics.height() + 1) / 2; break;
    }
    QRect line(contents.x() + 2, y, contents.width() - 4, metrics.height());
    // The line is inset 2 pixels on each side and moved further right by any negative left
    // bearing, so glyphs that overhang stay inside the clip.
    line.setLeft(line.left() + std::max(0, -metrics.minLeftBearing()));

    const QPen previous = painter.pen();
    QColor colour = palette().color(QPalette::Text);
    // Alpha 128 draws the hint at about half the opacity of the normal text colour.
    colour.setAlpha(128);
    painter.setPen(colour);
    painter.drawText(line, static_cast<int>(align),
                     metrics.elidedText(m_placeholderText, Qt::ElideRight, line.width()));
    painter.setPen(previous);
}

}  // namespace ZEL
