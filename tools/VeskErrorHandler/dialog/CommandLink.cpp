/*
 * Paints a command-link button and tracks the state its look depends on. The enter and leave
 * handlers set the hover flag and swap the arrow for the hot arrow and back. Focus by Tab or
 * Backtab, or any key press, turns on keyboard cues, and nothing here turns them off again.
 * paintEvent reads these flags on each paint to pick the outline, picture, text colour, and
 * whether access keys and the focus frame show.
 */
#include "VeskErrorHandler/dialog/CommandLink.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "VeskErrorHandler/dialog/QtTextMeasurer.h"

namespace ZEL {

CommandLink::CommandLink(QWidget* parent, int id, const QFont& large, const QFont& normal, const Pictures& pictures)
    : QAbstractButton(parent), m_id(id), m_large(large), m_normal(normal), m_pictures(pictures)
{
    setFont(large);
    // StrongFocus accepts focus from both Tab and clicks, which lets focusInEvent tell them apart
    // by reason.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void CommandLink::SetImage(Image image)
{
    m_image = image;
    update();
}

int CommandLink::LineHeight(const QString& text) const
{
    return QtTextMeasurer(m_normal, m_large).Measure(TaskDialogFont::Large, text.toStdU16String(), 0, true).height;
}

const QImage* CommandLink::CurrentPicture() const
{
    switch (m_image) {
    case Image::Arrow: return &m_pictures.arrow;
    case Image::HotArrow: return &m_pictures.hotArrow;
    case Image::Shield: return &m_pictures.shield;
    case Image::None: break;
    }
    return nullptr;
}

void CommandLink::enterEvent(QEvent* event)
{
    // Only the first enter changes state, so repeated enter events do not repaint.
    if (!m_hover) {
        m_hover = true;
        if (m_image == Image::Arrow)
            m_image = Image::HotArrow;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void CommandLink::leaveEvent(QEvent* event)
{
    m_hover = false;
    // Only the hot arrow goes back to the arrow; a shield or no picture is left alone.
    if (m_image == Image::HotArrow)
        m_image = Image::Arrow;
    update();
    QAbstractButton::leaveEvent(event);
}

void CommandLink::focusInEvent(QFocusEvent* event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_keyboardCues = true;
    QAbstractButton::focusInEvent(event);
}

void CommandLink::keyPressEvent(QKeyEvent* event)
{
    m_keyboardCues = true;
    update();
    QAbstractButton::keyPressEvent(event);
}

void CommandLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, QColor(Qt::white));

    // Hover outranks focus for the outline; with neither, the outline uses the idle colour, white
    // on the white face.
    QRgb pen = kIdlePen;
    if (m_hover)
        pen = kHoverPen;
    else if (hasFocus())
        pen = kFocusPen;
    painter.setPen(QColor::fromRgb(pen));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the right and bottom edges of the outline inside the widget;
    // the pressed fill is inset so the outline stays visible.
    painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), 3, 3);

    if (isDown())
        painter.fillRect(area.adjusted(1, 1, -1, -1), QColor::fromRgb(kPressedFill));

    if (hasFocus() && m_keyboardCues) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = area.adjusted(2, 3, -2, -3);
        option.backgroundColor = Qt::white;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

    // Text starts 10 pixels in, or at 36 with a picture: a 10-pixel margin, the 16-pixel picture
    // and a 10-pixel gap.
    int textX = area.left() + 10;
    if (const QImage* picture = CurrentPicture(); picture != nullptr && !picture->isNull()) {
        painter.drawImage(QRect(area.left() + 10, (area.height() - 16) / 2, 16, 16), *picture);
        textX = area.left() + 36;
    }

    painter.setPen(QColor::fromRgb(m_hover && !isDown() ? kHoverText : kText));
    const int mnemonic = m_keyboardCues ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const QString label = text();
    const int feed = label.indexOf(QLatin1Char('\n'));
    // area.right() + 1 is the width, so a 300-pixel button ends its text at 290.
    const int textRight = area.right() + 1 - 10;
    if (feed >= 0) {
        const QString title = label.left(feed);
        const QString note = label.mid(feed + 1);
        painter.setFont(m_large);
        const int titleHeight = LineHeight(title);
        const int titleFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | mnemonic;
        painter.drawText(QRect(textX, 10, textRight - textX, titleHeight), titleFlags, title);
        // The note is wrapped where it is drawn and gets the rest of the button below the
        // title, so that no line of it is cut.
        painter.setFont(m_normal);
        // The title starts at 10, so this leaves a 5-pixel gap below it.
        const int noteTop = titleHeight + 15;
        painter.drawText(QRect(textX, noteTop, textRight - textX, area.height() - noteTop),
                         QtTextMeasurer::DrawFlags(true, false), note);
    } else {
        painter.setFont(m_large);
        const int textHeight = LineHeight(label);
        // A label without a line feed is centred vertically: in a 40-pixel button, a 20-pixel line
        // is drawn at 10.
        painter.drawText(QRect(textX, (area.height() - textHeight) / 2, textRight - textX, textHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | mnemonic, label);
    }
}

}  // namespace ZEL
